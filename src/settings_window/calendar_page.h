#pragma once

#include "clock/calendar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <optional>

class ProgramContext;

// The calendar page of the settings window: the month with the calendar's days marked, the
// preview of what a chosen date runs on, and the entries of "calendar.ini" as a list with
// add, change and delete. Each change is written to the file at once and the clock follows
// it. In server mode the page shows the server's calendar and changes nothing.
class CalendarPage final : public QDialog {
    Q_OBJECT
public:
    CalendarPage(ProgramContext &program, QWidget *parent);

    // Reads the calendar of the current source folder and shows it.
    void LoadCalendar();

    QCalendarWidget *Calendar1 = nullptr;
    QLabel *LabelPreview = nullptr;
    QListWidget *ListEntries = nullptr;
    QDateEdit *DateFrom = nullptr;
    QDateEdit *DateTo = nullptr;
    QComboBox *ComboKind = nullptr;    // "Нет уроков", "Как день недели", then the schemes
    QComboBox *ComboWeekday = nullptr;
    QLineEdit *EditNote = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonChange = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QLabel *LabelState = nullptr;      // server mode, lines kept that could not be read

    // The handlers.
    void AddClick();
    void ChangeClick();
    void DeleteClick();

private:
    void buildMonth();
    void buildEditor();
    void showCalendar();
    void markMonth();
    void showPreview();
    void dateChosen();
    void entryChosen(int row);
    void kindChanged();
    std::optional<CalendarEntry> entryOfFields() const;
    bool save(const Calendar &next);
    QStringList schemeNames() const;

    ProgramContext &program_;
    Calendar calendar_;
    bool readOnly_ = false;
    bool showingEntry_ = false; // the month follows the entry chosen in the list
};
