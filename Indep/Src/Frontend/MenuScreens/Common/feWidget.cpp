/*
 * Implements the widgets by setting scripts, visibility, text and positions on objects that the
 * owner has assigned. Show and Hide pass bit masks to SetVisibility, which touches just the
 * objects whose state differs. UpdateForSelectedProperty picks scripts from bEnabled, and Draw
 * rewrites the texts from their hashes. The marquee also moves in Draw, by the time passed since
 * its last step, so it has to be drawn regularly. The scroll bar stands apart: it looks up its own
 * parts by name and places its handle from the counts given to Update.
 */
#include "Frontend/MenuScreens/Common/feWidget.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/Timer.hpp"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// FEInputWidget::Act treats this message like BUTTON_PRESSED.
constexpr unsigned kEnterComplete = 0x5B481ED5u;
// A marquee frame that steps further than this restarts it.
constexpr float kMaxMarqueeStep = 5.0f;

unsigned H(const char *name) {
    return FEHashUpper(name);
}

// Bit 0 of Flags means hidden: Flags 0 is visible, Flags 1 is not. The object must not be null.
bool IsVisible(const FEObject *obj) {
    return (obj->Flags & 1u) == 0;
}

// Accepts null, so callers can pass objects that a row may lack.
void Script(FEObject *obj, const char *name) {
    if (obj)
        FE::Object::SetScript(obj, H(name), true);
}

// Without a cFEng instance the message is dropped.
void QueueGame(unsigned msg, const char *package) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueueGameMessage(msg, package, 0xFF);
}

// Without a title object the package keeps its current button.
void MakeCurrent(const char *package, FEObject *title) {
    if (title)
        FE::Button::SetCurrentButton(package, title, true);
}

} // namespace

// ---- base ----

FEWidget::FEWidget(const unsigned &titleHash, FEObject *object, bool enabled, bool hidden, unsigned desc)
    : m_nTitleHash(titleHash), bEnabled(enabled), bHidden(hidden), nDesc(desc) {
    (void)object;
}

void FEWidget::PreferScript(FEObject *obj, unsigned preferred, unsigned fallback) {
    if (!obj)
        return;
    FE::Object::SetScript(obj, obj->FindScript(preferred) ? preferred : fallback, true);
}

void FEWidget::HideArrows() {
    Script(m_pLeftArrow, "HIDE");
    Script(m_pRightArrow, "HIDE");
}

void FEWidget::UpdateForSelectedProperty() {
    // An enabled title runs HIGHLIGHT, or INIT if it lacks that script. A disabled one runs
    // UNHIGHLIGHT, or GREY if it lacks that.
    const unsigned preferred = H(bEnabled ? "HIGHLIGHT" : "UNHIGHLIGHT");
    const unsigned fallback = H(bEnabled ? "INIT" : "GREY");
    PreferScript(m_pTitle, preferred, fallback);
    // For an enabled widget both choices are INIT, so the title alone is highlighted. A disabled
    // widget's data follows the same choice as its title.
    PreferScript(m_pData, bEnabled ? H("INIT") : preferred, fallback);
    // A row may have a percentage object although its widget is no slider; it is hidden here so
    // that no number shows beside such a widget.
    if (!bSlider && m_pSliderPercentage && IsVisible(m_pSliderPercentage))
        FE::Object::SetInvisible(m_pSliderPercentage);
}

// Hash 0 means "keep the stored title and print it again", which is how the Draw methods use it. A
// non-zero hash is stored even when there is no title object yet.
void FEWidget::SetTitle(const unsigned &hash) {
    if (hash != 0)
        m_nTitleHash = hash;
    if (!m_pTitle || m_nTitleHash == 0)
        return;
    const char *text = Localize::GetLocalizedString(m_nTitleHash);
    // The localised text is a format of its own: placeholders without
    // arguments print nothing.
    char title[FE::String::kPrintfBufferSize];
    FE::String::LocSNPrintf(title, sizeof title, text ? text : "");
    // The finished text goes in as an argument, so that format marks left in it are not read a
    // second time.
    FE::String::Printf(m_pTitle, "{0:s}", title);
}

