#pragma once

// A window's place on the screen as the settings file keeps it: left, top, width, height and whether
// it was shown.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool operator==(const WindowPlace &) const = default;
};
