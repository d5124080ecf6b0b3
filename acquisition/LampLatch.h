#pragma once

#include <array>
#include <atomic>

// The send and receive lamps between the link thread, which changes them several times per
// exchange, and the window, which shows them at most once a frame. A lamp that was bright at any
// moment of a frame shows bright for that frame, so even the shortest send stays visible.
// Thread-safe: set() from the link thread, the rest from the window.
class LampLatch {
public:
    enum Lamp { Tx, Rx };
    // About 30 frames a second: as fast as an eye follows a lamp.
    static constexpr int FrameMs = 33;

    struct Frame {
        bool tx = false;
        bool rx = false;
        bool changed = false; // some lamp changed since the previous frame
    };

    // Link thread: a lamp changed. True when the window must be told: it is not following the
    // lamps frame by frame at the moment.
    bool set(Lamp lamp, bool bright);

    // Window: the lamps to show for this frame.
    Frame take();

    // Window: a frame brought no change, so it stops following; the next change tells it again.
    // False when a change slipped in meanwhile and the window should keep following.
    bool rest();

private:
    std::array<std::atomic<bool>, 2> now_{};
    std::array<std::atomic<bool>, 2> litSinceFrame_{};
    std::atomic<bool> changed_{false};
    std::atomic<bool> following_{false};
};
