#pragma once

// The side panel's slide out and back, one animation event at a time: the x of the three
// pictures inside the window and the window's width. At rest the window is 105 wide with the
// pictures at 0 (only their right 8 pixels on screen at left -97); fully out it is 202 wide
// with the pictures at 97, their left edges on the screen's edge. The pictures move 20 pixels
// an event, each starting when the one above it passes x 80: 13 events each way.
struct PanelSlide final {
    static constexpr int kOut = 97;   // |flx|: the pictures' x when fully out
    static constexpr int kStep = 20;  // smes
    static constexpr int kPicture = 105;

    int x1 = 0, x2 = 0, x3 = 0;
    int width = kPicture;
    int mov = 0; // 0 in, 1 moving, 2 last stage, 3 fully out
    int dx = 1;  // 1 out, -1 back

    void startOut() { mov = 1; dx = 1; }
    void startBack() { dx = -1; mov = 1; }
    // One event; true when the slide has just ended (fully out, or back at rest).
    bool step();

private:
    bool stepOut();
    bool stepBack();
};
