// Program entry: the folder to work in, the log, the application and its six windows, then
// the event loop.

#include "log/event_log.h"
#include "platform/start_folder.h"
#include "platform/termination_signals.h"
#include "platform_ui/platform_choice.h"
#include "shell_ui/program.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// A start that cannot go on: the reason on the terminal (if any) and in a message box.
int endWithMessage(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QMessageBox::critical(nullptr, QStringLiteral("Урокомер"), message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // In a Wayland session the windows run on XWayland where there is one: only there can
    // they stand where they belong.
    const QByteArray platform = chosenPlatform(QProcessEnvironment::systemEnvironment(), xServerAnswers);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    // The program folder is the current directory at start when it holds the settings;
    // otherwise the executable's folder, or for the installed program the user's own folder.
    // It is found before the application is made, so that the settings database begins
    // opening (its key derivation) while the application connects to the display.
    QString message;
    const QString folder =
        resolveStartFolder({QDir::currentPath(), executableFolder(), userProgramFolder()}, &message);
    std::unique_ptr<SettingsStore> settingsOpening;
    if (!folder.isEmpty()) {
        QDir::setCurrent(folder);
        settingsOpening = Program::openSettingsAhead(folder);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urokomer"));
    // Windows only hide when closed; the program ends through its exit item.
    QApplication::setQuitOnLastWindowClosed(false);
    if (folder.isEmpty())
        return endWithMessage(message);

    // The lines of the start wait until the program knows it is the copy that runs: a second
    // copy, refused, leaves the running copy's log as it is.
    EventLog log(folder, EventLog::kMaxBytes, EventLog::Start::Holding);
    logStart(folder);
    quitOnTerminationSignals();
    int result = 0;
    {
        Program program(folder);
        program.settings.takeStore(std::move(settingsOpening));
        program.start();
        if (program.isRefusedCopy())
            log.dropLines();
        else
            log.startWriting();
        result = QApplication::exec();
    }
    logEnd();
    return result;
}