void FEWidget::SetVisibility(int mask, bool visible) {
    // Returns true just when the object exists and its state really changed. The blinker below
    // depends on that result.
    auto touch = [visible](FEObject *obj) {
        if (!obj || IsVisible(obj) == visible)
            return false;
        FE::Object::SetVisibility(obj, visible);
        return true;
    };
    if (mask & kTitleBit)
        touch(m_pTitle);
    if (mask & kDataBit) {
        touch(m_pData);
        touch(m_pDataBackground);
    }
    if (mask & kSliderBit) {
        touch(m_pSliderBase);
        touch(m_pSliderFillbar);
        touch(m_pSliderFillbarEnd);
        touch(m_pSliderPercentage);
    }
    if (mask & kBlinkerBit) {
        // BLINK starts on the change from hidden to visible, so repeated Show calls do not restart
        // the animation.
        if (touch(m_pBlinker) && visible)
            m_pBlinker->SetScript(H("BLINK"), false);
    }
    // These are the m_pWidget... arrows. m_pLeftArrow and m_pRightArrow are not affected by the
    // mask; they are driven through scripts in HideArrows and the Enable...Arrow methods.
    if (mask & kArrowsBit) {
        touch(m_pWidgetLeftArrow);
        touch(m_pWidgetRightArrow);
    }
}

void FEWidget::SetVisible(const int &mask) {
    SetVisibility(mask, true);
}

void FEWidget::SetInVisible(const int &mask) {
    SetVisibility(mask, false);
}

// The four pointers are replaced even by null, but a null prefix keeps the earlier one. A prefix
// longer than 31 characters is cut.
void FEWidget::SetSlider(FEImage *base, FEImage *fillbar, FEImage *fillbarEnd, FEObject *percentage,
                         const char *prefix) {
    m_pSliderBase = base;
    m_pSliderFillbar = fillbar;
    m_pSliderFillbarEnd = fillbarEnd;
    m_pSliderPercentage = percentage;
    if (prefix)
        std::snprintf(m_szSliderPrefix, sizeof m_szSliderPrefix, "%s", prefix);
}

// Uses the attached arrow if there is one, else looks for LEFT_ARROW in the package. With neither
// arrow nor package name it does nothing.
void FEWidget::EnableLeftArrow(const bool &on) {
    const unsigned script = H(on ? "NORMAL" : "INACTIVE");
    if (m_pLeftArrow)
        m_pLeftArrow->SetScript(script, false);
    else if (m_pPackageName)
        FE::Object::SetScript(m_pPackageName, H("LEFT_ARROW"), script, true);
}

void FEWidget::EnableRightArrow(const bool &on) {
    const unsigned script = H(on ? "NORMAL" : "INACTIVE");
    if (m_pRightArrow)
        m_pRightArrow->SetScript(script, false);
    else if (m_pPackageName)
        FE::Object::SetScript(m_pPackageName, H("RIGHT_ARROW"), script, true);
}

// ---- button ----

void FEButtonWidget::Draw() {
    // A button's caption goes into the data object, using the title hash, since Show hides the
    // title object.
    if (m_pData)
        FE::String::SetLanguageHash(m_pData, m_nTitleHash);
}

void FEButtonWidget::Show() {
    SetVisible(kDataBit);
    SetInVisible(kTitleBit | kArrowsBit | kSliderBit | kBlinkerBit);
}

void FEButtonWidget::Hide() {
    SetInVisible(kDataBit);
}

// A hit is not handled here but queued as BUTTON_PRESSED, so it arrives as a game message like
// other input.
void FEButtonWidget::CheckMouse(const char *package, float x, float y) {
    if (m_pData && FE::Object::TestForIntersection(x, y, m_pData))
        QueueGame(BUTTON_PRESSED, package);
}

void FEButtonWidget::SetFocus(const char *package) {
    if (!m_pTitle)
        return;
    MakeCurrent(package, m_pTitle);
    Script(m_pTitle, "HIGHLIGHT");
}

void FEButtonWidget::UnsetFocus() {
    Script(m_pTitle, "UNHIGHLIGHT");
}

