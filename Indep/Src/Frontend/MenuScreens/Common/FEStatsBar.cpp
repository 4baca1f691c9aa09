/*
 * Shows a value as a share of the backing's width: with a range of 0 to 200 and a backing 80 wide,
 * 50 gives 0.25 and a bar 20 wide.
 */
#include "Frontend/MenuScreens/Common/FEStatsBar.hpp"

#include "Frontend/FEObjectHelpers.hpp"

void FEStatsBar::SetValue(unsigned, float value) {
    if (!mpBar || !mpBacking)
        return;
    // A bar without a range shows nothing rather than dividing by zero.
    const float range = mMax - mMin;
    const float share = range != 0.0f ? (value - mMin) / range : 0.0f;
    float bw = 0, bh = 0, w = 0, h = 0;
    FE::Object::GetSize(mpBacking, bw, bh);
    FE::Object::GetSize(mpBar, w, h);
    FE::Object::SetSize(mpBar, share * bw, h);
    float left = 0, top = 0, x = 0, y = 0;
    FE::Object::GetTopLeft(mpBacking, left, top);
    FE::Object::GetTopLeft(mpBar, x, y);
    // Placed after the resize, so that the new width grows from the backing's left edge.
    FE::Object::SetTopLeft(mpBar, left, y);
    float cx = 0, cy = 0, bcx = 0, bcy = 0;
    FE::Object::GetCenter(mpBar, cx, cy);
    FE::Object::GetCenter(mpBacking, bcx, bcy);
    FE::Object::SetCenter(mpBar, cx, bcy);
}

void FEStatsBar::SetColor(FEColor colour) {
    FE::Object::SetColor(mpBar, colour);
}
