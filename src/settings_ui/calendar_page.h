#pragma once

#include "clock/calendar.h"
#include "files/text_file.h"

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
    void loadCalendar();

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
    // The buttons' handlers.
    void addEntry();
    void changeEntry();
    void deleteEntry();

    QCalendarWidget *month_ = nullptr;
    QLabel *dayPreview_ = nullptr;
    QListWidget *entryList_ = nullptr;
    QDateEdit *fromDate_ = nullptr;
    QDateEdit *toDate_ = nullptr;
    QComboBox *kindChooser_ = nullptr;    // "Нет уроков", "Как день недели", then the schemes
    QComboBox *weekdayChooser_ = nullptr;
    QLineEdit *noteEdit_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *changeButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
    QLabel *stateLabel_ = nullptr;      // server mode, lines kept that could not be read

    ProgramContext &program_;
    Calendar calendar_;
    TextEncoding encoding_;    // the file's, to write it back in
    QString readProblem_;      // why the file there could not be read, "" when it could
    bool readOnly_ = false;
    bool showingEntry_ = false; // the month follows the entry chosen in the list
};
