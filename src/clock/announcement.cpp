#include "clock/announcement.h"

#include <QDir>

namespace {

struct EventFiles {
    const char *voiceFolder;
    const char *bellFile;
};

EventFiles filesOf(Announcement event)
{
    switch (event) {
    case Announcement::LessonStart:
        return {"sound/1/begin", "/sound/2/begin.mp3"};
    case Announcement::BreakStart:
        return {"sound/1/peremena", "/sound/2/peremena.mp3"};
    default:
        return {"sound/1/end", "/sound/2/end.mp3"};
    }
}

const AnnouncementChoice &choiceOf(Announcement event, const AnnouncementSettings &settings)
{
    switch (event) {
    case Announcement::LessonStart:
        return settings.begin;
    case Announcement::BreakStart:
        return settings.breakStart;
    default:
        return settings.end;
    }
}

QString voiceFile(Announcement event, const AnnouncementSettings &settings, const QString &programFolder,
                  const std::function<int(int)> &randomIndex)
{
    const AnnouncementChoice &choice = choiceOf(event, settings);
    if (choice.random)
        return choice.all.isEmpty() ? QString() : choice.all.at(randomIndex(int(choice.all.size())));
    if (choice.chosen.isEmpty())
        return QString();
    return programFolder + QLatin1Char('/') + voiceFolder(event) + QLatin1Char('/') + choice.chosen;
}

} // namespace

QString voiceFolder(Announcement event)
{
    return QString::fromLatin1(filesOf(event).voiceFolder);
}

QString announcementFile(Announcement event, const AnnouncementSettings &settings, bool isLastScheme,
                         const QString &programFolder, const std::function<int(int)> &randomIndex)
{
    if (event == Announcement::None || !settings.on)
        return QString();
    if (!settings.voice)
        return programFolder + QString::fromLatin1(filesOf(event).bellFile);
    // A scheme that is not the last ends with the break announcement when so set; the bell
    // file stays the end bell.
    const bool asBreak = event == Announcement::LessonsEnd && settings.breakInsteadOfEnd && !isLastScheme;
    return voiceFile(asBreak ? Announcement::BreakStart : event, settings, programFolder, randomIndex);
}

QStringList announcementFiles(Announcement event, const AnnouncementSettings &settings, bool isLastScheme,
                              const QString &programFolder, const std::function<int(int)> &randomIndex)
{
    const QString first = announcementFile(event, settings, isLastScheme, programFolder, randomIndex);
    if (first.isEmpty())
        return {};
    QStringList files{first};
    if (settings.voice) {
        const bool asBreak = event == Announcement::LessonsEnd && settings.breakInsteadOfEnd && !isLastScheme;
        const QStringList &all = choiceOf(asBreak ? Announcement::BreakStart : event, settings).all;
        int others = 0;
        for (const QString &file : all) {
            if (others == kOtherVoices)
                break;
            if (QDir::cleanPath(file) != QDir::cleanPath(first)) {
                files << file;
                ++others;
            }
        }
        files << programFolder + QString::fromLatin1(filesOf(event).bellFile);
    }
    return files;
}
