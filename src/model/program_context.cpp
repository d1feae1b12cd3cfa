#include "model/program_context.h"

#include "platform/autostart_folder.h"

#include <QDir>
#include <QRandomGenerator>

ProgramContext::ProgramContext(const QString &programFolder)
    : config(ProgramConfig::load(programFolder))
{
    state.programFolder = QDir::cleanPath(programFolder);
    state.autostartFolder = autostartFolder();
    randomIndex = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
}

void ProgramContext::endProgram()
{
    ending_ = true;
    if (onEnd)
        onEnd();
}

QString ProgramContext::path(const QString &relative) const
{
    return state.programFolder + QLatin1Char('/') + relative;
}