// Replaces the base version and scripts m_pDataString alone. When disabled the order is GREY
// first, then UNHIGHLIGHT, the reverse of the base.
void FEButtonWidget::UpdateForSelectedProperty() {
    if (bEnabled)
        PreferScript(m_pDataString, H("HIGHLIGHT"), H("INIT"));
    else
        PreferScript(m_pDataString, H("GREY"), H("UNHIGHLIGHT"));
    if (m_pSliderPercentage && IsVisible(m_pSliderPercentage))
        FE::Object::SetInvisible(m_pSliderPercentage);
    HideArrows();
}

// ---- statistic ----

void FEStatWidget::Draw() {
    if (m_pTitle)
        SetTitle(0);
    // The value text is found by package and name hash rather than through the object pointer, so
    // m_pPackageName has to belong to the package that holds m_pData.
    if (m_pData)
        FE::String::SetLanguageHash(m_pPackageName, m_pData->NameHash, m_nDataHash);
}

void FEStatWidget::Show() {
    SetVisible(kTitleBit | kDataBit);
    SetInVisible(kArrowsBit | kSliderBit | kBlinkerBit);
}

void FEStatWidget::Hide() {
    SetInVisible(kTitleBit | kDataBit);
}

void FEStatWidget::UpdateForSelectedProperty() {
    FEWidget::UpdateForSelectedProperty();
    // Runs after the base update; a statistic has nothing to step through, so its arrows go.
    HideArrows();
}

// ---- marquee ----

FEAnimatedTextWidget::FEAnimatedTextWidget(float pixelVelocity, float delay)
    : FEWidget(0u, nullptr, true, false, 0), m_fPixelVel(pixelVelocity), m_fDelay(delay) {}

float FEAnimatedTextWidget::Now() {
    // 4000 ticks make one second: 8000 * 0.00025 = 2.0.
    return static_cast<float>(RealTimer.GetPackedTime()) * 0.00025f;
}

void FEAnimatedTextWidget::Show() {
    SetVisible(kTitleBit | kDataBit);
    SetInVisible(kSliderBit | kBlinkerBit);
}

void FEAnimatedTextWidget::Hide() {
    SetInVisible(kTitleBit | kDataBit);
}

void FEAnimatedTextWidget::UpdateForSelectedProperty() {
    FEWidget::UpdateForSelectedProperty();
    HideArrows();
}

void FEAnimatedTextWidget::Print(const char *text) {
    if (m_pData)
        FE::String::Printf(m_pData, "{0:s}", text);
}

// The text is printed to m_pData but measured on m_pStringObj, so call this after Print to get the
// width of the new text.
float FEAnimatedTextWidget::StringWidth() const {
    float w = 0, h = 0;
    FE::Object::GetSize(m_pStringObj, w, h);
    return w;
}

// Changes the horizontal centre alone; the present centre is read first to keep its y.
void FEAnimatedTextWidget::MoveTo(float centreX) {
    float x = 0, y = 0;
    FE::Object::GetCenter(m_pData, x, y);
    FE::Object::SetCenter(m_pData, centreX, y);
}

// The order matters. The objects are found first, SetInitialSlotMembers then sets m_pData and the
// limits, and InitializeStringData needs both to print and place the text. The widget ends up
// hidden until Show or the marquee makes it visible.
void FEAnimatedTextWidget::SetTextMembers(const char *package, const char *text, const unsigned &titleHash) {
    m_pPackageName = package;
    m_animatedTextData = FE::Object::FindObject(package, kTextGroup);
    m_animatedScrollRegion = FE::Object::FindObject(package, kScrollRegion);
    m_pStringObj = FE::String::FindString(package, kStringObject);
    m_nTitleHash = titleHash;
    SetInitialSlotMembers();
    InitializeStringData(package, text);
    Hide();
}

void FEAnimatedTextWidget::SetInitialSlotMembers() {
    if (m_nTitleHash)
        SetTitle(m_nTitleHash);
    if (!m_pPackageName)
        return;
    m_pData = m_animatedTextData;
    float top = 0, bottom = 0;
    // The scroll region's left and right edges become the limits between which text may appear;
    // its vertical edges are read but not kept.
    FE::Object::GetTopLeft(m_animatedScrollRegion, m_fLeftLimit, top);
    FE::Object::GetBottomRight(m_animatedScrollRegion, m_fRightLimit, bottom);
}

