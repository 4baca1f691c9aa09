/*
 * Takes one map picture from a pool request to the screen, then eases the group that shows it. The
 * constructor asks the track streamer for room, the pool's answer starts the texture load, and the
 * load's answer puts the picture on its image object, shows the group and calls the callback given
 * at construction. Both answers come in through static functions that go by sInstance. Pan and
 * zoom move only while UpdateAnimation is being called.
 */
#include "Frontend/MenuScreens/HubMap/FEMapStreamer.hpp"

#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/Timer.hpp"
#include "World/TrackStreamer.hpp"

#include <cstdint>

FEMapStreamer::FEMapStreamer(FEObject *group, FEObject *image, uint32_t textureHash, void (*callback)(void *),
                             void *param)
    : mMapSlideGroup(group), mMapBackground(image), mImageToStream(textureHash), mPtrCallback(callback),
      mCallbackParam(param) {
    // Must be set before the pool request below, whose callback ignores a parameter that differs
    // from sInstance.
    sInstance = this;
    for (tCubic2D *c : {&ZoomCubic, &PanCubic}) {
        // Both curves start at rest at 1. For the pan that is half a screen off the middle, which
        // is 0.5.
        Jump(*c, bVector2(1.0f, 1.0f));
        c->x.duration = c->y.duration = 1.0f;
    }
    if (mMapSlideGroup)
        FE::Object::SetInvisible(mMapSlideGroup);
    TheTrackStreamer.DisableZoneSwitching("FEMapStreamer");
    TheTrackStreamer.MakeSpaceInPool(kBorrowedBytes, &FEMapStreamer::MakeSpaceInPoolCallback, this,
                                     FORCE_DEFRAG_TOP);
}

FEMapStreamer::~FEMapStreamer() {
    // Cleared before the wait below, so that a pool answer arriving during it is ignored and
    // starts no load.
    if (sInstance == this)
        sInstance = nullptr;
    // The room asked for may still be on its way.
    if (!bMakeSpaceInPoolComplete)
        TheTrackStreamer.WaitForCurrentLoadingToComplete();
    TheTrackStreamer.EnableZoneSwitching();
    TheTrackStreamer.RefreshLoading();
    if (MapHash)
        eUnloadStreamingTexture(&MapHash, 1);
}

// Makes value and target equal and drops speed and elapsed time, so nothing is left to ease.
void FEMapStreamer::Jump(tCubic2D &c, const bVector2 &v) {
    for (tCubic1D *a : {&c.x, &c.y}) {
        a->ValDesired = a->Val = a == &c.x ? v.x : v.y;
        a->dVal = a->dValDesired = 0.0f;
        a->time = 0.0f;
        a->state = tCubic1D::STATE_IDLE;
    }
}

// PanTo and SetPan take the raw value, without this shift: a pan set to 0.75 reads back as 0.25.
void FEMapStreamer::GetPan(bVector2 &out) const {
    PanCubic.GetVal(out);
    out.x -= 0.5f;
    out.y -= 0.5f;
}

void FEMapStreamer::UpdateAnimation() {
    cPoint::SplineSeek(&ZoomCubic, RealTimeElapsedFrame);
    cPoint::SplineSeek(&PanCubic, RealTimeElapsedFrame);
    UpdateMap();
}

void FEMapStreamer::UpdateMap() {
    if (!mMapBackground || !mMapSlideGroup)
        return;
    bVector2 z, p;
    ZoomCubic.GetVal(z);
    PanCubic.GetVal(p);
    // A pan of 0.75 puts the group's centre at 0.25 * 640 = 160 across.
    FE::Object::SetCenter(mMapSlideGroup, (p.x - 0.5f) * 640.0f, (p.y - 0.5f) * 480.0f);
    FE::Object::SetScaleX(mMapSlideGroup, z.x);
    FE::Object::SetScaleY(mMapSlideGroup, z.y);
}

void FEMapStreamer::MakeSpaceInPoolCallback(void *param) {
    // The streamer may be gone by the time the pool answers.
    if (param && param == sInstance)
        static_cast<FEMapStreamer *>(param)->MakeSpaceInPoolCallback();
}

void FEMapStreamer::MakeSpaceInPoolCallback() {
    bMakeSpaceInPoolComplete = true;
    SetMapPackLoaded();
}

void FEMapStreamer::SetMapPackLoaded() {
    LoadWanted();
}

void FEMapStreamer::LoadWanted() {
    MapHash = CalcMapTextureHash();
    bLoadingMap = true;
    // The hash travels as the callback's parameter, so SetMapLoaded can tell which picture
    // arrived.
    eLoadStreamingTexture(&MapHash, 1, &FEMapStreamer::MapLoadCallback,
                          reinterpret_cast<void *>(static_cast<uintptr_t>(MapHash)), MemPoolNum, MemPoolNum);
}

void FEMapStreamer::MapLoadCallback(void *param) {
    if (sInstance)
        sInstance->SetMapLoaded(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param)));
}

void FEMapStreamer::SetMapLoaded(uint32_t hash) {
    if (hash != mImageToStream) {
        // A picture not wanted any more: give it back and ask again.
        uint32_t arrived = hash;
        eUnloadStreamingTexture(&arrived, 1);
        if (mMapSlideGroup)
            FE::Object::SetInvisible(mMapSlideGroup);
        LoadWanted();
        return;
    }
    bLoadingMap = false;
    mMapLoaded = true;
    if (mMapBackground && mMapBackground->Type == FE_Image)
        FE::Image::SetTextureHash(static_cast<FEImage *>(mMapBackground), hash);
    if (mMapSlideGroup)
        FE::Object::SetVisible(mMapSlideGroup);
    // Comes last, so the callback already finds IsMapLoaded true and the group visible.
    if (mPtrCallback)
        mPtrCallback(mCallbackParam);
}
