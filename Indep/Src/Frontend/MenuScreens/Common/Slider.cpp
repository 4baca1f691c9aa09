#include "Frontend/MenuScreens/Common/Slider.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Room the end cap takes at the far end of the fill.
constexpr float kFillBarEndRoom = 6.0f;

void Script(FEObject *obj, const char *name) {
    if (obj)
        FE::Object::SetScript(obj, FEHashUpper(name), true);
}

void Visible(FEObject *obj, bool visible) {
    if (obj)
        FE::Object::SetVisibility(obj, visible);
}

// A bar's width (its height kept) and its right texture coordinate follow
// the fill; its left edge goes to x (its y kept).
void SizeBar(FEImage *bar, float x, float width) {
    float left = 0, top = 0, w = 0, h = 0;
    FE::Object::GetTopLeft(bar, left, top);
    FE::Object::GetSize(bar, w, h);
    FE::Object::SetSize(bar, width, h);
    FE::Object::SetTopLeft(bar, x, top);
    float u = 0, v = 0;
    FE::Object::GetBottomRightUV(bar, u, v);
    FE::Object::SetBottomRightUV(bar, width, v);
}

void MoveLeftEdge(FEObject *obj, float x) {
    float left = 0, top = 0;
    FE::Object::GetTopLeft(obj, left, top);
    FE::Object::SetTopLeft(obj, x, top);
}

} // namespace

void cSlider::Init(const char *package, const char *name, float min, float max, float step, float value) {
    InitObjects(package, name);
    InitValues(min, max, step, value);
}

void cSlider::InitObjects(const char *package, const char *name) {
    if (!package || !name)
        return;
    pBase = FE::Image::FindImage(package, FE::String::HashString("BASE_%s", name));
    if (pBase) {
        float w = 0, h = 0;
        FE::Object::GetSize(pBase, w, h);
        fRange = w;
    }
    pFillBar = FE::Image::FindImage(package, FE::String::HashString("FILLBAR_%s", name));
    pFillBarEnd = FE::Image::FindImage(package, FE::String::HashString("FILLBAREND_%s", name));
    pHandle = FE::Object::FindObject(package, FE::String::HashString("HANDLE_%s", name));
    pLeftCap = FE::Image::FindImage(package, FE::String::HashString("LEFT_CAP_%s", name));
    pRightCap = FE::Image::FindImage(package, FE::String::HashString("RIGHT_CAP_%s", name));
    pValue = FE::String::FindString(package, FE::String::HashString("VALUE_%s", name));
}

void cSlider::InitValues(float min, float max, float step, float value) {
    fMinValue = min;
    fMaxValue = max;
    fIncrement = step;
    fCurValue = fDesiredValue = std::min(std::max(value, min), max);
}

void cSlider::SetValue(float v) {
    fPrevValue = fCurValue;
    fCurValue = std::min(std::max(v, fMinValue), fMaxValue);
}

void cSlider::Highlight() {
    for (FEObject *obj : {static_cast<FEObject *>(pBase), static_cast<FEObject *>(pFillBar),
                          static_cast<FEObject *>(pFillBarEnd), static_cast<FEObject *>(pValue), pHandle})
        Script(obj, "HIGHLIGHT");
}

void cSlider::UnHighlight() {
    for (FEObject *obj : {static_cast<FEObject *>(pBase), static_cast<FEObject *>(pFillBar),
                          static_cast<FEObject *>(pFillBarEnd), static_cast<FEObject *>(pValue), pHandle})
        Script(obj, "UNHIGHLIGHT");
}

void cSlider::ToggleVisible(bool visible) {
    for (FEObject *obj : {static_cast<FEObject *>(pBase), static_cast<FEObject *>(pFillBar),
                          static_cast<FEObject *>(pFillBarEnd), static_cast<FEObject *>(pValue), pHandle})
        Visible(obj, visible);
}

bool cSlider::Update(unsigned message) {
    bool moved = false;
    if (message == PAD_LEFT) {
        fPrevValue = fCurValue;
        fCurValue = std::max(fMinValue, fCurValue - fIncrement);
        moved = !(fPrevValue == fMinValue && fCurValue == fMinValue);
    } else if (message == PAD_RIGHT) {
        fPrevValue = fCurValue;
        fCurValue = std::min(fMaxValue, fCurValue + fIncrement);
        moved = !(fPrevValue == fMaxValue && fCurValue == fMaxValue);
    }
    Draw();
    return moved;
}

void cSlider::FixRange() {
    if (fMaxValue - fMinValue == 0.0f) {
        fMinValue = 0.0f;
        fMaxValue = 1.0f;
    }
}

void cSlider::ShowValue() {
    if (pValue)
        FE::String::Printf(pValue, "{0:d}", static_cast<int>(fCurValue));
}

void cSlider::Draw() {
    FixRange();
    const float fill =
        (fCurValue - fMinValue) / (fMaxValue - fMinValue) * (pFillBarEnd ? fRange - kFillBarEndRoom : fRange);
    if (pFillBar) {
        float x = 0, y = 0;
        FE::Object::GetTopLeft(pFillBar, x, y);
        SizeBar(pFillBar, x, fill);
        if (pFillBarEnd)
            MoveLeftEdge(pFillBarEnd, fCurValue > 0.0f ? x + fill : x);
    }
    ShowValue();
}

int cSlider::GetPercentage() {
    FixRange();
    float p = 0.0f;
    if (fCurValue > 0.0f)
        p = (fCurValue - fMinValue) / (fMaxValue - fMinValue) * 100.0f - 0.5f;
    return static_cast<int>(std::ceil(p));
}

// ---- two-stage slider ----

void TwoStageSlider::Init(const char *package, const char *name, float min, float max, float step,
                          float value, float preview, float previewOffset) {
    fPreviewOffset = previewOffset;
    InitObjects(package, name);
    InitValues(min, max, step, value, preview);
}

void TwoStageSlider::InitObjects(const char *package, const char *name) {
    cSlider::InitObjects(package, name);
    if (package && name)
        pPreviewBar = FE::Image::FindImage(package, FE::String::HashString("PREVIEWBAR_%s", name));
}

void TwoStageSlider::InitValues(float min, float max, float step, float value, float preview) {
    cSlider::InitValues(min, max, step, value);
    fPreviewValue = std::min(std::max(preview, min), max);
}

void TwoStageSlider::ToggleVisible(bool visible) {
    cSlider::ToggleVisible(visible);
    Visible(pPreviewBar, visible);
}

void TwoStageSlider::Draw() {
    FixRange();
    const float range = fMaxValue - fMinValue;
    float x0 = 0, y0 = 0;
    FE::Object::GetTopLeft(pBase, x0, y0);
    const float fill = fRange * (fCurValue - fMinValue) / range;
    if (pFillBar)
        SizeBar(pFillBar, x0, fill);
    const float preview = fRange * (fPreviewValue - fMinValue) / range;
    if (pHandle)
        MoveLeftEdge(pHandle, x0 + preview + fPreviewOffset);
    if (pFillBarEnd)
        MoveLeftEdge(pFillBarEnd, x0 + fill);
    ShowValue();
    if (pPreviewBar)
        SizeBar(pPreviewBar, x0, preview + fPreviewOffset);
}