void FEAnimatedTextWidget::InitializeStringData(const char *package, const char *text) {
    (void)package;
    if (!text)
        text = "";
    Print(text);
    std::snprintf(m_szOrgText, sizeof m_szOrgText, "%s", text);
    // The length comes from the stored copy, which holds at most 511 characters, so indices based
    // on it stay inside that buffer.
    m_nOrgStrLen = static_cast<uint32_t>(std::strlen(m_szOrgText));
    m_fOrgWidth = StringWidth();
    // Starts the marquee as far beyond the right limit as it travels during the delay. With a
    // limit of 400, 50 pixels per second and a delay of 2 seconds it starts at 500 and reaches the
    // limit after 2 seconds.
    m_fImgLeftPosX = m_fRightLimit + m_fPixelVel * m_fDelay;
    MoveTo(m_fImgLeftPosX);
    // Start of the time measurement; the first step covers the time from here to the first
    // ClipEdges.
    m_fPrevTime = Now();
}

void FEAnimatedTextWidget::Draw() {
    // The package name is null until SetTextMembers has run, so an early Draw does nothing.
    if (!m_pPackageName)
        return;
    if (m_pTitle)
        SetTitle(0);
    if (m_pData)
        ClipEdges();
}

// Undoes the clipping, prints the full text again and returns to the delayed start. The text stays
// hidden until ClipEdges finds it inside the region.
void FEAnimatedTextWidget::Restart() {
    m_nPrevLeftIndex = 0;
    if (m_pData && IsVisible(m_pData))
        FE::Object::SetInvisible(m_pData);
    Print(m_szOrgText);
    m_fImgLeftPosX = m_fRightLimit + m_fPixelVel * m_fDelay;
    MoveTo(m_fImgLeftPosX);
    m_bRightClipped = false;
}

// Advances the marquee by one frame. The position decides the case: still right of the region,
// wholly inside, wholly past the left limit, or crossing an edge. m_fImgLeftPosX and m_fOrgWidth
// describe the uncut text throughout, whatever part of it is printed.
void FEAnimatedTextWidget::ClipEdges() {
    const float now = Now();
    const float step = (now - m_fPrevTime) * m_fPixelVel;
    // Stored before the restart check, so that one long pause causes one restart and the next
    // frame is measured from now.
    m_fPrevTime = now;
    // At 60 pixels per second, a frame of 1/30 second steps 2 pixels and goes on; one of 0.1
    // second steps 6 and restarts the marquee.
    if (step > kMaxMarqueeStep) {
        Restart();
        return;
    }
    const float left = m_fImgLeftPosX - step;
    m_fImgLeftPosX = left;
    const float right = left + m_fOrgWidth;
    float cx = 0, cy = 0;
    FE::Object::GetCenter(m_pData, cx, cy);
    float centreX = cx - step;

    // Not yet in the region: the text stays hidden but keeps moving, which is how the delay runs
    // out.
    if (left >= m_fRightLimit) {
        m_nPrevLeftIndex = 0;
        if (IsVisible(m_pData))
            FE::Object::SetInvisible(m_pData);
        MoveTo(centreX);
        return;
    }
    // The uncut text fits. With limits 100 and 400, a width of 120 and left at 200, right is 320
    // and the full text is printed. Text wider than the region never gets here.
    if (left >= m_fLeftLimit && right <= m_fRightLimit) {
        m_nPrevLeftIndex = 0;
        Print(m_szOrgText);
        if (!IsVisible(m_pData))
            FE::Object::SetVisible(m_pData);
        MoveTo(centreX);
        m_bRightClipped = false;
        return;
    }
    // The last character has passed the left limit, so the loop begins again.
    if (right <= m_fLeftLimit) {
        Restart();
        return;
    }

    // Crossing an edge: build the text that fits, one character at a time.
    const bool rightClip = m_bRightClipped || right > m_fRightLimit;
    // Starts at m_nPrevLeftIndex, so that characters already dropped on the left do not come back.
    // Each trial text is printed and then measured, still at the previous frame's position, as
    // MoveTo comes at the end.
    if (rightClip && m_nPrevLeftIndex < m_nOrgStrLen) {
        m_szCurrentString[0] = 0;
        size_t n = 0;
        for (uint32_t i = m_nPrevLeftIndex; i < m_nOrgStrLen && n + 1 < sizeof m_szCurrentString; ++i) {
            m_szCurrentString[n++] = m_szOrgText[i];
            m_szCurrentString[n] = 0;
            Print(m_szCurrentString);
            float rx = 0, ry = 0;
            FE::Object::GetBottomRight(m_pData, rx, ry);
            // The character just added sticks out: take it off, print the shorter text and
            // remember that the tail is missing.
            if (rx > m_fRightLimit) {
                m_szCurrentString[--n] = 0;
                Print(m_szCurrentString);
                m_bRightClipped = true;
                break;
            }
            // The last character fitted too, so nothing is cut on the right any more. An overshoot
            // on that character has already left the loop above.
            if (i + 1 == m_nOrgStrLen)
                m_bRightClipped = false;
        }
    }
    // Drops at most one leading character per frame, once both the uncut left edge and centreX lie
    // left of the limit.
    if (left < m_fLeftLimit && m_fLeftLimit < right && centreX < m_fLeftLimit) {
        const float before = StringWidth();
        // While the right side is cut, the shown piece loses its first character; otherwise the
        // rest comes from the original text. With index 3 that rest starts at 4. Past the end both
        // choices give an empty string rather than a pointer beyond the terminator.
        const char *rest =
            m_bRightClipped
                ? m_szCurrentString + (m_szCurrentString[0] ? 1 : 0)
                : m_szOrgText + (m_nPrevLeftIndex < m_nOrgStrLen ? m_nPrevLeftIndex + 1 : m_nOrgStrLen);
        Print(rest);
        const float after = StringWidth();
        // Must follow the choice of rest, which still reads the old index.
        if (m_nPrevLeftIndex < m_nOrgStrLen)
            ++m_nPrevLeftIndex;
        // The lost width is added to the position: 120 before and 112 after moves centreX 8 to the
        // right.
        centreX += before - after;
    }
    MoveTo(centreX);
    if (!IsVisible(m_pData))
        FE::Object::SetVisible(m_pData);
}

