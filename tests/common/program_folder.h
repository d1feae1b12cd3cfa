#pragma once

// A throw-away program folder for a test: empty, or with the delivered settings template and
// INI file copied from the assembled program folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Points the single-instance lock and the autostart folder of this test process at folders of
// its own, so tests see neither each other nor the user's running program or log-on entries.
inline void isolateUserFolders()
{
    static QTemporaryDir runtime;
    static QTemporaryDir config;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The computer's own admin settings never reach a test: a test that wants some gives a file.
    qputenv("UROKOMER_CONF", config.filePath(QStringLiteral("no-admin-settings.conf")).toLocal8Bit());
}

class TestProgramFolder final {
public:
    enum Content { Empty, WithTemplate };

    // `under` puts the folder inside another one (a small file system of the test's own).
    explicit TestProgramFolder(Content content = WithTemplate, const QString &under = QString())
        : dir_(under.isEmpty() ? QDir::tempPath() + QStringLiteral("/urokomer-test-XXXXXX")
                               : under + QStringLiteral("/program-XXXXXX"))
    {
        if (content == WithTemplate) {
            copyFromApp(QStringLiteral("data.000"));
            copyFromApp(QStringLiteral("urokomer.ini"));
        }
    }

    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.filePath(relative); }

    void copyFromApp(const QString &name) const
    {
        QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/") + name, file(name));
    }

    void writeFile(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file(relative)).path());
        QFile out(file(relative));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }

    QByteArray readFile(const QString &relative) const
    {
        QFile in(file(relative));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};
