#include "school_server/folder_watch.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QByteArray kServedFolders[] = {QByteArrayLiteral("zvonok"), QByteArrayLiteral("raspisanie"),
                                     QByteArrayLiteral("menu")};

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kRootEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

bool isServedFolder(const QByteArray &name)
{
    for (const QByteArray &folder : kServedFolders)
        if (name == folder)
            return true;
    return false;
}

} // namespace

FolderWatch::FolderWatch(const QString &root, QObject *parent) : QObject(parent), root_(root)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &FolderWatch::tellChanges);
}

FolderWatch::~FolderWatch()
{
    if (inotify_ >= 0)
        ::close(inotify_);
}

bool FolderWatch::start(QString *error)
{
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    rootWatch_ = inotify_add_watch(inotify_, QFile::encodeName(root_).constData(), kRootEvents);
    if (rootWatch_ < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    for (const QByteArray &folder : kServedFolders)
        watchFolder(folder);
    notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    return true;
}

void FolderWatch::watchFolder(const QByteArray &folder)
{
    const QByteArray path = QFile::encodeName(root_) + '/' + folder;
    // Adding a folder watched already gives its descriptor again.
    const int watch = inotify_add_watch(inotify_, path.constData(), kFileEvents | IN_ONLYDIR);
    if (watch >= 0)
        folders_.insert(watch, folder);
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0)
            return; // EAGAIN: all read
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if (event->wd == rootWatch_) {
                if (isServedFolder(name)) {
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        watchFolder(name);
                    noteChange(name);
                }
                continue;
            }
            const auto folder = folders_.constFind(event->wd);
            if (folder == folders_.cend())
                continue;
            if (event->mask & IN_IGNORED) {
                folders_.remove(event->wd); // the folder is gone; its removal was told by the root
                continue;
            }
            if (event->mask & IN_MOVE_SELF) {
                // Moved away, the folder is no longer the served one; one moved in is watched anew.
                inotify_rm_watch(inotify_, event->wd);
                folders_.remove(event->wd);
                continue;
            }
            if (!name.startsWith('.'))
                noteChange(*folder);
        }
    }
}

void FolderWatch::noteChange(const QByteArray &folder)
{
    pending_.insert(folder);
    settle_.start();
}

void FolderWatch::tellChanges()
{
    for (const QByteArray &folder : kServedFolders)
        if (pending_.remove(folder))
            emit changed(folder);
}
