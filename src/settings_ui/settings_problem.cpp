// The settings database at start, and what the window does when it cannot be read: the run
// goes on with the template's settings, the user is told once and offered a fresh start.

#include "settings_ui/settings_window.h"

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

} // namespace

void SettingsWindow::openSettingsDatabase()
{
    const QString database = program_.path(kSettingsDatabaseFile);
    // The program may have begun opening it already, ahead of the windows.
    if (program_.settings.store().databasePath() != database) {
        SettingsStore::copyTemplateIfMissing(program_.path(kSettingsTemplateFile), database);
        program_.settings.store().setDatabase(database, program_.config.dbPassword);
    }
    QString what;
    if (!program_.settings.store().open(&what))
        runOnTemplateSettings(what);
}

void SettingsWindow::runOnTemplateSettings(const QString &what)
{
    QString error;
    if (!program_.settings.store().useDefaults(templateDefaultsSql(), &error))
        ErrorReport::show(error);
    showSettingsProblem(what);
}

void SettingsWindow::showSettingsProblem(const QString &what)
{
    SettingsProblem problem{program_.path(kSettingsDatabaseFile), what, program_.config.fileFound,
                            program_.config.fileProblem, false};
    SettingsStore probe; // a second key derivation, only on this rare path
    probe.setDatabase(program_.path(kSettingsTemplateFile), program_.config.dbPassword);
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
        connect(startOver, &QPushButton::clicked, this, &SettingsWindow::startSettingsOver);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->show();
}

void SettingsWindow::startSettingsOver()
{
    const QString database = program_.path(kSettingsDatabaseFile);
    QString keptAs;
    QString error;
    if (!startOverFromTemplate(database, program_.path(kSettingsTemplateFile), program_.clock->now(), &keptAs,
                               &error)) {
        ErrorReport::show(error);
        return;
    }
    // The settings in use are the template's already; from now on they are stored in the file.
    program_.settings.store().setDatabase(database, program_.config.dbPassword);
    QString what;
    if (!program_.settings.store().open(&what)) {
        runOnTemplateSettings(what);
        return;
    }
    program_.showMessage(QStringLiteral("Настройки начаты заново. Прежний файл сохранён как ") + keptAs);
}
