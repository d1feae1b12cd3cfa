#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include "model/program_context.h"

// The message window: a small always-on-top window with one button that tells the user
// things. A fatal message ends the program when the window closes, however it closes.
class MessageWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MessageWindow(ProgramContext &program);

    // Shows `text` of `kind`; returns at once.
    void showMessage(const QString &text, MessageKind kind);

signals:
    // Before a message is shown: open windows that stay on top step back behind it.
    void aboutToShowMessage();
    // The window closed: those windows stay on top again.
    void messageClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fitToText();

    ProgramContext &program_;
    QScrollArea *textArea_ = nullptr; // holds the text
    QLabel *messageLabel_ = nullptr;
    QPushButton *okButton_ = nullptr;
    MessageKind kind_ = MessageKind::Information; // of the message shown last
};
