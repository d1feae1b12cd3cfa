#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// Watches the served folders zvonok/, raspisanie/ and menu/ with inotify and tells, once the
// writes have settled (no event for kSettleMs), which of them changed: a file written in place,
// replaced by a rename, added or removed. Names starting with "." (editors' and tools' temporary
// files, never served) change nothing. A served folder made or removed later is noticed through
// the watch on the folder above them.
class FolderWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;

    explicit FolderWatch(const QString &root, QObject *parent = nullptr);
    ~FolderWatch() override;

    // False when inotify could not be had (the reason is in `error`): the server then runs
    // without telling changes.
    bool start(QString *error);

signals:
    // `folder` ("zvonok", "raspisanie" or "menu") has changed.
    void changed(const QByteArray &folder);

private:
    void readEvents();
    void watchFolder(const QByteArray &folder);
    void noteChange(const QByteArray &folder);
    void tellChanges();

    const QString root_;
    int inotify_ = -1;
    int rootWatch_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QHash<int, QByteArray> folders_; // watch descriptor -> served folder
    QSet<QByteArray> pending_;       // folders changed since the last notice
    QTimer settle_;
};
