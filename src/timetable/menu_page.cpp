#include "timetable/menu_page.h"

#include "timetable/request_answer.h"

QString menuCaption(const QString &schoolName)
{
    return QStringLiteral("Меню ") + schoolName;
}

QString menuNotShownMessage()
{
    return QStringLiteral("Не удалось показать страницу меню");
}

bool isEmptyMenu(const QString &page)
{
    return page.contains(QStringLiteral("На всех экранах смартфонов"));
}

MenuAnswer readMenuAnswer(const QString &answer)
{
    if (requestFailed(answer))
        return {MenuAnswer::Kind::RequestFailed, {}, serverUnavailableMessage()};
    if (isEmptyMenu(answer))
        return {MenuAnswer::Kind::EmptyMenu, {}, {}};
    return {MenuAnswer::Kind::Page, answer, {}};
}
