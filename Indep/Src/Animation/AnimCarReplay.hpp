#pragma once
// The car-motion replayer: while it plays a recording back it places the
// cars itself, so the bodies must not hold them anywhere.

#include <cstdint>

class AnimCarReplay {
public:
    int32_t mIsPlayback = 0;
};

extern AnimCarReplay TheAnimCarReplay;
