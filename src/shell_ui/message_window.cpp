#include "shell_ui/message_window.h"

#include "model/program_context.h"
#include "widgets_ui/enter_clicks.h"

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

    messageLabel_ = new QLabel(QStringLiteral("Сообщение"), this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setGeometry(0, 0, 237, 104);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextFormat(Qt::PlainText);
    okButton_ = new QPushButton(QStringLiteral("Понятно"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(68, 106, 100, 28);
    connect(okButton_, &QPushButton::clicked, this, &QWidget::close);
    clickOnEnter(okButton_);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void MessageWindow::showMessage(const QString &text, MessageKind kind)
{
    kind_ = kind;
    messageLabel_->setText(text);
    emit aboutToShowMessage();
    show();
    raise();
    okButton_->setFocus(); // Enter or Space closes it once the window has the keyboard
}

// However the window closes (its button, Enter on it, the close box), a fatal message ends the
// program.
void MessageWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit messageClosed();
    if (kind_ == MessageKind::Fatal)
        program_.endProgram();
}