// ---- toggle ----

FEToggleWidget::FEToggleWidget(const unsigned &titleHash, bool enabled, unsigned desc)
    : FEWidget(titleHash, nullptr, enabled, false, desc), EnableScript(H("UNHIGHLIGHT")),
      DisableScript(H("DISABLE")) {}

// Runs one script on title, data and both arrows, skipping those that are null.
void FEToggleWidget::SetScript(unsigned hash) {
    for (FEObject *obj : {m_pTitle, m_pData, m_pLeftArrow, m_pRightArrow})
        if (obj)
            FE::Object::SetScript(obj, hash, true);
}

void FEToggleWidget::Show() {
    SetVisible(kTitleBit | kDataBit | kArrowsBit);
    SetInVisible(kSliderBit | kBlinkerBit);
    if (m_pTitle)
        SetTitle(0);
}

void FEToggleWidget::Hide() {
    SetInVisible(kTitleBit | kDataBit | kArrowsBit);
}

void FEToggleWidget::SetFocus(const char *package) {
    MakeCurrent(package, m_pTitle);
    SetScript(H("HIGHLIGHT"));
}

void FEToggleWidget::UnsetFocus() {
    SetScript(H("UNHIGHLIGHT"));
}

void FEToggleWidget::UpdateForSelectedProperty() {
    FEWidget::UpdateForSelectedProperty();
    // The arrows follow bEnabled alone here; the slider replaces this with a test of its end
    // values.
    EnableLeftArrow(bEnabled);
    EnableRightArrow(bEnabled);
}

// ---- toggle with an image ----

void FEToggleImageWidget::Show() {
    // pDataImage belongs to none of the mask groups, so these overrides have to show, hide and
    // script it themselves after the base call.
    FEToggleWidget::Show();
    if (pDataImage)
        FE::Object::SetVisible(pDataImage);
}

void FEToggleImageWidget::Hide() {
    FEToggleWidget::Hide();
    if (pDataImage)
        FE::Object::SetInvisible(pDataImage);
}

void FEToggleImageWidget::SetFocus(const char *package) {
    FEToggleWidget::SetFocus(package);
    Script(pDataImage, "HIGHLIGHT");
}

