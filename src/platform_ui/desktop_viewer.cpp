#include "platform_ui/desktop_viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

void openInDesktopViewer(const QString &file, QObject *context, const ViewerFailure &failed)
{
    if (!QFileInfo(file).isFile()) {
        failed(QStringLiteral("файла нет"));
        return;
    }
#ifdef Q_OS_WIN
    Q_UNUSED(context)
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        failed(QStringLiteral("Windows не открыла его"));
#else
    // Asked through xdg-open itself rather than QDesktopServices, which cannot tell whether
    // the desktop found a program for the file.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        failed(QStringLiteral("на компьютере нет программы xdg-open, которой рабочий стол открывает файлы"));
        return;
    }
    auto *process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({file});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // the end comes as `finished`
        failed(QStringLiteral("программа xdg-open не запускается"));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            failed(QStringLiteral("рабочий стол не нашёл программу для просмотра таких файлов (xdg-open, код %1)")
                       .arg(code));
        process->deleteLater();
    });
    process->start();
#endif
}
