#include "model/program_context.h"

#include "platform/autostart_folder.h"

#include <QDir>
#include <QRandomGenerator>

ProgramContext::ProgramContext(const QString &folder)
    : programFolder(QDir::cleanPath(folder))
    , autostartFolder(::autostartFolder())
    , config(ProgramConfig::load(folder))
{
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
    return programFolder + QLatin1Char('/') + relative;
}
