#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QObject>

class Program;

// The bell schedule editor in the settings window's group "Звонки": the list of schemes with
// its file, and the grid that edits one weekday of the selected scheme. Loading the list also
// makes a scheme current for the clock and starts the tick.
class BellEditor final : public QObject {
    Q_OBJECT
public:
    BellEditor(Program &program, QGroupBox *sGroupBox5);

    // Refills the list from the list file of the current source and makes one scheme current.
    void LoadSpisok();

    QGroupBox *sGroupBox5 = nullptr;
    QListWidget *sListView2 = nullptr; // the scheme list
    QGroupBox *sGroupBox6 = nullptr;   // the time editor panel

    QStringList schemeNames() const;

    // The editor's share of opening the settings window: full form or bell schedules only,
    // showing weekday `today`.
    void showView(bool full, int today);
    // Which time boxes can be edited.
    void ComboEnabl();
    // The lesson numbers beside the rows, shifted by the zero lesson.
    void Pereschet_num_ur();
    // Local schemes can be edited; schemes from the server are read-only.
    void setEditingAllowed(bool allowed);

private:
    void showEmptyList();
    void makeCurrent(int position);

    Program &program_;
};
