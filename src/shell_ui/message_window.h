#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class ProgramContext;

// The message window: a small always-on-top window with one button that tells the user
// things. A message with code 1 ends the program when the window closes, however it closes.
class MessageWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MessageWindow(ProgramContext &program);

    // Shows `text` with `code` (0 information, 1 fatal); returns at once.
    void showMessage(const QString &text, int code);

signals:
    // Before a message is shown: open windows that stay on top step back behind it.
    void aboutToShowMessage();
    // The window closed: those windows stay on top again.
    void messageClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ProgramContext &program_;
    QLabel *messageLabel_ = nullptr;
    QPushButton *okButton_ = nullptr;
    int code_ = 0; // of the message shown last
};
