#pragma once

#include <QObject>
#include <QStringList>

// The bell schemes of the current source, in the order of the list file: what the clock steps
// through with its arrows and what the editor's list shows. One copy, with a signal on change.
class SchemeListModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList &names() const { return names_; }
    int count() const { return int(names_.size()); }
    // The name at 1-based `number` (the clock's scheme number), "" outside the list.
    QString nameAt(int number) const { return names_.value(number - 1); }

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
};
