#pragma once
// The hub map's info panel: the selected hub's preview window (headline,
// reward or record, a picture panel by the hub's kind) and its details
// (up to eight events, the highlighted one's icon, track picture, length
// and laps or heats). The map screen owns it, feeds it the selected hub
// and places it every tick for the map's zoom and pan.

#include "Misc/Timer.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>
#include <unordered_map>

class FEImage;
class FEMapHub;
class FEObject;

class FEMapHubPopupWindow {
public:
    static inline FEMapHubPopupWindow *sInstance = nullptr;
    static constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
    static constexpr int kEventSlots = 8;
    static constexpr int kEventsPerRow = 4;
    static constexpr int kBarCells = 13;
    static constexpr int kEliteBarCells = 10;
    static constexpr float kMilesPerKilometre = 0.621504f;
    enum eMode : uint8_t { MODE_NONE = 0, MODE_PREVIEW = 1, MODE_DETAILS = 2 };
    enum eDirection : uint8_t { MOVE_LEFT = 1, MOVE_RIGHT = 2, MOVE_UP = 3, MOVE_DOWN = 4 };

    FEMapHubPopupWindow(const char *packageName, float windowDelay);
    ~FEMapHubPopupWindow();
    FEMapHubPopupWindow(const FEMapHubPopupWindow &) = delete;
    FEMapHubPopupWindow &operator=(const FEMapHubPopupWindow &) = delete;

    void NewHubSelected(const FEMapHub *hub);
    void SetDisplayMode(uint8_t mode);
    void MoveHighlight(uint8_t direction);
    void Update(const bVector2 &zoom, const bVector2 &pan) { SetPosition(zoom, pan); }
    void SetPosition(const bVector2 &zoom, const bVector2 &pan);
    void DisplayInfo();
    void SetPopupHighlights(uint8_t previousIndex, bool keepPreviousIcon);
    void LoadPreviewWindow(bool apply);
    void SetupShowDownBar(const char *cellNameFormat, uint8_t filled, uint8_t active);
    void LoadTexturePreview(unsigned int hash);
    void ShowTexturePreview(unsigned int hash);
    static void TextureLoadedCallback(void *param);

    // Whole tenths of a kilometre, cut towards zero, then in the unit of
    // the speedometer setting (miles unless it is 1).
    static float DisplayLength(float meters, bool kilometres);

    uint8_t GetMode() const { return mWindowMode; }
    uint8_t GetEventIndex() const { return mCurrEventIndex; }
    const FEMapHub *GetHub() const { return mCurrentHub; }
    uint32_t GetLoadingPreview() const { return mLoadingPreview; }
    uint32_t GetLoadedPreview() const { return mLoadedPreview; }
    uint32_t GetDesiredPreview() const { return mDesiredLoadingPreview; }

    const char *mPkgName;
    FEObject *mPopupWindow = nullptr;
    FEObject *mPositionGroup = nullptr;
    FEObject *mRaceDayInfo = nullptr;
    FEObject *mEventDetails = nullptr;
    FEObject *mInfoPanelArrow = nullptr;
    const FEMapHub *mCurrentHub = nullptr;
    Timer mTimer;
    float mWindowDelayTime = 0.0f;
    uint8_t mWindowMode = MODE_NONE;
    uint8_t mCurrEventIndex = 0;
    bool mEnterRaceDaySelected = false;
    uint32_t mLoadingPreview = kNoTexture;
    uint32_t mLoadedPreview = kNoTexture;
    uint32_t mDesiredLoadingPreview = kNoTexture;
    int mIsWidescreen = 0;
    bool mIsSoundTemplatePushed = false;

private:
    // The package's objects by name hash, null for those it lacks.
    mutable std::unordered_map<unsigned int, FEObject *> mObjects;
    FEObject *Find(unsigned int hash) const;
    FEImage *FindImage(unsigned int hash) const;
    void Run(unsigned int object, unsigned int script) const;
    void Run(FEObject *obj, unsigned int script) const;
    // "FORMAT" filled with n, run the script on it.
    void RunNumbered(const char *format, int n, unsigned int script) const;
    void ShowTextPair(unsigned int headerObject, unsigned int subHeaderObject, const char *header,
                      const char *subHeader) const;
    void ShowText(unsigned int object, const char *text) const;
    void ShowLocalised(unsigned int object, unsigned int textHash) const;
    void ShowTierBars();
    void ShowRewardLines();
    void ShowRecord();
    void UnloadPreview();
    void PopSoundTemplate();
};
