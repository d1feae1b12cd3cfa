#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The download of the bell schedules in server mode, apart from the windows: the scheme list
// and every scheme file it names are fetched into a staging folder beside the "server"
// folder, each file holding the received text followed by CR LF in the program's code page.
// Only when the list and every scheme came whole does the staging folder take the place of
// "server"; otherwise "server" keeps the last good schedule as it was. A scheme the server
// answers it does not have (404) does not hold the rest back: it stays in the list with the
// file of the last download, carried over, or without one (and then without times).
//
// A name from the server is only ever used as a plain file name inside that folder: names
// that fail isPlainSchemeName (schemes/scheme_list.h: "\", "/", ":", line breaks, NUL, "." and
// "..", names over 100 characters, and "spisok", whose scheme file would replace the list file
// itself and start another load of the list) are skipped: nothing is requested or written for
// them. A name the program's code page cannot hold is refused as well, and its line of the
// stored list is left empty, since the list on disk would otherwise name another scheme; the
// report says why.

// The non-empty names of lines 7 to 16 of a scheme list file, in order (unchecked).
QStringList schemeNamesOfList(const QStringList &listLines);

// Stores `text` followed by CR LF as `folder`/`name`.ini, written whole or not at all.
// A name that is not a plain file name ("spisok" is, for the list itself) and a code page no
// converter knows are refused. False, with the reason in `error`, when nothing was written.
bool storeDownloadedFile(const QString &folder, const QString &name, const QString &text,
             const QString &codepage, QString *error);

// The staging folder of a "server" folder, and where the folder it replaces waits meanwhile.
QString stagingFolderOf(const QString &serverFolder);
QString replacedFolderOf(const QString &serverFolder);

// Puts right what a download interrupted by a kill left behind: a "server" folder that was
// put aside and not yet replaced comes back, and staging leftovers go.
void recoverServerFolder(const QString &serverFolder);

// What to tell the user of a listed scheme the server has no file for.
QString missingSchemeMessage(const QString &name, bool keptEarlierFile);

// The download runs as a chain of requests, each started by the answer of the one before; it
// never waits. Destroying it ends the chain: no answer that comes later is used.
class ScheduleDownload final : public QObject {
    Q_OBJECT
public:
    // What one request brought: the text only when the answer came whole (status 200, body
    // to its end), and the answer's HTTP status (0 for none).
    using Fetched = std::function<void(const std::optional<QString> &text, int status)>;
    // `fetch` starts one request (with the link's credentials) that ends within `withinMs`, and
    // calls `done` with its answer from the event loop, unless `context` is gone by then.
    using Fetch = std::function<void(const QString &url, int withinMs, QObject *context, Fetched done)>;

    enum class Result {
        Stored,      // fetched and written
        NotFetched,  // the answer did not come whole, or the time was up: nothing written
        Missing,     // the server has no such file (404): the last download's copy, if any, carried over
        Skipped,     // not a plain scheme name: nothing requested or written
        WriteFailed, // fetched, but the file could not be written (the reason is in `error`)
    };

    struct Step final {
        Result result = Result::NotFetched;
        QString error;
        bool keptEarlierFile = false; // Missing: the copy of the last download goes on
    };

    // A scheme of the list that the server does not have.
    struct MissingScheme final {
        QString name;
        bool keptEarlierFile = false;
    };

    // `serverFolder` is the program folder's "server" folder; `ip` and `httpPort` address the
    // server (its address and the HTTP port it gave); the whole download ends within `totalMs`.
    ScheduleDownload(QString serverFolder, QString codepage, QString ip, QString httpPort, int totalMs, Fetch fetch);

    struct Report final {
        Step list;
        QStringList names;   // the plain names of the stored list, in order
        QStringList skipped; // names that were not plain file names, or not in the code page
        QStringList refusals; // why names the code page cannot hold were refused
        QStringList failed;  // names whose file was not fetched or not written
        QList<MissingScheme> missing; // listed schemes the server has no file for
        QStringList errors;  // why files could not be written, or "server" not replaced
        bool replaced = false; // "server" now holds this download
    };
    using Finished = std::function<void(const Report &report)>;
    // Starts the download: the list, then every scheme it names, one after the other, into the
    // staging folder; then, when all came whole, the staging folder in the place of "server".
    // `finished` gets the report once the chain has ended. Started again, it begins anew.
    void start(Finished finished);

private:
    int remainingMs() const;
    void listFetched(const std::optional<QString> &text);
    void fetchNextScheme();
    void schemeFetched(const QString &name, const std::optional<QString> &text, int status);
    void noteScheme(const QString &name, const Step &step);
    void fetchCalendar();
    void calendarFetched(const std::optional<QString> &text, int status);
    void finish();
    Step storeScheme(const QString &name, const std::optional<QString> &text, int status);
    // Missing on the server: the file of the last download into the staging folder, if any.
    Step keepEarlierFile(const QString &name);
    bool replaceServerFolder(QString *error);
    // The optional calendar's answer into the staging folder; an earlier copy is carried over
    // when the request failed. "" when that went well, else why it could not be stored.
    QString storeCalendar(const std::optional<QString> &text, int status);
    // The list text with the name lines the code page cannot hold emptied (noted in
    // unsavable_ and refusals_); the text itself when there are none.
    QString withUnsavableNamesLeftOut(const QString &listText);

    QString serverFolder_;
    QString stagingFolder_;
    QString codepage_;
    QString ip_;
    QString httpPort_;
    int totalMs_;
    Fetch fetch_;
    QStringList unsavable_;  // names of the last list left out for the code page
    QStringList refusals_;
    QDeadlineTimer deadline_;
    QStringList pendingNames_; // the list's names still to fetch, in order
    Report report_;
    Finished finished_;
};
