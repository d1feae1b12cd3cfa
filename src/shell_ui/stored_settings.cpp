#include "shell_ui/stored_settings.h"

#include "files/file_listing.h"
#include "model/program_context.h"
#include "server/ip_address.h"
#include "server_ui/server_connection.h"
#include "settings/autostart_entry.h"
#include "settings_ui/menu_access.h"
#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/error_report.h"

#include <QDate>
#include <QDir>

#include <vector>

namespace {

// The ranges of the settings window's track bars, which a stored value is brought into.
constexpr int kLeastVolume = 0;
constexpr int kGreatestVolume = 100;
constexpr int kLeastColumnWidth = 55;
constexpr int kGreatestColumnWidth = 100;

class StoredSettings final {
public:
    StoredSettings(ProgramContext &program, ServerConnection &serverConnection)
        : program_(program)
        , settings_(program.settings)
        , serverConnection_(serverConnection)
    {
    }

    void take()
    {
        settings_.load();
        takeServerAddress();
        keepWayToMenu();
        takeNumbers();
        takeSchemeOptions();
        takeGridSizes();
        for (const char *folder : {"local", "music", "server"})
            QDir().mkdir(program_.path(QString::fromLatin1(folder)));
        serverConnection_.applyBellSource();
        if (!badNumbers_.isEmpty())
            ErrorReport::show(QStringLiteral("Неверные сохранённые настройки, взяты значения по умолчанию: ")
                              + badNumbers_.join(QStringLiteral(", ")));
        for (const Setting setting : repairs_)
            settings_.setNumber(setting, definitionOf(setting).designValue);
    }

private:
    // A stored integer, or its design value when the cell is damaged; the setting is then named
    // in the message and repaired.
    int storedNumber(Setting setting)
    {
        const StoredNumber number = settings_.number(setting);
        if (number.damaged) {
            badNumbers_ << QString::fromUtf8(definitionOf(setting).what);
            repairs_.push_back(setting);
        }
        return number.value;
    }

    // A number kept within the range its track bar shows.
    void storeWithin(Setting setting, int value, int least, int greatest)
    {
        const int kept = qBound(least, value, greatest);
        if (kept != value)
            settings_.setNumber(setting, kept);
    }

    // An address that is no IPv4 address, or a port that is no number, counts as none.
    void takeServerAddress()
    {
        const QString address = settings_.text(Setting::serverAddress);
        const QString port = settings_.text(Setting::serverPort);
        bool ok = false;
        const int number = port.toInt(&ok);
        program_.source.setServer(isIpv4Address(address) ? address : QString(),
                                  ok && number != -1 ? port : QString());
    }

    // Both hidden on a desktop without a tray (stored so before this program refused it): the
    // widget comes back, or the menu could never be reached again.
    void keepWayToMenu()
    {
        if (hidesLastWayToMenu(program_.trayAvailable(), settings_.flag(Setting::clockShown),
                               settings_.flag(Setting::sidePanelShown)))
            settings_.setFlag(Setting::clockShown, true);
    }

    void takeNumbers()
    {
        for (const Setting volume : {Setting::announcementVolume, Setting::musicVolume})
            storeWithin(volume, storedNumber(volume), kLeastVolume, kGreatestVolume);
        const int width = storedNumber(Setting::columnWidth);
        const int onStep = qBound(kLeastColumnWidth, columnWidthOnStep(width), kGreatestColumnWidth);
        if (onStep != width && !settings_.number(Setting::columnWidth).damaged)
            settings_.setNumber(Setting::columnWidth, onStep);
        program_.bellClock->setLessonZero(settings_.flag(Setting::lessonZero));
        for (const auto &[random, index] : {std::pair{Setting::randomBeginSound, Setting::beginSoundIndex},
                                            std::pair{Setting::randomBreakSound, Setting::breakSoundIndex},
                                            std::pair{Setting::randomEndSound, Setting::endSoundIndex}})
            if (!settings_.flag(random))
                storedNumber(index);
    }

    // At start the autostart entry is only brought in line: made and copied when on, and when
    // off only the autostart copy goes (the program-folder entry stays). Then the stored bell
    // source is entered.
    void takeSchemeOptions()
    {
        const AutostartEntry entry = AutostartEntry::ofThisProgram(program_.programFolder, program_.autostartFolder);
        QString error;
        if (!settings_.flag(Setting::autostart))
            entry.removeAutostart();
        else if (!entry.makeEntries(&error))
            ErrorReport::show(error);
        program_.source.setLocal(settings_.flag(Setting::localSource));
        serverConnection_.storeAndApplyBellSource();
    }

    // The timetable builds its grid this large at every start; the size goes back to its design
    // value 60 days after it was last reset. An empty size is its design value, stored, and a
    // damaged one is named and repaired.
    void takeGridSizes()
    {
        const QString format = program_.config.dateFormat;
        const QDate today = program_.clock->now().date();
        const QString last = settings_.text(Setting::gridResetDate);
        if (last.isEmpty()) {
            settings_.setText(Setting::gridResetDate, today.toString(format));
        } else {
            const QDate lastReset = QDate::fromString(last, format);
            if (!lastReset.isValid())
                badNumbers_ << QString::fromUtf8(definitionOf(Setting::gridResetDate).what);
            if (!lastReset.isValid() || lastReset.daysTo(today) > 60) {
                settings_.setNumber(Setting::gridClasses, definitionOf(Setting::gridClasses).designValue);
                settings_.setNumber(Setting::gridLessons, definitionOf(Setting::gridLessons).designValue);
                settings_.setText(Setting::gridResetDate, today.toString(format));
            }
        }
        for (const Setting size : {Setting::gridClasses, Setting::gridLessons}) {
            if (settings_.text(size).isEmpty())
                settings_.setNumber(size, definitionOf(size).designValue);
            storedNumber(size);
        }
    }

    ProgramContext &program_;
    Settings &settings_;
    ServerConnection &serverConnection_;
    QStringList badNumbers_; // settings that did not convert, named in one message
    std::vector<Setting> repairs_; // the settings behind them, given their design values
};

} // namespace

void listSoundFiles(ProgramContext &program)
{
    for (const Announcement event : {Announcement::LessonStart, Announcement::BreakStart, Announcement::LessonsEnd}) {
        QStringList sounds;
        listFilesDepthFirst(program.path(voiceFolder(event)), sounds);
        program.bellClock->setVoiceFiles(event, sounds);
    }
    QStringList music;
    listFilesDepthFirst(program.path(QStringLiteral("music")), music);
    program.bellClock->setMusicFiles(music);
}

void takeStoredSettings(ProgramContext &program, ServerConnection &serverConnection)
{
    StoredSettings(program, serverConnection).take();
}
