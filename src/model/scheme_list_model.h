#pragma once

#include "schemes/scheme_list.h"

#include <QObject>
#include <QStringList>

// The bell schemes of the current source, in the order of the list file: what the clock steps
// through with its arrows and what the editor's list shows, with the closing texts of its file.
// One copy, with a signal on change of the names.
class SchemeListModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList &names() const { return names_; }
    int count() const { return int(names_.size()); }
    // The name at 1-based `number` (the clock's scheme number), "" outside the list.
    QString nameAt(int number) const { return names_.value(number - 1); }

    // The list file's four closing texts, as last read or written, and the names: the list as
    // it is written back.
    SchemeList list() const
    {
        SchemeList list = texts_;
        list.names = names_;
        return list;
    }
    const QString &afterLessonsText() const { return texts_.afterLessonsText; }
    const QString &beforeLessonsText() const { return texts_.beforeLessonsText; }
    void setClosingTexts(const SchemeList &list)
    {
        texts_.afterLessonsText = list.afterLessonsText;
        texts_.secondAfterLessonsText = list.secondAfterLessonsText;
        texts_.beforeLessonsText = list.beforeLessonsText;
        texts_.secondBeforeLessonsText = list.secondBeforeLessonsText;
    }

    void setNames(const QStringList &names)
    {
        if (names == names_)
            return;
        names_ = names;
        emit changed();
    }

signals:
    void changed();

private:
    QStringList names_;
    SchemeList texts_; // the closing texts only; the names are names_
};