void FEToggleImageWidget::UnsetFocus() {
    FEToggleWidget::UnsetFocus();
    Script(pDataImage, "UNHIGHLIGHT");
}

void FEToggleImageWidget::Disable() {
    FEToggleWidget::Disable();
    Script(pDataImage, "DISABLE");
}

void FEToggleImageWidget::Enable() {
    FEToggleWidget::Enable();
    Script(pDataImage, "UNHIGHLIGHT");
}

// ---- slider ----

FESliderWidget::FESliderWidget(const unsigned &titleHash, bool enabled, unsigned desc)
    : FEToggleWidget(titleHash, enabled, desc) {
    // Keeps the base update from hiding the percentage object.
    bSlider = true;
    // Default range 0 to 1 in steps of 0.1, starting at 0, until the owner calls SetSliderValues.
    SetSliderValues(0.0f, 1.0f, 0.1f, 0.0f);
}

void FESliderWidget::Show() {
    // The slider looks up its objects first, since Draw below relies on them. An empty prefix is
    // passed as null.
    Slider.InitObjects(m_pPackageName, m_szSliderPrefix[0] ? m_szSliderPrefix : nullptr);
    SetVisible(kTitleBit | kArrowsBit | kSliderBit);
    SetInVisible(kDataBit | kBlinkerBit);
    // Runs after SetVisible so that the arrows get the state that fits the current value.
    UpdateForSelectedProperty();
    Draw();
}

void FESliderWidget::Hide() {
    SetInVisible(kTitleBit | kArrowsBit | kSliderBit);
    // The mask covers the widget's own pointers; the cSlider is switched off separately.
    Slider.ToggleVisible(false);
}

void FESliderWidget::Draw() {
    Slider.Draw();
    if (m_pTitle)
        SetTitle(0);
    if (m_pSliderPercentage) {
        if (!IsVisible(m_pSliderPercentage))
            FE::Object::SetVisible(m_pSliderPercentage);
        // The localised text supplies the number format. If it is missing, the percentage is
        // printed as an empty text.
        const char *format = Localize::GetLocalizedString(kPercentFormat);
        char text[64];
        FE::String::LocSNPrintf(text, sizeof text, format ? format : "", Slider.GetPercentage());
        FE::String::Printf(m_pSliderPercentage, "{0:s}", text);
    }
}

void FESliderWidget::SetFocus(const char *package) {
    if (m_pTitle) {
        MakeCurrent(package, m_pTitle);
        Script(m_pTitle, "HIGHLIGHT");
    }
    // Outside the title check, so that a slider without a title is still highlighted.
    Slider.Highlight();
}

void FESliderWidget::UnsetFocus() {
    Script(m_pTitle, "UNHIGHLIGHT");
    Slider.UnHighlight();
}

void FESliderWidget::UpdateForSelectedProperty() {
    FEWidget::UpdateForSelectedProperty();
    // The arrow towards an end already reached is inactive. With a range of 0 to 1 and value 0,
    // left is INACTIVE and right NORMAL. The comparison is exact, so the value must equal the
    // limit itself.
    if (bEnabled) {
        EnableLeftArrow(Slider.GetValue() != Slider.GetMin());
        EnableRightArrow(Slider.GetValue() != Slider.GetMax());
    } else {
        EnableLeftArrow(false);
        EnableRightArrow(false);
    }
}

void FESliderWidget::UpdateSlider(unsigned message) {
    // Tested before Update, while the value still sits at the limit: moving away from an end makes
    // the arrow back to it usable again.
    if (Slider.GetValue() == Slider.GetMin() && message == PAD_RIGHT)
        EnableLeftArrow(true);
    if (Slider.GetValue() == Slider.GetMax() && message == PAD_LEFT)
        EnableRightArrow(true);
    // A true result counts as a changed value: it selects the sound, blinks the arrows and is
    // reported by DidWidgetValueChange. Messages other than left and right play no sound.
    if (Slider.Update(message)) {
        if (message == PAD_LEFT)
            FESound::PlayId(7);
        else if (message == PAD_RIGHT)
            FESound::PlayId(8);
        mDidWidgetValueChange = true;
        BlinkArrows(message);
    } else {
        if (message == PAD_LEFT)
            FESound::PlayId(22);
        else if (message == PAD_RIGHT)
            FESound::PlayId(23);
        mDidWidgetValueChange = false;
    }
    // Tested after Update, on the new value. This also takes back an arrow enabled above if the
    // value did not leave its limit.
    if (Slider.GetValue() == Slider.GetMin())
        EnableLeftArrow(false);
    if (Slider.GetValue() == Slider.GetMax())
        EnableRightArrow(false);
}

