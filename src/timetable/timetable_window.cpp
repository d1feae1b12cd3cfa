#include "timetable/timetable_window.h"

#include "shell/program.h"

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

void TForm2::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it lives until the program ends.
    event->accept();
}
