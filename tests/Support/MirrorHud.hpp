#pragma once
// A local player whose display answers the renderer's question whether the
// rear-view mirror shows: the mirror is drawn while Show(true) holds.

#include "Support/GameFakes.hpp"

namespace TestSupport {

class MirrorHud : public Fakes::Hud {
public:
    MirrorHud(UCOM::Object *o, Fakes::Log &log) : Fakes::Hud(o, log) {}
    bool IsRvmVisible() const override { return mShown; }
    bool mShown = false;
};

struct MirrorPlayer {
    struct Display : UCOM::Object {
        explicit Display(Fakes::Log &log) : mHud(this, log) {}
        MirrorHud mHud;
    };
    MirrorPlayer() : mDisplay(mLog), mEntity(mLog, true, 0) { mEntity.mPlayer.mHud = &mDisplay.mHud; }
    void Show(bool on) { mDisplay.mHud.mShown = on; }

    Fakes::Log mLog;
    Display mDisplay;
    Fakes::PlayerEntity mEntity;
};

} // namespace TestSupport
