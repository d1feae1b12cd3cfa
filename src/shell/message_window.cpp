/*
 * Shows one message at a time in a small fixed window and remembers its code until the window
 * closes. The button and the title bar's close button both end in closeEvent, so the closing
 * signal and the fatal exit are handled in one place.
 */
#include "shell/message_window.h"

#include "model/program_context.h"
#include "platform/enter_clicks.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

MessageWindow::MessageWindow(ProgramContext &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , program_(program)
{
    setObjectName(QStringLiteral("messageWindow"));
    setWindowTitle(QStringLiteral("Информация"));
    setFixedSize(237, 142);
    setStyleSheet(QStringLiteral("#messageWindow { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    Label1 = new QLabel(QStringLiteral("Сообщение"), this);
    Label1->setGeometry(0, 0, 237, 104);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Button1 = new QPushButton(QStringLiteral("Понятно"), this);
    Button1->setGeometry(68, 106, 100, 28);
    connect(Button1, &QPushButton::clicked, this, &MessageWindow::FClose);
    clickOnEnter(Button1);

    // Centres the window on the primary screen by subtracting its own middle: for a 1920 by 1080
    // screen at the origin, (959, 539) less (118, 70) puts the corner at (841, 469).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void MessageWindow::showMessage(const QString &s, int er)
{
    code_ = er;
    Label1->setText(s);
    emit aboutToShowMessage();
    show();
    raise();
    Button1->setFocus(); // Enter or Space closes it once the window has the keyboard
}

void MessageWindow::FClose()
{
    close();
}

void MessageWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose();
}

void MessageWindow::FormClose()
{
    // Listeners hear of the closing before a message with code 1 ends the program.
    emit messageClosed();
    if (code_ == 1)
        program_.endProgram();
}
