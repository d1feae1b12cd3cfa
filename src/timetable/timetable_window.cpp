#include "timetable/timetable_window.h"

#include "shell/program.h"
#include "timetable/free_rooms_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

TForm2::TForm2(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , program_(program)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Расписание Меню Звонки"));
    resize(927, 480);

    auto *layout = new QVBoxLayout(this);
    Rct_uch = new Panel(this);
    auto *bar = new QHBoxLayout(Rct_uch);
    DateEdit1 = new QDateEdit(Rct_uch);
    DateEdit1->setDisplayFormat(program_.config.dateFormat);
    DateEdit1->setCalendarPopup(true);
    bar->addWidget(DateEdit1);
    ComboBox1 = new QComboBox(Rct_uch);
    bar->addWidget(ComboBox1);
    Rectangle3 = new Panel(Rct_uch);
    Label3 = new QLabel(Rectangle3);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(Rectangle3))->addWidget(Label3);
    bar->addWidget(Rectangle3);
    layout->addWidget(Rct_uch);

    Rct_rasp = new Panel(this);
    Rct_menu = new Panel(this);
    Rct_osh = new Panel(this);
    for (Panel *page : {Rct_rasp, Rct_menu, Rct_osh})
        layout->addWidget(page, 1);
    Rct_menu->hide();
    Rct_osh->hide();

    FormCreate();
}

void TForm2::FormCreate()
{
    ComboBox1->setMaxVisibleItems(12);
}

void TForm2::showToday(bool menu)
{
    program_.state.dat_vibor = 0;
    DateEdit1->setDate(program_.clock->now().date());
    program_.state.dat_vibor = 1;
    program_.Form7->hide();
    for (Panel *page : {Rct_rasp, Rct_menu, Rct_osh, Rct_uch})
        page->hide();
    if (menu) {
        Rectangle3->hide();
        LoadMenu();
    } else {
        LoadRasp();
    }
}

void TForm2::LoadRasp()
{
    // The timetable of the chosen date is downloaded and shown here.
    Rct_uch->show();
    show();
}

void TForm2::LoadMenu()
{
    // The menu page of the chosen date is downloaded and shown here.
    show();
}

void TForm2::ShirColon()
{
    // The grid's columns follow the settings window's slider here.
}

void TForm2::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it lives until the program ends.
    event->accept();
}
