#pragma once

// A file or folder that refuses writes for real, even to root (chattr +i), given back as it
// was when it goes.

#include <QProcess>
#include <QString>

// Makes `path` immutable while it lives; `ok()` is false where chattr is not available.
class ImmutableFolder final {
public:
    explicit ImmutableFolder(const QString &path) : path_(path)
    {
        ok_ = !path_.isEmpty() && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFolder()
    {
        if (ok_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};