// ---- text input ----

void FEInputWidget::Enable() {
    // Calls the bool overload of the base, not itself.
    Enable(true);
    Script(m_pTitle, "UNHIGHLIGHT");
    Script(m_pData, "UNHIGHLIGHT");
}

void FEInputWidget::Disable() {
    bEnabled = false;
    Script(m_pTitle, "DISABLE");
    Script(m_pData, "DISABLE");
}

void FEInputWidget::SetFocus(const char *package) {
    if (m_pTitle) {
        MakeCurrent(package, m_pTitle);
        Script(m_pTitle, "HIGHLIGHT");
    }
    Script(m_pData, "HIGHLIGHT");
}

void FEInputWidget::UnsetFocus() {
    Script(m_pTitle, "UNHIGHLIGHT");
    Script(m_pData, "UNHIGHLIGHT");
}

void FEInputWidget::UpdateForSelectedProperty() {
    FEWidget::UpdateForSelectedProperty();
    HideArrows();
}

void FEInputWidget::Show() {
    // The blinker is shown just while text is being edited.
    if (m_bEditing) {
        SetVisible(kTitleBit | kDataBit | kBlinkerBit);
        SetInVisible(kSliderBit);
    } else {
        SetVisible(kTitleBit | kDataBit);
        SetInVisible(kSliderBit | kBlinkerBit);
    }
}

void FEInputWidget::Hide() {
    SetInVisible(kTitleBit | kDataBit | kBlinkerBit);
}

void FEInputWidget::SetEditingState(const bool &editing) {
    // Set before Show, which reads it to decide on the blinker.
    m_bEditing = editing;
    Script(m_pDataString, editing ? "HIGHLIGHT" : "INIT");
    Show();
}

// Null empties the buffer.
void FEInputWidget::SetInputText(const char *text) {
    // At most 318 characters and the terminator.
    std::snprintf(InputText, kInputSize - 1, "%s", text ? text : "");
}

// Editing does not begin here. The widget queues kBeginTextEntry for the package, and whoever
// handles that message opens the entry.
void FEInputWidget::Act(const char *package, unsigned message) {
    switch (message) {
    case BUTTON_PRESSED:
    case kEnterComplete:
        QueueGame(kBeginTextEntry, package);
        break;
    case PAD_UP:
    case PAD_DOWN:
        // Unlike a press, up and down are ignored while editing is under way.
        if (!m_bEditing)
            QueueGame(kBeginTextEntry, package);
        break;
    case FEKeyboardInput::kAcceptedMessage:
        // The keyboard's text is copied once it is accepted; until then InputText keeps its old
        // content.
        SetInputText(gKeyboardManager.GetString());
        break;
    default:
        break;
    }
}

// ---- scroll bar ----

FEScrollBar::FEScrollBar(const char *package, const char *name, bool vertical, bool resizeHandle,
                         bool arrowsOnly)
    : bVertical(vertical), bResizeHandle(resizeHandle), bArrowsOnly(arrowsOnly), vGrabbedPos(0, 0),
      vCurPos(0, 0), vOrigHandlePos(0, 0), vBackingPos(0, 0), vBackingSize(0, 0), vHandleMinSize(0, 0) {
    // Without a name the parts stay null and the sizes stay 0.
    if (!name)
        return;
    auto find = [package, name](const char *suffix) {
        // Holds 31 characters. The longest suffix has 14, so a name may have up to 17 before the
        // lookup would use a cut name.
        char full[32];
        std::snprintf(full, sizeof full, "%s%s", name, suffix);
        return FE::Object::FindObject(package, FEHashUpper(full));
    };
    pBacking = find("_Backing");
    pSecondBacking = find("_Backing_2");
    pHandle = find("_Handle");
    pFirstArrow = find("_Arrow_1");
    pSecondArrow = find("_Arrow_2");
    pFirstBackingEnd = find("_Backing_End_1");
    pSecondBackingEnd = find("_Backing_End_2");
    // The backing is measured once, here; SetPosResized works from these stored figures.
    FE::Object::GetTopLeft(pBacking, vBackingPos.x, vBackingPos.y);
    FE::Object::GetSize(pBacking, vBackingSize.x, vBackingSize.y);
    if (bResizeHandle) {
        const float side = bVertical ? vBackingSize.x : vBackingSize.y;
        vHandleMinSize = bVector2(side, side);
    } else {
        FE::Object::GetSize(pHandle, vHandleMinSize.x, vHandleMinSize.y);
    }
}

