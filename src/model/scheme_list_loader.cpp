#include "model/scheme_list_loader.h"

#include "log/event_log.h"
#include "model/program_context.h"
#include "schemes/scheme_file.h"
#include "schemes/scheme_list.h"

SchemeListLoader::SchemeListLoader(ProgramContext &program)
    : program_(program)
{
}

int SchemeListLoader::count() const
{
    return program_.schemes.count();
}

void SchemeListLoader::reload()
{
    // The clock stays on the scheme it is on when the list still has it.
    const QString keep =
        schemeToReselect_.isEmpty() ? program_.schemes.nameAt(program_.bellClock->currentScheme()) : schemeToReselect_;
    program_.clockStatus.stop();
    if (program_.source.inLocalFolder())
        emit localListLoading();
    program_.schemes.setNames({});
    emit reloadStarted();

    const QString folder = program_.path(program_.source.folder());
    QString error;
    if (const std::optional<SchemeList> list = readSchemeListFile(folder, program_.config.codepage, &error)) {
        program_.schemes.setClosingTexts(*list);
        program_.schemes.setNames(list->names);
        reportListWithoutSchemes(schemeListPath(folder), !list->names.isEmpty(), list->whole);
    } else if (!error.isEmpty()) {
        emit readFailed(error);
    }
    if (program_.schemes.count() == 0) {
        showEmptyList();
        return;
    }
    program_.clockStatus.setArrowsShown(true);
    program_.loadCalendar();
    makeCurrent(schemeToSelect(program_.schemes.names(), keep));
}

// An empty or cut list file is told once, apart from a list the user emptied himself.
void SchemeListLoader::reportListWithoutSchemes(const QString &path, bool anyName, bool whole)
{
    const QString key = QStringLiteral("without schemes: ") + path;
    if (anyName || whole) {
        program_.fileProblems.forget(key);
        return;
    }
    logFileWithoutBells(path);
    program_.fileProblems.show(key, listWithoutSchemesMessage(path));
}

void SchemeListLoader::showEmptyList()
{
    program_.clockStatus.stop();
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.setText(QStringLiteral("Список звонков пуст"));
    program_.clockStatus.setTextShown(true);
    emit reloaded(-1);
}

void SchemeListLoader::makeCurrent(int position)
{
    program_.bellClock->setCurrentScheme(position + 1);
    emit reloaded(position);
    program_.bellClock->restartOn(program_.schemes.nameAt(position + 1));
}
