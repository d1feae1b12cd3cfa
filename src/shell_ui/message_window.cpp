#include "shell_ui/message_window.h"

#include "model/program_context.h"
#include "widgets_ui/enter_clicks.h"
#include "widgets_ui/window_fit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window as designed: its text area 104 high over the button, 237 wide.
constexpr int kDesignWidth = 237;
constexpr int kDesignTextHeight = 104;
// Wider than designed in steps, for a long text, before it scrolls.
constexpr int kWidthStep = 40;

// The room a window has on its screen, less what its frame takes (a guess before it is shown).
QSize roomOnScreen(const QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {1024, 768};
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    if (!window.isVisible() || frame.isEmpty())
        frame = QSize(8, 40);
    return screen->availableGeometry().size() - frame;
}

} // namespace

MessageWindow::MessageWindow(ProgramContext &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , program_(program)
{
    setObjectName(QStringLiteral("messageWindow"));
    setWindowTitle(QStringLiteral("Информация"));
    setStyleSheet(QStringLiteral("#messageWindow { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    messageLabel_ = new QLabel(QStringLiteral("Сообщение"));
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextFormat(Qt::PlainText);
    // A text longer than the screen has room for scrolls; on the window's white, without a frame.
    textArea_ = new QScrollArea(this);
    textArea_->setObjectName(QStringLiteral("messageArea"));
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setWidgetResizable(true);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->setWidget(messageLabel_);
    textArea_->viewport()->setAutoFillBackground(false);
    messageLabel_->setAutoFillBackground(false);

    okButton_ = new QPushButton(QStringLiteral("Понятно"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setMinimumSize(100, 28); // as designed; larger where its text needs it
    connect(okButton_, &QPushButton::clicked, this, &QWidget::close);
    clickOnEnter(okButton_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(2);
    column->addWidget(textArea_, 1);
    column->addWidget(okButton_, 0, Qt::AlignHCenter);
    fitToText();
}

void MessageWindow::showMessage(const QString &text, MessageKind kind)
{
    kind_ = kind;
    messageLabel_->setText(text);
    fitToText();
    emit aboutToShowMessage();
    show();
    raise();
    okButton_->setFocus(); // Enter or Space closes it once the window has the keyboard
}

// The designed size for a short text; a longer one makes the window taller and wider, up to
// what the screen has room for, and scrolls beyond that. Centred on the screen.
void MessageWindow::fitToText()
{
    const QSize room = roomOnScreen(*this);
    const QSize button = okButton_->sizeHint().expandedTo(okButton_->minimumSize());
    const int buttonRow = layout()->contentsMargins().bottom() + layout()->spacing() + button.height();
    const int textRoom = std::max(kDesignTextHeight, room.height() - buttonRow);
    const int widest = std::max(kDesignWidth, room.width());
    int width = std::max(kDesignWidth, button.width() + 20);
    // Wider while the text stands taller than the window is wide, or than the screen has room.
    while (width < widest && messageLabel_->heightForWidth(width) > std::min(textRoom, width))
        width = std::min(widest, width + kWidthStep);
    const int textHeight = std::clamp(messageLabel_->heightForWidth(width), kDesignTextHeight, textRoom);
    setFixedSize(width, std::min(textHeight + buttonRow, room.height()));
    placeWithinScreen(*this, true);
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
