/*
 * Converts a vehicle's front and rear suspension attributes once into the values that Compress and
 * AntiRoll later read, so Load has to run before either.
 */
#include "Physics/behaviors/SuspensionSimple.hpp"

namespace {

constexpr float kInch = 0.0254f;
constexpr float kLbPerInch = 175.1268f;

float Of(const AxlePair &pair, unsigned int axle) {
    return axle == 0 ? pair.Front : pair.Rear;
}

} // namespace

void SuspensionSimple::Load(const Attrib::Gen::vehicle &v) {
    for (unsigned int a = 0; a < 2; ++a) {
        Axle &s = mAxle[a];
        s.spring = Of(v.SPRING_STIFFNESS(), a) * kLbPerInch;
        s.progression = Of(v.SPRING_PROGRESSION(), a);
        s.compression = Of(v.SHOCK_STIFFNESS(0), a) * kLbPerInch;
        s.extension = Of(v.SHOCK_EXT_STIFFNESS(0), a) * kLbPerInch;
        s.knee = Of(v.SHOCK_VALVING(), a) * kInch;
        // A digression of 0.25 gives an exponent of 0.75, so a damper speed of four times the knee
        // counts as about 2.8 times; zero digression keeps the damper linear.
        s.exponent = 1.0f - Of(v.SHOCK_DIGRESSION(), a);
        s.swaybar = Of(v.SWAYBAR_STIFFNESS(), a) * kLbPerInch;
        s.travel = Of(v.TRAVEL(), a) * kInch;
        s.ride = Of(v.RIDE_HEIGHT(), a) * kInch;
    }
    mShockBlowout = v.SHOCK_BLOWOUT();
}
