/*
 * Shows the log file in a window and follows it as it grows. A file watcher runs from showEvent to
 * hideEvent, and its signals for the file and for its folder both lead to readNewLines, which
 * appends what tail_ reports as new. tail_ and the text outlive hiding, so showing the window
 * again goes on from where it stopped. The log is flushed before it is first read and before the
 * viewer opens it, so that lines still held in memory are in the file.
 */
#include "settings_ui/log_window.h"

#include "log/event_log.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/window_fit.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Lines kept on screen: the window may stay open for days while the log is moved aside and
// begun anew; the file holds the rest.
constexpr int kShownLines = 20000;

} // namespace

LogWindow::LogWindow(const QString &file, Opener openInViewer, QWidget *parent)
    : QWidget(parent, Qt::Window), file_(file), openInViewer_(std::move(openInViewer)), tail_(file)
{
    setObjectName(QStringLiteral("logWindow"));
    setWindowTitle(QStringLiteral("Журнал работы"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("logText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setMaximumBlockCount(kShownLines);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlaceholderText(QStringLiteral("В журнале пока нет записей"));
    viewerButton_ = new QPushButton(QStringLiteral("Открыть в программе просмотра"), this);
    viewerButton_->setObjectName(QStringLiteral("openInViewerButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(viewerButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    resizeWithinScreen(*this, QSize(820, 480));

    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &LogWindow::readNewLines);
    // The folder tells when the log is made, or moved aside and begun anew.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &LogWindow::readNewLines);
    connect(viewerButton_, &QPushButton::clicked, this, &LogWindow::openInViewer);
}

void LogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    EventLog::flushOpenLog();
    // The folder is watched before the first read, so a change made in between still brings a
    // signal.
    watcher_->addPath(QFileInfo(file_).path());
    readNewLines();
}

void LogWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // removePaths warns when it is given an empty list, hence the two checks.
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
}

void LogWindow::readNewLines()
{
    // A change signal may still arrive once the window is hidden; without this check the file
    // would be put back under watch.
    if (!isVisible())
        return;
    // A file moved aside or made anew is watched under its name again.
    if (!watcher_->files().contains(file_) && QFileInfo::exists(file_))
        watcher_->addPath(file_);
    const QStringList lines = tail_.readNewLines();
    if (lines.isEmpty())
        return;
    QScrollBar *bar = text_->verticalScrollBar();
    // Has to be asked before appending, since new lines raise the maximum. A view at 300 of 300
    // follows the log; one scrolled back to 120 stays there for the reader.
    const bool following = bar->value() == bar->maximum();
    text_->appendPlainText(lines.join(QLatin1Char('\n')));
    if (following)
        bar->setValue(bar->maximum());
}

void LogWindow::openInViewer()
{
    EventLog::flushOpenLog();
    const QString shown = QDir::toNativeSeparators(file_);
    // The callback holds its own copy of the path, so it does not depend on this function's locals
    // when it is called later.
    openInViewer_(file_, this, [shown](const QString &why) {
        ErrorReport::show(QStringLiteral("Журнал «%1» не удалось открыть в программе просмотра: %2. "
                                         "Его записи видны в окне «Журнал работы».")
                              .arg(shown, why));
    });
}
