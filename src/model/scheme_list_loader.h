#pragma once

#include <QObject>
#include <QString>

class ProgramContext;

// Reads the list file of the current source into the program's scheme list and makes one of
// its schemes current for the clock, which starts the tick. The server link reloads it as the
// source changes and downloads come in; the bell editor shows what it loaded.
class SchemeListLoader final : public QObject {
    Q_OBJECT
public:
    explicit SchemeListLoader(ProgramContext &program);

    int count() const;
    // Refills the list from the list file of the current source and makes one scheme current:
    // the one the clock is on when the list still has it, or the one asked for by
    // reselectOnReload.
    void reload();
    // The scheme the next reloads select again when the list still has it; "" for the one the
    // clock is on.
    void reselectOnReload(const QString &name) { schemeToReselect_ = name; }

signals:
    // The list of the local folder is read again: nothing waits for the server any more.
    void localListLoading();
    // A reload has begun: the list is emptied before it is read.
    void reloadStarted();
    // A reload has ended: `position` (0-based) is the scheme made current, -1 for an empty list.
    void reloaded(int position);
    // The list file could not be read.
    void readFailed(const QString &error);

private:
    void reportListWithoutSchemes(const QString &path, bool anyName, bool whole);
    void showEmptyList();
    void makeCurrent(int position);

    ProgramContext &program_;
    QString schemeToReselect_;
};
