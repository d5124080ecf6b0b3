#include "acquisition/LampLatch.h"

bool LampLatch::set(Lamp lamp, bool bright)
{
    now_[lamp] = bright;
    if (bright)
        litSinceFrame_[lamp] = true;
    changed_ = true;
    return !following_.exchange(true);
}

LampLatch::Frame LampLatch::take()
{
    Frame frame;
    frame.changed = changed_.exchange(false);
    frame.tx = litSinceFrame_[Tx].exchange(false) || now_[Tx];
    frame.rx = litSinceFrame_[Rx].exchange(false) || now_[Rx];
    return frame;
}

bool LampLatch::rest()
{
    following_ = false;
    // A change between the last frame and now found the window still following and told no one.
    return !(changed_ && !following_.exchange(true));
}
