/*
 * Declares handlers that each override just the ICEChannelHandler hooks they need. Fade, letterbox
 * and the two focus handlers release by running Init again, since their starting state is also
 * their neutral one. Events and overlays remember what they last handled in order to act on
 * changes, while the freeze and smoke handlers hold what they need to undo their work.
 */
#pragma once
// The game's channel handlers: they apply a playing take's lens, fade,
// letterbox, depth of field, event tags, overlays, freeze-frame, lens flare,
// anchor freeze and smoke to the game around the camera.

#include "ICE/runtime/common/ICEChannels.hpp"

#include <cstddef>
#include <cstdint>

class CAnimScene;

// Only declares the pair, so a class that uses it needs both operators defined in the source file.
// As operator new is noexcept, a null return makes the new expression yield null without running
// the constructor.
#define ICE_USER_CHANNEL_ALLOC                                                                               \
    void *operator new(std::size_t size) noexcept;                                                           \
    void operator delete(void *p, std::size_t size);

class ICEUserChannelLens : public ICEChannelHandler {
public:
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

class ICEUserChannelFade : public ICEChannelHandler {
public:
    void Init() override;
    void OnRelease() override { Init(); }
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

class ICEUserChannelLetterBox : public ICEChannelHandler {
public:
    void Init() override;
    void OnRelease() override { Init(); }
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC

    float mLetterBoxHeight = 0.125f;
};

class ICEUserChannelEvents : public ICEChannelHandler {
public:
    // Marks that no interval has been handled yet. TriggerEvents rejects it at either end of a
    // range.
    static constexpr uint16_t kNoInterval = 0xFFFF;

    // Interval numbers mean something only within one take, so the old one cannot be carried over.
    // mOldTag stays until an update at the start of a take clears it.
    void OnTakeChange() override { mOldTagInterval = kNoInterval; }
    void OnRelease() override;
    void UpdateFrameBegin(ICETake *take, float dt) override;
    void FireEventTag(unsigned int tag);
    void TriggerEvents(ICETake *take, uint16_t from, uint16_t to);
    ICE_USER_CHANNEL_ALLOC

    uint16_t mOldTagInterval = kNoInterval;
    // Tag of the interval walked last; zero lets the next tag fire whatever its number.
    uint32_t mOldTag = 0;
};

class ICEUserChannelOverlays : public ICEChannelHandler {
public:
    void Init() override { HideOverlay(); }
    // Makes the new take's overlay count as a change even if it has the same number as the
    // previous take's.
    void OnTakeChange() override { mOldOverlay = 0; }
    void OnRelease() override { HideOverlay(); }
    void UpdateFrameEnd(ICETake *take, float dt) override;
    void ShowOverlay(uint8_t overlay);
    void HideOverlay();
    // The table entry of an overlay number; entry 0 for one not listed.
    static int GetOverlayIndex(uint8_t overlay);
    static const char *GetLabel(unsigned int, unsigned int overlay);
    ICE_USER_CHANNEL_ALLOC

    int mOldOverlay = 0;
    // Holds the overlay number in the low seven bits and the failed-removal mark in the top bit,
    // so a number has to lie between 1 and 127 to be told apart from the mark. Zero means none is
    // up.
    uint8_t mOverlay = 0;
    uint8_t mOverlayError = 0x80;
    uint8_t mOverlayMask = 0x7F;
};

class ICEUserChannelFocus : public ICEChannelHandler {
public:
    void Init() override;
    void OnRelease() override { Init(); }
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

class ICEUserChannelRawFocus : public ICEChannelHandler {
public:
    void Init() override;
    void OnRelease() override { Init(); }
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

// Keeps the scene pointer only to recognise the scene on release. The cinematic owns that scene
// and may end first, so the pointer must be compared with the running cinematic's scene before it
// is used.
class ICEUserChannelFreezeBomb : public ICEChannelHandler {
public:
    void OnTakeSetup() override;
    void OnTakeChange() override;
    void OnRelease() override;
    void UpdateFrameBegin(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC

    CAnimScene *mScene = nullptr;
    char mLabel[16] = {};
};

class ICEUserChannelLensFlare : public ICEChannelHandler {
public:
    void OnRelease() override;
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

class ICEUserChannelColour : public ICEChannelHandler {
public:
    void UpdateFrameEnd(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC

    // What the take asks for; this game draws no screen tint.
    float mTint[3] = {0.0f, 0.0f, 0.0f};
    float mSaturation = 0.0f;
};

// Overrides no hook, so it adds nothing to what the base class does with a take.
class ICEUserChannelGradFilter : public ICEChannelHandler {
public:
    ICE_USER_CHANNEL_ALLOC
};

class ICEUserChannelAnchorFreeze : public ICEChannelHandler {
public:
    ~ICEUserChannelAnchorFreeze() override;
    void OnRelease() override;
    void UpdateFrameBegin(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC
};

// Works on global tweakables, so two of these active at once would save and restore over each
// other. Init takes the copy, and both an inactive interval and the release put it back.
class ICEUserChannelSmoke : public ICEChannelHandler {
public:
    void Init() override;
    void OnRelease() override { Restore(); }
    void UpdateFrameBegin(ICETake *take, float dt) override;
    ICE_USER_CHANNEL_ALLOC

    int mPrevSmoke = 1, mPrevSlip = 1, mPrevSlide = 1, mPrevDrive = 1;
    // Like the four flags before it, starts with a default that Restore would write if Init had
    // not run.
    float mPrevMaxTime = 10.0f;

private:
    void Restore();
};

#undef ICE_USER_CHANNEL_ALLOC

namespace ICE {
namespace User {
// The overlay table: overlay number and front-end package.
struct IceOverlay {
    uint8_t overlay;
    const char *package;
};
} // namespace User
} // namespace ICE
