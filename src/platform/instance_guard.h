#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Lets only one copy of the program run for a user: a lock file in the user's runtime folder.
// The first copy holds it until it ends; a copy that was killed leaves a lock that the next
// start recognises as stale (its process is gone) and takes over.
class InstanceGuard final {
public:
    // The name of the lock file every copy of the program looks for; it keeps its spelling so
    // that copies of every version find the same lock.
    static constexpr char kProgramLockName[] = "My_Zvonkograd_Zvonok";

    explicit InstanceGuard(const QString &name = QString::fromLatin1(kProgramLockName));
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    enum class Outcome {
        Acquired,     // this copy holds the lock now
        HeldElsewhere, // another running copy holds it
        Failed,       // the lock file cannot be made (a full or read-only runtime folder)
    };
    // Takes the lock, waiting at most `waitMs`.
    Outcome tryAcquire(int waitMs = 10);
    // What failed, for the message when tryAcquire gave Failed.
    QString failure() const;
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
