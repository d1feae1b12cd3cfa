#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The download of the bell schedules in server mode, apart from the windows: the scheme list
// and every scheme file it names are fetched and stored in the "server" folder, each file
// holding the received text followed by CR LF in the program's code page.
//
// A name from the server is only ever used as a plain file name inside that folder: names
// that fail isPlainSchemeName (editor/scheme_list.h: "\", "/", ":", line breaks, NUL, "." and
// "..", and "spisok", whose scheme file would replace the list file itself and start another
// load of the list) are skipped: nothing is requested or written for them.

// The non-empty names of lines 7 to 16 of a scheme list file, in order (unchecked).
QStringList schemeNamesOfList(const QStringList &listLines);

// Stores `text` followed by CR LF as `folder`/`name`.ini, written whole or not at all.
// A name that is not a plain file name ("spisok" is, for the list itself) is refused.
// False, with the reason in `error`, when nothing was written.
bool SaveWeb(const QString &folder, const QString &name, const QString &text,
             const QString &codepage, QString *error);

class ScheduleDownload final {
public:
    // `fetch` makes one request (ZaprosHTTP with the link's credentials) and returns its result.
    using Fetch = std::function<QString(const QString &url)>;

    enum class Result {
        Stored,      // fetched and written
        NotFetched,  // the request failed ("*error*"): nothing written, an earlier copy stays
        Skipped,     // not a plain scheme name: nothing requested or written
        WriteFailed, // fetched, but the file could not be written (the reason is in `error`)
    };

    struct Step final {
        Result result = Result::NotFetched;
        QString error;
    };

    // `serverFolder` is the program folder's "server" folder; `ip` and `portHttp` address the
    // server (ip_serv, port_HTTP).
    ScheduleDownload(QString serverFolder, QString codepage, QString ip, QString portHttp, Fetch fetch);

    // Fetches "/zvonok/spisok.ini" and stores it as spisok.ini. An empty answer (no list on
    // the server, wrong credentials) stores an empty list.
    Step downloadList();
    // Fetches and stores the scheme file of one name from the list.
    Step downloadScheme(const QString &name);

    struct Report final {
        Step list;
        QStringList names;   // the plain names of the stored list, in order
        QStringList skipped; // names that were not plain file names
        QStringList failed;  // names whose file was not fetched or not written
        QStringList errors;  // why files that were fetched could not be written
    };
    // The list, then every scheme it names, one after the other.
    Report downloadAll();

private:
    QString serverFolder_;
    QString codepage_;
    QString ip_;
    QString portHttp_;
    Fetch fetch_;
};
