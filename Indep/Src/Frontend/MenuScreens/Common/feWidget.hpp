/*
 * Declares the widget family and the scroll bar. The base class holds the object pointers and the
 * shared visibility, title and arrow handling, while subclasses decide which groups they show and
 * how they react to focus and input. An owner assigns the package name and objects before it calls
 * Show, UpdateForSelectedProperty or Draw. The slider builds on the toggle and keeps its value in
 * a cSlider; the input widget takes its text from the keyboard manager.
 */
#pragma once
// Widgets: the controls a menu row shows beside its label (button,
// statistic, marquee text, toggles, slider, text input). A widget draws
// nothing itself: its owner hands it objects of a package, and it shows,
// hides, scripts, texts and moves them. The scroll bar sizes a handle in a
// backing from three counts and dims its arrows at the ends.

#include "Frontend/MenuScreens/Common/Slider.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class FEImage;
class FEObject;
class FEString;

// As a bTNode a widget carries its own list links. Copying is disabled, so it is passed around by
// pointer.
class FEWidget : public bTNode<FEWidget> {
public:
    // Object groups of SetVisible / SetInVisible.
    enum : int {
        // Powers of two, to be combined with |: title and data together are 2 | 4 = 6.
        kTitleBit = 2,
        kDataBit = 4,
        kArrowsBit = 8,
        kSliderBit = 16,
        kBlinkerBit = 32,
    };

    // The object argument is not stored, so m_pTitle, m_pData and the others remain null until the
    // owner assigns them.
    FEWidget(const unsigned &titleHash, FEObject *object, bool enabled, bool hidden, unsigned desc);
    // Virtual because WidgetDatum deletes its widget through an FEWidget pointer.
    virtual ~FEWidget() = default;
    FEWidget(const FEWidget &) = delete;
    FEWidget &operator=(const FEWidget &) = delete;

    virtual void Draw() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Act(const char *package, unsigned message) {
        (void)package;
        (void)message;
    }
    virtual void CheckMouse(const char *package, float x, float y) {
        (void)package;
        (void)x;
        (void)y;
    }
    virtual void SetFocus(const char *package) { (void)package; }
    virtual void UnsetFocus() {}
    virtual void Default() {}
    // Changes the flag alone. The look follows with the next UpdateForSelectedProperty, unless a
    // subclass runs scripts itself.
    virtual void Enable(bool enabled) { bEnabled = enabled; }
    virtual void Disable() { bEnabled = false; }
    virtual void UpdateForSelectedProperty();
    // Reports a change by default; the slider overrides this with the result of its last update.
    virtual bool DidWidgetValueChange() { return true; }

    void SetTitle(const unsigned &hash);
    void SetVisible(const int &mask);
    void SetInVisible(const int &mask);
    void SetSlider(FEImage *base, FEImage *fillbar, FEImage *fillbarEnd, FEObject *percentage,
                   const char *prefix);
    void EnableLeftArrow(const bool &on);
    void EnableRightArrow(const bool &on);
    bool IsEnabled() const { return bEnabled; }
    const char *GetSliderPrefix() const { return m_szSliderPrefix; }

    // 0 means no title, in which case SetTitle prints nothing.
    uint32_t m_nTitleHash = 0;
    bool bSlider = false;
    // A plain pointer, not a copy, so the name must outlive the widget. It also serves to find
    // arrows that were not assigned.
    const char *m_pPackageName = nullptr;
    FEObject *m_pTitle = nullptr;
    FEObject *m_pData = nullptr;
    FEString *m_pDataString = nullptr;
    FEImage *m_pDataBackground = nullptr;
    // These two arrows get the NORMAL, INACTIVE and HIDE scripts. kArrowsBit acts on the
    // m_pWidget... pair further down instead.
    FEObject *m_pLeftArrow = nullptr;
    FEObject *m_pRightArrow = nullptr;
    FEImage *m_pSliderBase = nullptr;
    FEImage *m_pSliderFillbar = nullptr;
    FEImage *m_pSliderFillbarEnd = nullptr;
    FEImage *m_pBlinker = nullptr;
    FEImage *m_pUVSlider = nullptr;
    FEObject *m_pCursor = nullptr;
    FEObject *m_pRightBounds = nullptr;
    FEObject *m_pLeftBounds = nullptr;
    FEString *m_pRightData = nullptr;
    FEString *m_pLeftData = nullptr;
    FEObject *m_pWidgetLeftArrow = nullptr;
    FEObject *m_pWidgetRightArrow = nullptr;
    FEObject *m_pSliderPercentage = nullptr;
    // Up to 31 characters; when empty, the slider is initialised without a prefix.
    char m_szSliderPrefix[32] = {};
    bool bEnabled = true;
    bool bHidden = false;
    uint32_t nDesc = 0;

protected:
    // Runs the preferred script on an object when it has it, else the fallback.
    static void PreferScript(FEObject *obj, unsigned preferred, unsigned fallback);
    void HideArrows();
    void SetVisibility(int mask, bool visible);
};

