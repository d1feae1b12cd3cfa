#include "platform/instance_guard.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString lockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &name)
    : path_(lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"))
    , lock_(std::make_unique<QLockFile>(path_))
{
    // The program holds the lock for months: only a dead owner makes a lock stale, never its age.
    lock_->setStaleLockTime(0);
}

InstanceGuard::~InstanceGuard() = default;

InstanceGuard::Outcome InstanceGuard::tryAcquire(int waitMs)
{
    if (lock_->isLocked() || lock_->tryLock(waitMs))
        return Outcome::Acquired;
    return lock_->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Failed;
}

QString InstanceGuard::failure() const
{
    const QString why = lock_->error() == QLockFile::PermissionError ? QStringLiteral("нет прав на запись или нет места")
                                                                      : QStringLiteral("неизвестная ошибка");
    return QStringLiteral("Не удалось создать файл блокировки ") + path_ + QStringLiteral(" (") + why
        + QStringLiteral("). Программа работает, но второй её запуск не будет замечен.");
}
