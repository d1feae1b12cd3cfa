#include "editor/bell_editor.h"

#include "editor/scheme_file.h"
#include "editor/scheme_list.h"
#include "settings/settings_window.h"
#include "shell/clock_widget.h"
#include "shell/program.h"
#include "timetable/timetable_window.h"

BellEditor::BellEditor(Program &program, QGroupBox *group)
    : QObject(group)
    , sGroupBox5(group)
    , program_(program)
{
    sListView2 = new QListWidget(sGroupBox5);
    sListView2->setObjectName(QStringLiteral("sListView2"));
    sListView2->setGeometry(10, 25, 220, 330);
    sGroupBox6 = new QGroupBox(sGroupBox5);
    sGroupBox6->setObjectName(QStringLiteral("sGroupBox6"));
    sGroupBox6->setGeometry(240, 25, 680, 395);
    sGroupBox6->setEnabled(false);
}

void BellEditor::LoadSpisok()
{
    AppState &s = program_.state;
    program_.Form1->Timer2->stop();
    sListView2->clear();
    s.shema = shemaFilledWith(QString());

    const QString folder = program_.path(s.dir_spis);
    if (const std::optional<SchemeList> list = readSchemeListFile(folder, program_.config.codepage)) {
        s.zakonch1 = list->zakonch1;
        s.zakonch2 = list->zakonch2;
        s.zakonch3 = list->zakonch3;
        s.zakonch4 = list->zakonch4;
        sListView2->addItems(list->names);
    }
    if (sListView2->count() == 0) {
        showEmptyList();
        return;
    }
    program_.Form1->applyTextColour(program_.Form3->sRadioButton1->isChecked());
    makeCurrent(schemeToSelect(schemeNames(), s.tek_spis));
}

void BellEditor::showEmptyList()
{
    program_.Form1->Timer2->stop();
    sGroupBox6->setEnabled(false);
    program_.Form1->hideArrows();
    program_.Form1->Label1->setText(QStringLiteral("Список звонков пуст"));
    program_.Form1->Label1->show();
    program_.Form2->Rectangle3->Tag = 0;
}

void BellEditor::makeCurrent(int position)
{
    AppState &s = program_.state;
    s.shem_num = position + 1;
    sListView2->setCurrentRow(position);
    const QString name = sListView2->item(position)->text();
    if (const std::optional<Shema> shema =
            readShemaFile(program_.path(s.dir_spis), name, program_.config.codepage))
        s.shema = *shema;
    sGroupBox6->setEnabled(true);
    program_.Form1->LoadFile(name);
    s.start_prog = 1;
    s.star_status = 0;
    program_.Form1->Timer2->start();
}

QStringList BellEditor::schemeNames() const
{
    QStringList names;
    for (int i = 0; i < sListView2->count(); ++i)
        names << sListView2->item(i)->text();
    return names;
}

void BellEditor::showView(bool, int)
{
    // The time grid takes the weekday here.
}

void BellEditor::ComboEnabl()
{
    // The time grid decides here which boxes are enabled.
}

void BellEditor::Pereschet_num_ur()
{
    // The time grid renumbers its lesson labels here.
}

void BellEditor::setEditingAllowed(bool)
{
    // The name field, the add, copy and save buttons and the list's menu follow here.
}
