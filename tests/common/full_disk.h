#pragma once

// A real full disk for a test: a small tmpfs mounted on a folder of its own, which fill()
// fills to the last byte and makeRoom() empties again. Mounting needs the right to mount
// (root in CI); where it is refused, mounted() is false and whyNot() says why, for QSKIP.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

class FullDisk final {
public:
    explicit FullDisk(const QByteArray &size = "512k")
    {
#ifdef Q_OS_LINUX
        const QByteArray target = QFile::encodeName(dir_.path());
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, ("size=" + size + ",mode=0700").constData()) == 0)
            mounted_ = true;
        else
            whyNot_ = QStringLiteral("tmpfs cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
#else
        whyNot_ = QStringLiteral("a tmpfs is only mounted on Linux");
#endif
    }
    ~FullDisk()
    {
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
#endif
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.filePath(relative); }

    // Writes a filler file until the file system refuses another byte. True when it is full.
    bool fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        return true;
    }
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return dir_.filePath(QStringLiteral(".filler")); }

    QTemporaryDir dir_;
    bool mounted_ = false;
    QString whyNot_;
};
