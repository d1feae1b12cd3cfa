#pragma once

#include "clock/announcement.h"
#include "clock/clock_tick.h"
#include "clock/tick_guard.h"
#include "platform/second_timer.h"
#include "shell/fitted_label.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class MediaPlayer;
class PictureButton;
class Program;

// The clock widget (the main window): a small borderless, transparent, always-on-top window
// at the bottom centre of the screen with the clock's two-line status text and the arrows that
// step through the bell schemes. It owns the clock tick, the announcement and music players,
// and the tray icon with its menu. Closing it ends the program.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Program &program);

    // Makes scheme `im` of the current source folder the clock's scheme. A missing or
    // unreadable file gives a scheme without bells and one message naming the file.
    void LoadFile(const QString &im);
    // One tick of the clock: the state of the day, its text, its sound, the break music.
    void Soob();
    void Timer2Timer();
    // The break music, on every event of the music timer.
    void Timer1Timer();
    // Previous and next scheme (the left and the right arrows).
    void Image1Click();
    void Image2Click();

    // Reads the calendar of the current source folder; the next tick decides the day again.
    void loadCalendar();
    // "Подать звонок": the lesson start bell at once.
    void ringBellNow();

    // Opens the settings window: 0 full form, 1 only the bell schedules.
    void LoadOknoNastrojki(int skrit);
    // Opens the timetable window on today's timetable or menu.
    void ClickRasp();
    void ClickMenu();

    // The text colour and the matching pair of arrows: white or near-black.
    void applyTextColour(bool white);
    bool whiteText() const { return whiteText_; }
    // Hides all four arrows (no scheme to step through).
    void hideArrows();
    // A solid background under the text where the screen does not composite, for the widget
    // and the side panel alike; none where it does.
    void refreshBackdrop();
    void setBackdrop(std::optional<QColor> colour);
    std::optional<QColor> backdrop() const { return backdrop_; }

    FittedLabel *Label1 = nullptr;
    PictureButton *Image1 = nullptr; // left arrow, white
    PictureButton *Image2 = nullptr; // right arrow, white
    PictureButton *Image3 = nullptr; // left arrow, black
    PictureButton *Image4 = nullptr; // right arrow, black
    QTimer *Timer1 = nullptr;        // music during breaks
    SecondTimer *Timer2 = nullptr;   // the clock tick, just after each second
    MediaPlayer *MediaPlayer1 = nullptr; // announcements
    MediaPlayer *MediaPlayer2 = nullptr; // music

    QSystemTrayIcon *TrayIcon = nullptr;
    QMenu *PopupVCL = nullptr;
    std::array<QAction *, 5> mas_popup_men{}; // [2], [3], [4]: N2, N3, N4 ([0] and [1] stay empty)

    static constexpr int designWidth = 302;
    static constexpr int designHeight = 36;

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void buildTray();
    void TrayDblClick(QSystemTrayIcon::ActivationReason reason);
    void MenuVCL(const QString &name);
    void PopupVCLPopup();
    void PopupVCLClose();
    PictureButton *makeArrow(const QString &picture);

    void followClockStatus();
    void showArrows();
    void showIfAllowed();
    void playAnnouncement(Announcement event, const QDateTime &now);
    // True when the sound file is there; a missing one is named in one message per run.
    bool soundFileIsThere(const QString &file);
    void prepareNextBell(const QDateTime &now);
    void announcementEnded();
    void trackFailed();
    void stopMusic();
    void startBreakMusic();
    void moveToScheme(int shem_num);
    int schemeCount() const;
    void trackEnded();

    // The calendar and the warning bell (clock_widget_calendar.cpp).
    void followCalendar();
    void tellCalendarProblem(const QString &report);
    bool showDayWithoutLessons(const QString &schemeName);
    void ringWarningIfDue();
    void playFile(const QString &file);

    // The announcement of the next bell, chosen and loaded into the player a few seconds before
    // it, and what it was chosen from: a change of any of that chooses again.
    struct PreparedAnnouncement {
        QDate day;
        int at = -1; // the bell's second of the day
        Announcement sound = Announcement::None;
        AnnouncementSettings settings;
        bool isLastScheme = false;
        QString file;
        QDateTime fileModified;
        qint64 fileSize = -1;
        bool loaded = false; // in the player, not played yet
    };
    static constexpr int kPrepareSeconds = 5;
    PreparedAnnouncement chooseAnnouncement(Announcement sound, const QDate &day, int at) const;
    bool stillChosen(const PreparedAnnouncement &prepared, Announcement sound, const QDateTime &now) const;

    Program &program_;
    bool whiteText_ = true;
    std::optional<QColor> backdrop_;
    TickGuard tickGuard_;
    PreparedAnnouncement prepared_;
    int failedTracks_ = 0; // music tracks that failed one after another
};
