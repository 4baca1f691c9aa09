#include "Frontend/MenuScreens/Common/SelectSlider.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"

#include <algorithm>

SelectSlider::SelectSlider(const char *package, const char *name, float min, float max, float step,
                           float value, bool wrap, float margin)
    : mWrap(wrap), fMargin(margin) {
    InitObjects(package, name);
    InitValues(min, max, step, value);
    Draw();
}

void SelectSlider::InitObjects(const char *package, const char *name) {
    if (!package || !name)
        return;
    pBase = FE::Object::FindObject(package, FE::String::HashString("BASE_%s", name));
    pSelectIcon = FE::Object::FindObject(package, FE::String::HashString("SELECTOR_%s", name));
    pValue = FE::String::FindString(package, FE::String::HashString("VALUE_%s", name));
    if (pBase) {
        float w = 0, h = 0;
        FE::Object::GetSize(pBase, w, h);
        fRange = w - 2.0f * fMargin;
    }
}

void SelectSlider::InitValues(float min, float max, float step, float value) {
    fCurValue = fDesiredValue = std::min(std::max(value, min), max);
    fIncrement = step;
    fMaxValue = max;
    fMinValue = min;
    // The value is clamped before a zero range is repaired.
    if (fMaxValue - fMinValue <= 0.0f) {
        fMinValue = 0.0f;
        fMaxValue = 1.0f;
    }
}

void SelectSlider::Update(unsigned message) {
    if (message == PAD_LEFT) {
        fCurValue -= fIncrement;
        if (fCurValue < fMinValue)
            fCurValue = mWrap ? fMaxValue : fMinValue;
    } else if (message == PAD_RIGHT) {
        fCurValue += fIncrement;
        if (fCurValue > fMaxValue)
            fCurValue = mWrap ? fMinValue : fMaxValue;
    } else {
        return;
    }
    Draw();
}

void SelectSlider::Draw() {
    if (pBase && pSelectIcon) {
        float left = 0, top = 0;
        FE::Object::GetTopLeft(pBase, left, top);
        const float x = left + fMargin + fRange * (fCurValue - fMinValue) / (fMaxValue - fMinValue);
        float cx = 0, cy = 0;
        FE::Object::GetCenter(pSelectIcon, cx, cy);
        FE::Object::SetCenter(pSelectIcon, x, cy);
    }
    if (pValue)
        FE::String::Printf(pValue, "{0:d}", static_cast<int>(fCurValue));
    Act();
}

void SelectSlider::SetCurrentValue(float v) {
    fCurValue = v;
    Draw();
}

void SelectSlider::HideCursor() {
    if (pSelectIcon)
        FE::Object::SetScript(pSelectIcon, FEHashUpper("HIDE"), true);
}

void SelectSlider::ShowCursor() {
    if (pSelectIcon)
        FE::Object::SetScript(pSelectIcon, FEHashUpper("SHOW"), true);
}
