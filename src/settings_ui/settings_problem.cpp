// The settings database at start, and what the program does when it cannot be read: the run
// goes on with the template's settings, the user is told once and offered a fresh start.

#include "settings_ui/settings_problem.h"

#include "model/program_context.h"
#include "platform/start_folder.h"
#include "settings/settings_recovery.h"
#include "widgets_ui/error_report.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

QByteArray templateDefaultsSql()
{
    QFile sql(QStringLiteral(":/settings/settings_defaults.sql"));
    return sql.open(QIODevice::ReadOnly) ? sql.readAll() : QByteArray();
}

void showSettingsProblem(ProgramContext &program, const QString &what);

void runOnTemplateSettings(ProgramContext &program, const QString &what)
{
    QString error;
    if (!program.settings.store().useDefaults(templateDefaultsSql(), &error))
        ErrorReport::show(error);
    showSettingsProblem(program, what);
}

// Starts over from the template (the offer of the message): the broken file is kept beside
// under another name.
void startSettingsOver(ProgramContext &program)
{
    const QString database = program.path(kSettingsDatabaseFile);
    QString keptAs;
    QString error;
    if (!startOverFromTemplate(database, program.path(kSettingsTemplateFile), program.clock->now(), &keptAs,
                               &error)) {
        ErrorReport::show(error);
        return;
    }
    // The settings in use are the template's already; from now on they are stored in the file.
    program.settings.store().setDatabase(database, program.config.dbPassword);
    QString what;
    if (!program.settings.store().open(&what)) {
        runOnTemplateSettings(program, what);
        return;
    }
    program.showMessage(QStringLiteral("Настройки начаты заново. Прежний файл сохранён как ") + keptAs);
}

void showSettingsProblem(ProgramContext &program, const QString &what)
{
    SettingsProblem problem{program.path(kSettingsDatabaseFile), what, program.config.fileFound,
                            program.config.fileProblem, false};
    SettingsStore probe; // a second key derivation, only on this rare path
    probe.setDatabase(program.path(kSettingsTemplateFile), program.config.dbPassword);
    QString ignored;
    problem.templateOpens = probe.open(&ignored);
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Файл настроек"), settingsProblemText(problem),
                                QMessageBox::NoButton);
    box->setObjectName(QStringLiteral("SettingsProblem"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setModal(false);
    if (problem.templateOpens) {
        QPushButton *startOver = box->addButton(QStringLiteral("Начать заново"), QMessageBox::AcceptRole);
        startOver->setObjectName(QStringLiteral("startOver"));
        box->addButton(QStringLiteral("Не сейчас"), QMessageBox::RejectRole);
        QObject::connect(startOver, &QPushButton::clicked, box, [&program] { startSettingsOver(program); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->show();
}

} // namespace

void openSettingsDatabase(ProgramContext &program)
{
    const QString database = program.path(kSettingsDatabaseFile);
    // The program may have begun opening it already, ahead of the windows.
    if (program.settings.store().databasePath() != database) {
        SettingsStore::copyTemplateIfMissing(program.path(kSettingsTemplateFile), database);
        program.settings.store().setDatabase(database, program.config.dbPassword);
    }
    QString what;
    if (!program.settings.store().open(&what))
        runOnTemplateSettings(program, what);
}

