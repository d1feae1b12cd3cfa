#pragma once

#include <QObject>
#include <QString>

// Where the bell schedules come from, as the settings window and the server link set it: local
// files or the school server, the scheme folder in use, and the server's address and port. One
// copy, with a signal on change; the clock, the editor, the calendar page and the timetable
// window read it.
class BellSource final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The schedules come from the local folder, not from the server (the source switch).
    bool isLocal() const { return local_; }
    // The scheme folder in use below the program folder: "local" or "server".
    const QString &folder() const { return folder_; }
    bool inLocalFolder() const { return folder_ == localFolder(); }
    // The server in use: as stored when valid at start, as typed once the settings window stored it.
    const QString &serverAddress() const { return serverAddress_; }
    const QString &serverPort() const { return serverPort_; }

    static QString localFolder() { return QStringLiteral("local"); }
    static QString serverFolder() { return QStringLiteral("server"); }

    void setLocal(bool local) { update(local_, local); }
    void setFolder(const QString &folder) { update(folder_, folder); }
    void setServer(const QString &address, const QString &port)
    {
        if (address == serverAddress_ && port == serverPort_)
            return;
        serverAddress_ = address;
        serverPort_ = port;
        emit changed();
    }

signals:
    void changed();

private:
    template <typename T>
    void update(T &value, const T &next)
    {
        if (value == next)
            return;
        value = next;
        emit changed();
    }

    bool local_ = true;
    QString folder_ = localFolder();
    QString serverAddress_;
    QString serverPort_;
};
