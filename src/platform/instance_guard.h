#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Lets only one copy of the program run for a user: a lock file in the user's runtime folder.
// The first copy holds it until it ends; a copy that was killed leaves a lock that the next
// start recognises as stale (its process is gone) and takes over.
class InstanceGuard final {
public:
    explicit InstanceGuard(const QString &name = QStringLiteral("My_Zvonkograd_Zvonok"));
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // True when this copy now holds the lock; waits at most `waitMs`. Any other outcome
    // (held by another copy, the folder not writable) counts as another copy running.
    bool tryAcquire(int waitMs = 10);
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