class FEButtonWidget : public FEWidget {
public:
    using FEWidget::FEWidget;
    void Draw() override;
    void Show() override;
    void Hide() override;
    // Does nothing, so the owner of the button has to react to the press.
    void Act(const char *, unsigned) override {}
    void CheckMouse(const char *package, float x, float y) override;
    void SetFocus(const char *package) override;
    void UnsetFocus() override;
    void UpdateForSelectedProperty() override;
};

class FEStatWidget : public FEWidget {
public:
    using FEWidget::FEWidget;
    void Draw() override;
    void Show() override;
    void Hide() override;
    // A statistic does not react to focus; its look changes through UpdateForSelectedProperty.
    void SetFocus(const char *) override {}
    void UnsetFocus() override {}
    void UpdateForSelectedProperty() override;

    // Language hash of the value text, written by Draw.
    uint32_t m_nDataHash = 0;
};

class FEAnimatedTextWidget : public FEWidget {
public:
    // Includes the terminator, so 511 characters fit.
    static constexpr int kTextSize = 512;
    static constexpr unsigned int kTextGroup = 0x74D409DFu;
    static constexpr unsigned int kScrollRegion = 0x4B9E7C57u;
    static constexpr unsigned int kStringObject = 0xA6D27C83u;

    FEAnimatedTextWidget(float pixelVelocity, float delay);
    void Draw() override;
    void Show() override;
    void Hide() override;
    void SetFocus(const char *) override {}
    void UnsetFocus() override {}
    void UpdateForSelectedProperty() override;

    // Has to be called before Draw has any effect. The text is copied, while the package name is
    // kept as a pointer.
    void SetTextMembers(const char *package, const char *text, const unsigned &titleHash);
    void SetInitialSlotMembers();
    void InitializeStringData(const char *package, const char *text);
    void ClipEdges();
    void Restart();
    // Seconds of the real-time ticker.
    static float Now();

    // Used to measure the printed text; printing and moving go through m_pData.
    FEString *m_pStringObj = nullptr;
    float m_fLeftLimit = 0.0f;
    float m_fRightLimit = 0.0f;
    float m_fOrgWidth = 0.0f;
    float m_fPrevTime = 0.0f;
    // Left edge of the uncut text. It may lie outside the limits and is not changed by clipping.
    float m_fImgLeftPosX = 0.0f;
    // Pixels per second; a positive value moves the text to the left.
    float m_fPixelVel = 0.0f;
    // Seconds before the text reaches the right limit, turned into a distance by multiplying with
    // the velocity.
    float m_fDelay = 0.0f;
    char m_szOrgText[kTextSize] = {};
    // Number of leading characters already dropped at the left limit.
    uint32_t m_nPrevLeftIndex = 0;
    uint32_t m_nOrgStrLen = 0;
    // The piece that fits while the right side is cut; ClipEdges rebuilds it.
    char m_szCurrentString[kTextSize] = {};
    FEObject *m_animatedTextData = nullptr;
    FEObject *m_animatedScrollRegion = nullptr;
    // True while the tail of the text does not fit before the right limit.
    bool m_bRightClipped = false;

private:
    void Print(const char *text);
    float StringWidth() const;
    void MoveTo(float centreX);
};

// Leaves Draw to its subclasses, so it cannot be created by itself.
class FEToggleWidget : public FEWidget {
public:
    FEToggleWidget(const unsigned &titleHash, bool enabled, unsigned desc);
    void Show() override;
    void Hide() override;
    void SetFocus(const char *package) override;
    void UnsetFocus() override;
    void Disable() override { bEnabled = false; }
    void UpdateForSelectedProperty() override;
    using FEWidget::Enable;
    // An overload without argument that subclasses extend with scripts. The using line keeps
    // Enable(bool) from being hidden by it.
    virtual void Enable() { Enable(true); }
    // A hook that the slider calls after its value changed; it does nothing unless overridden.
    virtual void BlinkArrows(unsigned message) { (void)message; }

