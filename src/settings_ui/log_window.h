#pragma once

#include "log/log_tail.h"
#include "platform_ui/desktop_viewer.h"

#include <QWidget>

#include <functional>

class QFileSystemWatcher;
class QPlainTextEdit;
class QPushButton;

// The program's log in a read-only window of its own, the newest lines at the bottom. While it
// is shown it follows the lines the program adds; hidden, it watches nothing. A button opens
// the file in the desktop's viewer and tells when that cannot be done.
class LogWindow final : public QWidget {
    Q_OBJECT
public:
    using Opener = std::function<void(const QString &file, QObject *context, const ViewerFailure &failed)>;
    LogWindow(const QString &file, Opener openInViewer, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readNewLines();
    void openInViewer();

    const QString file_;
    const Opener openInViewer_;
    LogTail tail_;
    QPlainTextEdit *text_ = nullptr;
    QPushButton *viewerButton_ = nullptr;
    QFileSystemWatcher *watcher_ = nullptr; // the file and its folder, only while shown
};
