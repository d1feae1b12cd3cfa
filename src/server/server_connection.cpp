#include "server/server_connection.h"

#include "editor/bell_editor.h"
#include "server/source_switch.h"
#include "settings/settings_window.h"
#include "shell/clock_widget.h"
#include "shell/program.h"
#include "timetable/timetable_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

ServerConnection::ServerConnection(Program &program, QGroupBox *GroupBox1)
    : QObject(GroupBox1)
    , program_(program)
{
    auto *row = new QHBoxLayout(GroupBox1);
    Rectangle21 = new SourceSwitch(GroupBox1);
    row->addWidget(new QLabel(QStringLiteral("Сервер"), GroupBox1));
    row->addWidget(Rectangle21);
    row->addWidget(new QLabel(QStringLiteral("Локально"), GroupBox1));
    connect(Rectangle21, &SourceSwitch::released, this, &ServerConnection::Rectangle21MouseUp);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    Timer2 = new QTimer(this);
}

void ServerConnection::Rectangle21MouseUp(int x)
{
    program_.state.Switch = x > Rectangle21->width() / 2 ? 1 : 0;
    PologSwitch();
    DejstvSwitch();
}

void ServerConnection::PologSwitch()
{
    const int x = program_.state.Switch != 1 ? 2 : Rectangle21->width() - Rectangle21->Circle1->width() - 2;
    Rectangle21->Circle1->move(x, 2);
}

void ServerConnection::DejstvSwitch()
{
    program_.Form3->ZapisDan(QStringLiteral("Setting"), QStringLiteral("set_1"),
                             QString::number(program_.state.Switch), QStringLiteral("7"));
    program_.Form1->Timer2->stop();
    Timer2->stop();
    ServLockal();
    program_.Form3->Pereschet_num_ur();
}

void ServerConnection::ServLockal()
{
    program_.Form1->Timer2->stop();
    Timer2->stop();
    if (program_.state.Switch != 0)
        enterLocalMode();
    else
        enterServerMode();
    program_.Form3->ComboEnabl();
}

void ServerConnection::setTrayEntries(bool serverMode)
{
    for (int entry : {2, 3})
        if (QAction *item = program_.Form1->mas_popup_men[size_t(entry)])
            item->setEnabled(serverMode);
}

void ServerConnection::enterLocalMode()
{
    program_.state.tek_spis.clear();
    program_.state.dir_spis = QStringLiteral("local");
    setTrayEntries(false);
    program_.Form3->setEditingAllowed(true);
    program_.Form3->editor->LoadSpisok();
}

void ServerConnection::enterServerMode()
{
    program_.state.dir_spis = QStringLiteral("server");
    program_.Form3->editor->sListView2->clear();
    program_.Form3->setEditingAllowed(false);
    setTrayEntries(true);
    ServerConekt();
}

void ServerConnection::ServerConekt()
{
    AppState &s = program_.state;
    if (s.ip_serv.isEmpty() || s.port_serv.isEmpty()) {
        program_.Form1->Label1->setText(QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки"));
        program_.Form2->Rectangle3->Tag = 0;
        return;
    }
    // The TCP link and the download follow.
}
