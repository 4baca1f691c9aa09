#pragma once
// The game-audio root and the per-car sound states.

#include <cstdint>

#include "UTL/UTLListable.hpp"

enum eSndGameMode {
    SND_PURSUITBREAKER = 10,
};

class QivXSound {
public:
    QivXSound();
    ~QivXSound();

    int m_eSndGameMode = 0;
    int m_prevSndGameMode = 0;
};

// The audio root; null while game audio is not running.
extern QivXSound *g_pQivXSound;

// Sound state of one car, listed while the car's sound exists.
class QivX_CarState : public UTL::Listable<QivX_CarState, 8> {
public:
    explicit QivX_CarState(uint32_t worldID) : mWorldID(worldID) {}

    uint32_t mWorldID;
    int mNosEmptyFlag = 0;
};
