#pragma once

// The side panel's slide out and back, one animation event at a time: the x of the three
// pictures inside the window and the window's width. At rest the window is 105 wide with the
// pictures at 0 (only their right 8 pixels on screen at left -97); fully out it is 202 wide
// with the pictures at 97, their left edges on the screen's edge. The pictures move 20 pixels
// an event, each starting when the one above it passes x 80: 13 events each way.
struct PanelSlide final {
    static constexpr int kOut = 97;   // the pictures' x when fully out (the window rests at -kOut)
    static constexpr int kStep = 20;  // how far the pictures move in one event
    static constexpr int kPictureWidth = 105;

    enum Stage { atRest, moving, lastStage, fullyOut };

    int topX = 0, middleX = 0, bottomX = 0; // the x of the top, middle and bottom picture
    int width = kPictureWidth;
    Stage stage = atRest;
    int direction = 1; // 1 out, -1 back

    void startOut() { stage = moving; direction = 1; }
    void startBack() { direction = -1; stage = moving; }
    // One event; true when the slide has just ended (fully out, or back at rest).
    bool step();

private:
    bool stepOut();
    bool stepBack();
};