// The bar shows when there are more entries than fit. Positions count from 1, and a current of -1
// means that first is used for the arrows. With 5 visible of 20, position 1 dims the first arrow
// and position 20 the second.
void FEScrollBar::Update(int visible, int total, int first, int current) {
    if (visible < total && total != 0) {
        SetGroupVisible(true);
        SetPosResized(visible, total, first);
        const int i = current == -1 ? first : current;
        SetArrow1Dim(i == 1);
        SetArrow2Dim(i == total);
    } else {
        SetGroupVisible(false);
    }
}

// Example for a vertical bar: 5 of 20 visible and a backing 200 high at y 50. The handle is 5/20 *
// 200 = 50 high and a step is (200 - 50) / 15 = 10. First 1 puts it at 50, first 16 at 200, where
// its lower end meets the backing's at 250.
void FEScrollBar::SetPosResized(int visible, int total, int first) {
    float range = static_cast<float>(total - visible);
    // Keeps the divisions below from dividing by zero when all entries fit. The total itself must
    // not be 0.
    if (range < 1.0f)
        range = 1.0f;
    float w = 0, h = 0;
    FE::Object::GetSize(pHandle, w, h);
    const float share = static_cast<float>(visible) / static_cast<float>(total);
    float x = 0, y = 0;
    FE::Object::GetTopLeft(pHandle, x, y);
    if (bVertical) {
        const float handle = share * vBackingSize.y;
        FE::Object::SetSize(pHandle, w, handle);
        fSegSize = (vBackingSize.y - handle) / range;
        vCurPos.y = static_cast<float>(first - 1) * fSegSize + vBackingPos.y;
        // While the handle is grabbed its size and vCurPos are still updated, but it is not moved.
        if (!bHandleGrabbed)
            FE::Object::SetTopLeft(pHandle, x, vCurPos.y);
    } else {
        // The same calculation along x.
        const float handle = share * vBackingSize.x;
        FE::Object::SetSize(pHandle, handle, h);
        fSegSize = (vBackingSize.x - handle) / range;
        vCurPos.x = static_cast<float>(first - 1) * fSegSize + vBackingPos.x;
        if (!bHandleGrabbed)
            FE::Object::SetTopLeft(pHandle, vCurPos.x, y);
    }
}

void FEScrollBar::SetVisible(FEObject *obj) {
    if (!obj)
        return;
    FE::Object::SetVisible(obj);
    FE::Object::SetScript(obj, H("SHOW"), true);
}

void FEScrollBar::SetInvisible(FEObject *obj) {
    if (!obj)
        return;
    FE::Object::SetInvisible(obj);
    FE::Object::SetScript(obj, H("HIDE"), true);
}

// bVisible records the request, even if some parts are null; SetVisible and SetInvisible skip
// those.
void FEScrollBar::SetGroupVisible(bool visible) {
    bVisible = visible;
    for (FEObject *obj : {pBacking, pSecondBacking, pHandle, pFirstArrow, pSecondArrow, pFirstBackingEnd,
                          pSecondBackingEnd}) {
        if (visible)
            SetVisible(obj);
        else
            SetInvisible(obj);
    }
}

void FEScrollBar::SetArrow1Dim(bool dim) {
    Script(pFirstArrow, dim ? "DIM" : "NORMAL");
}

void FEScrollBar::SetArrow2Dim(bool dim) {
    Script(pSecondArrow, dim ? "DIM" : "NORMAL");
}
