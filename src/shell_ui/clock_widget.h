#pragma once

#include "shell_ui/fitted_label.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <optional>

class BellClock;
class PictureButton;
class ProgramContext;

// The clock widget (the main window): a small borderless, transparent, always-on-top window
// at the bottom centre of the screen with the clock's two-line status text and the arrows that
// step through the bell schemes, and the tray icon with its menu. It shows the clock's status;
// the clock itself (the tick, the sounds, the schemes) is the BellClock it is given. Closing it
// ends the program.
class ClockWidget final : public QWidget {
    Q_OBJECT
public:
    ClockWidget(ProgramContext &program, BellClock &clock);

    // The text colour and the matching pair of arrows: white or near-black.
    void applyTextColour(bool white);
    // A solid background under the text where the screen does not composite, for the widget
    // and the side panel alike; none where it does.
    void refreshBackdrop();
    // The tray menu's timetable and menu entries, which ask the server: usable or greyed out.
    void setServerEntriesEnabled(bool enabled);
    // The tray menu opened at `where` (desktops without a tray open it from the windows).
    void popUpMenu(const QPoint &where);
    // The tray menu is open: the placement waits while it is.
    bool isMenuOpen() const { return menuOpen_; }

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
    void buildTray();
    void openSettingsOnDoubleClick(QSystemTrayIcon::ActivationReason reason);
    void setTrayMenuOpen(bool open);
    PictureButton *makeArrow(const QString &name, const QString &accessibleName, const QString &picture);

    void followClockStatus();
    void showArrows();
    void setBackdrop(std::optional<QColor> colour);

    ProgramContext &program_;
    BellClock &clock_;
    bool whiteText_ = true;
    bool menuOpen_ = false;
    std::optional<QColor> backdrop_;

    FittedLabel *statusLabel_ = nullptr;
    PictureButton *whiteLeftArrow_ = nullptr;
    PictureButton *whiteRightArrow_ = nullptr;
    PictureButton *blackLeftArrow_ = nullptr;
    PictureButton *blackRightArrow_ = nullptr;

    QSystemTrayIcon *trayIcon_ = nullptr;
    QMenu *trayMenu_ = nullptr;
    QAction *timetableEntry_ = nullptr;
    QAction *menuEntry_ = nullptr;
};
