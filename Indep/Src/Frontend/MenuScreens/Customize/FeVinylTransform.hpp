#pragma once
// The vinyl transform screen: the arrows move, scale, rotate or shear the
// edited layer as seen from the side of the car in view, and a button
// mirrors it. While the player keeps moving it the car is redrawn in the
// fast vinyl mode; after a rest of the hold time once more in full.

#include "AttribSys/AttribSys.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Misc/Timer.hpp"

#include <cstdint>

class FeGarageMain;

enum TRANSFORMSTATE { TRANS_MOVE = 0, TRANS_SCALE = 1, TRANS_ROTATE = 2, TRANS_SKEW = 3, NUM_TRANSFORMS = 4 };
enum INPUT { INPUT_UP = 0, INPUT_DOWN = 1, INPUT_LEFT = 2, INPUT_RIGHT = 3, INPUT_MAX = 4 };

// One step of the table: a transform kind and a signed step, 4 bits each.
struct InputResult {
    int32_t op : 4;
    int32_t step : 4;
};
static_assert(sizeof(InputResult) == 4);

class FeVinylTransform : public MenuScreen, public IAttributeable {
public:
    static inline FeVinylTransform *sInstance = nullptr;
    static const InputResult stateTable[5][NUM_TRANSFORMS][INPUT_MAX];
    static constexpr unsigned kFrontEndTick = 0xC98356BAu;

    explicit FeVinylTransform(ScreenConstructorData *data);
    ~FeVinylTransform() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void OnAttributeChange(const Attrib::Collection *collection, unsigned int key) override;

    void Setup();
    void SetupForLayer(VinylSelectablePart *part, bool decal);
    void SetMirror(bool on);
    void ToggleMirror();
    void UpdateCameraState();
    void HighlightTransform();
    static INPUT InputOf(unsigned message);

    int mCamState = 1;
    TRANSFORMSTATE mTransformState = TRANS_MOVE;
    int mVinylLayer = 0;
    bool mMirrorOn = false;
    VinylSelectablePart *mVinylPart = nullptr;
    FeGarageMain *mGarage = nullptr;
    float mRepeatTime = 3.0f;
    float mRightThresholdAngle = 45.0f;
    float mRearThresholdAngle = 135.0f;
    float mLeftThresholdAngle = 225.0f;
    float mFrontThresholdAngle = 315.0f;
    Timer mHoldTimer;
    bool mRepeating = false;
    uint8_t mMaxTransform = NUM_TRANSFORMS;
    bool mDecal = false;

private:
    void ReadSettings();
};
