/*
 * Ties the reports in memory to their file. load() fills them from it at the start, changed()
 * starts a one-second timer, and its end, or an earlier flush(), leads to save(), which writes the
 * whole list. A file that neither read nor could be moved blocks every save through leftAlone_.
 */
#include "school_server/pc_report_file.h"

#include "files/text_file.h"

#include <QDir>
#include <QFile>

#include <cstdio>

PcReportFile::PcReportFile(PcReports &reports, const QString &folder, QObject *parent)
    : QObject(parent), reports_(reports), path_(QDir(folder).filePath(fileName()))
{
    delay_.setSingleShot(true);
    delay_.setInterval(1000);
    connect(&delay_, &QTimer::timeout, this, &PcReportFile::save);
}

void PcReportFile::load()
{
    QFile in(path_);
    if (!in.exists())
        return;
    QString error;
    // More than the reader takes, so that a file too large is told as such and not cut.
    const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.read(8 * 1024 * 1024) : QByteArray();
    if (in.error() == QFileDevice::NoError && reports_.restore(bytes, &error))
        return;
    if (error.isEmpty())
        error = in.errorString();
    const QString aside = path_ + QStringLiteral(".bad");
    // QFile::rename() does not replace an existing file, so an older .bad has to go first.
    QFile::remove(aside);
    const bool moved = QFile::rename(path_, aside);
    std::fprintf(stderr, "urokomer-server: the PCs' reports in %s do not read (%s); %s\n", qPrintable(path_),
                 qPrintable(error),
                 moved ? qPrintable(QStringLiteral("set aside as ") + aside)
                       : "it is left as it is and no reports are kept in it");
    leftAlone_ = !moved;
}

void PcReportFile::changed()
{
    // A QTimer may be started only from its own thread, so the call is queued there. A running
    // timer is not restarted, so steady reports cannot put the write off.
    QMetaObject::invokeMethod(this, [this] {
        if (!delay_.isActive())
            delay_.start();
    }, Qt::QueuedConnection);
}

void PcReportFile::flush()
{
    if (delay_.isActive()) {
        delay_.stop();
        save();
    }
}

void PcReportFile::save()
{
    QString error;
    if (leftAlone_)
        return;
    if (writeFileWhole(path_, reports_.saved(), &error)) {
        if (failing_)
            std::fprintf(stderr, "urokomer-server: the PCs' reports are written again to %s\n", qPrintable(path_));
        failing_ = false;
        return;
    }
    if (!failing_)
        std::fprintf(stderr, "urokomer-server: cannot write the PCs' reports: %s\n", qPrintable(error));
    failing_ = true;
}
