#pragma once

#include <QObject>
#include <QTimer>

class Program;
class QGroupBox;
class SourceSwitch;

// Where the bell schedules come from: local files, or the school server over the TCP link and
// HTTP. It owns the source switch of the settings window, the poll of the server's answer
// (Timer1) and the retry and refresh timer (Timer2).
class ServerConnection final : public QObject {
    Q_OBJECT
public:
    ServerConnection(Program &program, QGroupBox *GroupBox1);

    void Rectangle21MouseUp(int x);
    // Puts the knob on the side of the current source.
    void PologSwitch();
    // Stores the source and applies it.
    void DejstvSwitch();
    // Applies the source: local files load at once, the server is connected.
    void ServLockal();

    SourceSwitch *Rectangle21 = nullptr;
    QTimer *Timer1 = nullptr; // polls the server's answer
    QTimer *Timer2 = nullptr; // retry after a failed connect, refresh after a download

private:
    void enterLocalMode();
    void enterServerMode();
    void ServerConekt();
    void setTrayEntries(bool serverMode);

    Program &program_;
};
