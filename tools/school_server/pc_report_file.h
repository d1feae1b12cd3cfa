#pragma once

#include "school_server/pc_reports.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The PCs' last reports in one small file of the state folder, so that a restart keeps them:
// read at start, written whole (or not at all) within a second of a change, so that a burst of
// reports costs one write.
class PcReportFile final : public QObject {
    Q_OBJECT
public:
    PcReportFile(PcReports &reports, const QString &folder, QObject *parent = nullptr);

    // Reads the file when there is one. One that does not read is told on standard error and
    // set aside beside it as "<name>.bad", never written over; the server starts without reports.
    void load();
    // A report was stored; from any thread.
    void changed();
    // Writes what is pending at once (at the end).
    void flush();

    static QString fileName() { return QStringLiteral("pc-reports.json"); }

private:
    void save();

    PcReports &reports_;
    const QString path_;
    QTimer delay_;
    bool leftAlone_ = false; // a file that did not read could not be set aside: it is never written over
    bool failing_ = false; // a write failed and was told; told again only after one succeeds
};
