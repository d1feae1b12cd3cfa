#include "shell/message_window.h"

#include "platform/enter_clicks.h"
#include "platform/error_report.h"
#include "platform/file_listing.h"
#include "platform/text_file.h"
#include "platform/window_flags.h"
#include "server/schedule_download.h"
#include "settings_window/settings_window.h"
#include "shell/program.h"
#include "shell/side_panel.h"
#include "timetable/timetable_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

TForm6::TForm6(Program &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , program_(program)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Информация"));
    setFixedSize(237, 142);
    setStyleSheet(QStringLiteral("#Form6 { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    Label1 = new QLabel(QStringLiteral("Сообщение"), this);
    Label1->setGeometry(0, 0, 237, 104);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    LabError = new QLabel(this); // holds the code of the message shown; never on screen
    LabError->hide();
    Button1 = new QPushButton(QStringLiteral("Понятно"), this);
    Button1->setGeometry(68, 106, 100, 28);
    connect(Button1, &QPushButton::clicked, this, &TForm6::FClose);
    clickOnEnter(Button1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    Timer1->start();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    FormCreate();
}

void TForm6::FormCreate()
{
    switch (program_.instance.tryAcquire(10)) {
    case InstanceGuard::Outcome::HeldElsewhere:
        Soob(QStringLiteral("Программа уже запущена"), 1);
        return;
    case InstanceGuard::Outcome::Failed:
        // Without the lock another copy may be saving: its temporary files stay.
        Soob(program_.instance.failure(), 0);
        break;
    case InstanceGuard::Outcome::Acquired:
        LabError->hide();
        tidyAfterInterruptedSaves();
        break;
    }
    if (!isKnownCodepage(program_.config.codepage))
        ErrorReport::show(unknownCodepageMessage(program_.config.codepage));
    fillSoundChoosers();
    program_.Form3->LoadSetting();
    program_.Form2->prepareGrid();
}

// No other copy writes to the program folder now: what a killed copy left half-done goes.
void TForm6::tidyAfterInterruptedSaves()
{
    recoverServerFolder(program_.path(QStringLiteral("server")));
    for (const char *folder : {"", "local", "server"})
        removeStaleSaveFiles(program_.path(QString::fromLatin1(folder)));
}

void TForm6::fillSoundChoosers()
{
    TForm3 *settings = program_.Form3.get();
    const struct {
        const char *folder;
        QStringList *paths;
        QComboBox *chooser;
    } choosers[] = {
        {"sound/1/begin", &program_.state.beginSounds, settings->ComboBox1},
        {"sound/1/peremena", &program_.state.breakSounds, settings->ComboBox2},
        {"sound/1/end", &program_.state.endSounds, settings->ComboBox3},
    };
    for (const auto &c : choosers) {
        c.paths->clear();
        settings->GetAllFiles(program_.path(QString::fromLatin1(c.folder)), *c.paths);
        // The first item added becomes the selected one: that is the program's change, not a
        // choice to store.
        program_.state.combo_vibor = 0;
        c.chooser->clear();
        for (const QString &path : std::as_const(*c.paths))
            c.chooser->addItem(del_slesh(path));
        program_.state.combo_vibor = 1;
    }
    for (const auto &c : choosers) {
        program_.state.combo_vibor = 0;
        c.chooser->setCurrentIndex(c.chooser->count() > 0 ? 0 : -1);
        program_.state.combo_vibor = 1;
    }
}

void TForm6::Soob(const QString &s, int er)
{
    LabError->setText(QString::number(er));
    Label1->setText(s);
    if (program_.Form2 && program_.Form2->isVisible())
        setStayOnTop(program_.Form2.get(), false);
    if (program_.Form3 && program_.Form3->isVisible())
        setStayOnTop(program_.Form3.get(), false);
    show();
    raise();
    Button1->setFocus(); // Enter or Space closes it once the window has the keyboard
}

void TForm6::FClose()
{
    close();
}

void TForm6::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose();
}

void TForm6::FormClose()
{
    setStayOnTop(program_.Form2.get(), true);
    setStayOnTop(program_.Form3.get(), true);
    if (LabError->text() == QLatin1String("1"))
        program_.endProgram();
}

void TForm6::Timer1Timer()
{
    // The placement timer stays stopped while the tray menu is open.
    QTimer *placement = program_.Form4->Timer3;
    if (program_.state.IsMenuOpen)
        placement->stop();
    else if (!placement->isActive())
        placement->start();
}
