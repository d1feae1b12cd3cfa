#pragma once

// Folders that refuse writes for real, even to root: an immutable folder (chattr +i) and a
// small full tmpfs. Each gives back its folder as it was when it goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

// A tmpfs of `kilobytes` mounted on a folder of its own; `ok()` is false where mounting is not
// permitted. `fill()` takes every free byte with one file, `unfill()` frees them again.
class FullDisk final {
public:
    explicit FullDisk(int kilobytes)
    {
        ok_ = QProcess::execute(QStringLiteral("mount"),
                                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                 QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), dir_.path()})
            == 0;
    }
    ~FullDisk()
    {
        if (ok_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }

    void fill() const
    {
        QFile filler(dir_.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
    }
    void unfill() const { QFile::remove(dir_.filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
