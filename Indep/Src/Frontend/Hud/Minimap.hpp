#pragma once
// The heads-up display's minimap: a pre-drawn map of the event's track with
// icons for the player's car, the other racers, checkpoints and the finish,
// world positions projected by per-map offsets read from the disc.

#include "FEng/FEMath.hpp"
#include "Frontend/Hud/HudElement.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bVector.hpp"

class FEImage;
class KavoScript;

class Minimap : public HudElement {
public:
    static constexpr int kNumIcons = 20;
    static constexpr int kNumCheckpoints = 16;
    static constexpr int kMapNameSize = 64;
    static constexpr unsigned int kGhostIconTexture = 0x2E3680ECu;
    // The parent collection of the world triggers that mark sectors.
    static constexpr unsigned int kSectorTriggerParent = 0x6DC1D4C4u;
    static constexpr const char *kOffsetsFile = "MINI_MAPS\\MinimapOffsets.moo";
    static constexpr const char *kFlipFile = "MINI_MAPS\\MinimapFlip.hoo";

    static Minimap *mInstance;

    Minimap(const char *package, int unused);
    ~Minimap() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_Minimap"; }

    // The map's calibration from the offsets and flip scripts; false (and
    // the minimap hidden) for a name that is null, too long, not listed or
    // whose offsets cannot project.
    bool LoadMapOffsets(const char *name);
    // The same from scripts given as text, for readers and tools.
    bool LoadMapOffsets(const char *name, KavoScript &offsets, KavoScript *flip);
    void WorldSpaceToMapSpace(bVector2 &v) const;
    static void MapRotate2D(bVector2 &v, float degrees);
    void UpdateElementArt(const bVector2 &pos, const bVector2 &dir, FEObject *icon);
    // The next car icon free this update, null once all are placed.
    FEObject *TakeCarIcon();
    void AddCheckpoint(const bVector2 &pos, const bVector2 &dir);
    void InitSectorTriggers(bool worldTriggers);
    void ShowMinimap();
    void HideMinimap();
    void RefreshMapItems() {}
    void AdjustForWidescreen(bool wide) { (void)wide; }
    static void TextureLoaded(void *map);

    FEImage *mTrackBase = nullptr;
    FEObject *mPlayerIcon = nullptr;
    FEObject *mCarIcon = nullptr;
    unsigned int mCarIconTexture = 0; // the template's, put back on an icon a ghost had
    FEObject *mCheckpointIcon = nullptr;
    FEObject *mMasterIconGrp = nullptr;
    FEObject *mIcons[kNumIcons] = {};
    int mNumIconsPlacedThisUpdate = 0;
    FEObject *mCheckpointIcons[kNumCheckpoints] = {};
    int mNumCheckpointIconsPlaced = 0;
    static unsigned int mMinimapTextureHash;
    static unsigned int mLoadedTrackEventHash;
    FEObject *mRaceRouteFinishLine = nullptr;
    bVector2 mRaceRouteFinishLinePos{0.0f, 0.0f};
    bVector2 mRaceRouteFinishLineDir{0.0f, 0.0f};
    bVector2 mMinimapWorldPos{0.0f, 0.0f};
    float mMinimapWorldScale = 1.0f;
    float mMinimapWorldRotation = 0.0f;
    bool mMinimapFlip = false;
    FEVector3 mMinimapTrackPos{};
    FEVector3 mMinimapTrackSize{};
    FEQuaternion mMinimapTrackRot{};
    float mMinimapRotation = 0.0f;
    bVector2 mMinimapPos{0.0f, 0.0f};
    unsigned int mTotalledColour = 0xFFFFFFFFu;
    unsigned int mOtherPlayerColour = 0xFFFFFFFFu;
    unsigned int mOtherClassColour = 0xFFFFFFFFu;
    static bool mMinimapVisibleToggle;
    static bool mShowOtherRacers;
    static bool mShowCheckpoints;
    static bVector2 mCheckpointsPos[kNumCheckpoints];
    static bVector2 mCheckpointsDir[kNumCheckpoints];
    static uint8_t mCheckpointsCount;
    static Timer mTimer;
};