    void SetScript(unsigned hash);

    uint32_t EnableScript;
    uint32_t DisableScript;
};

class FEToggleImageWidget : public FEToggleWidget {
public:
    using FEToggleWidget::FEToggleWidget;
    void Show() override;
    void Hide() override;
    void SetFocus(const char *package) override;
    void UnsetFocus() override;
    void Disable() override;
    void Enable() override;
    using FEToggleWidget::Enable;

    // May be null. It lies outside the mask groups and is handled by the overrides of this class.
    FEImage *pDataImage = nullptr;
};

class FESliderWidget : public FEToggleWidget {
public:
    FESliderWidget(const unsigned &titleHash, bool enabled, unsigned desc);
    void Draw() override;
    void Show() override;
    void Hide() override;
    void SetFocus(const char *package) override;
    void UnsetFocus() override;
    void Disable() override { bEnabled = false; }
    void UpdateForSelectedProperty() override;
    bool DidWidgetValueChange() override { return mDidWidgetValueChange; }
    using FEToggleWidget::Enable;
    void Enable() override { Enable(true); }

    // Takes a pad message, moves the value and brings sounds, arrows and mDidWidgetValueChange
    // into line.
    void UpdateSlider(unsigned message);
    void ToggleSlider(bool visible) { Slider.ToggleVisible(visible); }
    void SetValue(float v) { Slider.SetValue(v); }
    // The start value comes last, after the step.
    void SetSliderValues(float min, float max, float step, float value) {
        Slider.InitValues(min, max, step, value);
    }
    cSlider &GetSlider() { return Slider; }

    static constexpr unsigned int kPercentFormat = 0x5C9D9C7Au;

    // Result of the latest UpdateSlider. SetValue does not touch it.
    bool mDidWidgetValueChange = false;
    cSlider Slider;
};

class FEInputWidget : public FEWidget {
public:
    static constexpr int kInputSize = 320;
    static constexpr unsigned int kBeginTextEntry = 0x81017864u;

    using FEWidget::FEWidget;
    void Show() override;
    void Hide() override;
    void Act(const char *package, unsigned message) override;
    void CheckMouse(const char *, float, float) override {}
    void SetFocus(const char *package) override;
    void UnsetFocus() override;
    void Disable() override;
    void UpdateForSelectedProperty() override;
    using FEWidget::Enable;
    // Also runs UNHIGHLIGHT on title and data, while Enable(bool) sets just the flag.
    virtual void Enable();

    void SetEditingState(const bool &editing);
    void SetInputText(const char *text);
    bool IsEditing() const { return m_bEditing; }

    char InputText[kInputSize] = {};
    uint32_t MaxInputLength = 0;
    eKEYBOARD_MODE EditMode = MODE_ALL_KEYS;
    // Change it through SetEditingState, which also updates the text's script and the blinker.
    bool m_bEditing = false;
};

class FEScrollBar {
public:
    // The name is the common start of the part names, such as name + "_Handle".
    FEScrollBar(const char *package, const char *name, bool vertical, bool resizeHandle, bool arrowsOnly);

    // first and current count from 1; current may be -1 to use first.
    void Update(int visible, int total, int first, int current);
    void SetGroupVisible(bool visible);
    void SetPosResized(int visible, int total, int first);
    void SetArrow1Dim(bool dim);
    void SetArrow2Dim(bool dim);
    void SetVisible(FEObject *obj);
    void SetInvisible(FEObject *obj);
    // Tells what SetGroupVisible was last asked for, without looking at the objects.
    bool IsVisible() const { return bVisible; }

    bool bVertical;
    bool bResizeHandle;
    // While true, updates leave the handle where it is.
    bool bHandleGrabbed = false;
    bool bArrowsOnly;
    bool bVisible = false;
    bVector2 vGrabbedPos;
    // The handle position that the counts call for, computed along the bar's own axis even while
    // the handle is grabbed.
    bVector2 vCurPos;
    bVector2 vOrigHandlePos;
    bVector2 vBackingPos;
    bVector2 vBackingSize;
    bVector2 vHandleMinSize;
    // Distance the handle moves when first changes by one.
    float fSegSize = 0.0f;
    FEObject *pBacking = nullptr;
    FEObject *pSecondBacking = nullptr;
    FEObject *pHandle = nullptr;
    FEObject *pFirstArrow = nullptr;
    FEObject *pSecondArrow = nullptr;
    FEObject *pFirstBackingEnd = nullptr;
    FEObject *pSecondBackingEnd = nullptr;
};
