/*
 * Holds the rules of the scheme list as plain functions on values: parsing and composing the list
 * file's lines, checking names, and adding, moving and deleting entries. Nothing here touches
 * files or controls. Each editing function takes the current names and returns a changed copy with
 * the item to select, or reports that nothing can be done, and the caller applies the result.
 * Selections are 0-based positions in the list.
 */
#include "schemes/scheme_list.h"

#include "files/text_file.h"

namespace {

constexpr int kFirstNameLine = 6;    // 0-based index of line 7
constexpr int kNameLines = 10;       // lines 7 to 16

QString lineAt(const QStringList &lines, int index)
{
    return index < lines.size() ? lines.at(index) : QString();
}

QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

QString separatorLine()
{
    return QStringLiteral("---");
}

// A slash would lead the file path into another folder, and a line break would split one name into
// two lines of the list file.
bool holdsForbiddenCharacter(const QString &name)
{
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')
            || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    }
    return false;
}

// The names of the scheme folder's other files, in any letter case.
bool isReservedFileName(const QString &name)
{
    // Letter case is ignored because on a file system that does the same, "Spisok.ini" is the list
    // file itself.
    return name.compare(kSchemeListName, Qt::CaseInsensitive) == 0
        || name.compare(kCalendarName, Qt::CaseInsensitive) == 0;
}

} // namespace

QString defaultAfterLessonsText()
{
    return QStringLiteral("Уроки закончились.");
}

QString defaultBeforeLessonsText()
{
    return QStringLiteral("Уроки еще не начались. Ожидайте.");
}

// Works on its own copy, so the caller's list keeps its empty texts.
SchemeList withDefaultTexts(SchemeList list)
{
    list.afterLessonsText = orDefault(list.afterLessonsText, defaultAfterLessonsText());
    list.secondAfterLessonsText = orDefault(list.secondAfterLessonsText, defaultAfterLessonsText());
    list.beforeLessonsText = orDefault(list.beforeLessonsText, defaultBeforeLessonsText());
    list.secondBeforeLessonsText = orDefault(list.secondBeforeLessonsText, defaultBeforeLessonsText());
    return list;
}

SchemeList readSchemeList(const QStringList &lines)
{
    SchemeList list;
    list.afterLessonsText = lineAt(lines, 0);
    list.secondAfterLessonsText = lineAt(lines, 1);
    list.beforeLessonsText = lineAt(lines, 3);
    list.secondBeforeLessonsText = lineAt(lines, 4);
    for (int i = kFirstNameLine; i < kFirstNameLine + kNameLines; ++i) {
        const QString name = lineAt(lines, i);
        if (isPlainSchemeName(name))
            list.names.append(name);
    }
    // Six lines are enough: a list without schemes is written as four texts and two separators,
    // and must read back as whole.
    list.whole = lines.size() >= kFirstNameLine;
    return withDefaultTexts(list);
}

QStringList schemeListLines(const SchemeList &list)
{
    const SchemeList texts = withDefaultTexts(list);
    // The two separators keep the names starting at index 6, where the reader looks for them.
    QStringList lines{texts.afterLessonsText, texts.secondAfterLessonsText, separatorLine(),
                      texts.beforeLessonsText, texts.secondBeforeLessonsText, separatorLine()};
    lines += list.names;
    return lines;
}

bool isPlainSchemeName(const QString &name)
{
    // The length counts UTF-16 units: 100 pass, 101 do not.
    return !name.isEmpty() && name.size() <= kLongestSchemeName && name != QStringLiteral(".")
        && name != QStringLiteral("..") && !holdsForbiddenCharacter(name) && !isReservedFileName(name);
}

QString unsavableNameMessage(const QString &name, const QString &codepage)
{
    const QString outside = charactersOutsideCodepage(name, codepage);
    if (outside.isEmpty())
        return QString();
    return badSchemeNameMessage() + QStringLiteral(" «") + name + QStringLiteral("»: знаки «") + outside
        + QStringLiteral("» нельзя записать в кодировке ") + codepage;
}

QString badSchemeNameMessage()
{
    return QStringLiteral("Недопустимое имя расписания");
}

int schemeToSelect(const QStringList &names, const QString &schemeToReselect)
{
    if (names.isEmpty())
        return -1;
    // The file may hold a name twice, and the last one wins: for A, B, A and the wish A the result
    // is 2. An empty wish means no preference.
    const int last = schemeToReselect.isEmpty() ? -1 : int(names.lastIndexOf(schemeToReselect));
    return last >= 0 ? last : 0;
}

AddOutcome addScheme(const QStringList &names, const QString &name, const QString &codepage)
{
    AddOutcome outcome;
    // Set before the checks, so a refused or ignored name hands back the list unchanged.
    outcome.names = names;
    // Tested before the empty name, so a full list is reported even when nothing was typed.
    if (names.size() >= kMaxSchemes) {
        outcome.result = AddOutcome::Refused;
        outcome.message = QStringLiteral("Количество расписаний должно быть не более 10");
    } else if (name.isEmpty()) {
        outcome.result = AddOutcome::Ignored;
    } else if (!isPlainSchemeName(name)) {
        outcome.result = AddOutcome::Refused;
        outcome.message = badSchemeNameMessage();
    } else if (const QString unsavable = unsavableNameMessage(name, codepage); !unsavable.isEmpty()) {
        outcome.result = AddOutcome::Refused;
        outcome.message = unsavable;
    } else if (names.contains(name, Qt::CaseSensitive)) {
        outcome.result = AddOutcome::Refused;
        outcome.message = QStringLiteral("Такое расписание уже существует");
    } else {
        outcome.result = AddOutcome::Added;
        outcome.names.append(name);
        outcome.selected = int(outcome.names.size()) - 1;
    }
    return outcome;
}

std::optional<MoveEntries> moveEntriesFor(int count, int selected)
{
    if (selected < 0 || selected >= count)
        return std::nullopt;
    // With three items, position 0 can only go down and position 2 only up; a single item can do
    // neither.
    return MoveEntries{selected > 0, selected < count - 1};
}

std::optional<MoveOutcome> moveScheme(const QStringList &names, int selected, int tag)
{
    // For position 2 and tag -1 the target is 1. The selection follows the moved item, and
    // swapping equals moving only because the step is one place.
    const int target = selected + tag;
    if (selected < 0 || selected >= names.size() || target < 0 || target >= names.size())
        return std::nullopt;
    MoveOutcome outcome{names, target};
    outcome.names.swapItemsAt(selected, target);
    return outcome;
}

QString deleteQuestion(const QString &name)
{
    return QStringLiteral("Вы действительно хотите удалить расписание звонков\r\n") + name
        + QStringLiteral("?");
}

std::optional<DeleteOutcome> deleteScheme(const QStringList &names, int selected)
{
    if (selected < 0 || selected >= names.size())
        return std::nullopt;
    DeleteOutcome outcome;
    outcome.names = names;
    outcome.names.removeAt(selected);
    outcome.wasOnlyScheme = names.size() == 1;
    // Both values mean the first remaining scheme, whichever was deleted: the selection counts
    // from 0, the clock's scheme number from 1. For an emptied list they keep their defaults, -1
    // and unset.
    if (!outcome.names.isEmpty()) {
        outcome.selected = 0;
        outcome.currentScheme = 1;
    }
    return outcome;
}
