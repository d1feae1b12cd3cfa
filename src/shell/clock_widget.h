#pragma once

#include "shell/fitted_label.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <array>
#include <optional>

class BellClock;
class MediaPlayer;
class PictureButton;
class ProgramContext;
class SecondTimer;

// The clock widget (the main window): a small borderless, transparent, always-on-top window
// at the bottom centre of the screen with the clock's two-line status text and the arrows that
// step through the bell schemes, and the tray icon with its menu. It shows the clock's status;
// the clock itself (the tick, the sounds, the schemes) is the BellClock it is given. Closing it
// ends the program.
class ClockWidget final : public QWidget {
    Q_OBJECT
public:
    ClockWidget(ProgramContext &program, BellClock &clock);

    // The clock's operations, for those that still call them on the widget: the clock runs on
    // scheme `im`; one tick of the clock, as its timer gives it.
    void loadScheme(const QString &im);
    void tick();
    // Previous and next scheme (the left and the right arrows).
    void previousScheme();
    void nextScheme();

    // Opens the settings window: 0 full form, 1 only the bell schedules.
    void openSettingsForm(int skrit);
    // Opens the timetable window on today's timetable or menu.
    void openTimetable();
    void openMenu();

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
    SecondTimer *Timer2 = nullptr;       // the clock's tick (the clock's own)
    MediaPlayer *MediaPlayer2 = nullptr; // the clock's music player

    QSystemTrayIcon *TrayIcon = nullptr;
    QMenu *PopupVCL = nullptr;
    std::array<QAction *, 5> mas_popup_men{}; // [2], [3], [4]: N2, N3, N4 ([0] and [1] stay empty)

    static constexpr int designWidth = 302;
    static constexpr int designHeight = 36;

signals:
    // The widget's size changed while it is shown: it is to be placed again at once.
    void placementWanted();
    // The backdrop the side panel shares with the widget.
    void backdropChanged(std::optional<QColor> colour);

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

    ProgramContext &program_;
    BellClock &clock_;
    bool whiteText_ = true;
    std::optional<QColor> backdrop_;
};
