// The adaptive PID controllers tune one coefficient at a time, in turn by
// world time, only while that term is large enough.

#include <cmath>

#include <gtest/gtest.h>

#include "AI/common/AdaptivePIDControllerSimple.hpp"
#include "Misc/Timer.hpp"

namespace {

class AdaptivePID : public ::testing::Test {
protected:
    void TearDown() override { WorldTimer = mSaved; }
    // Two updates at world time t with a constant model error: the second
    // one has a model-error rate to adapt along.
    static void Tune(AdaptivePIDControllerComplicated &c, float t) {
        WorldTimer.SetTime(t);
        c.Update(0.0f, 2.0f, 0.1f, 1.0f);
        c.Update(0.0f, 5.0f, 0.1f, 1.0f);
    }
    Timer mSaved = WorldTimer;
};

TEST_F(AdaptivePID, TheTunedTermTurnsEachTimeSlice) {
    AdaptivePIDControllerComplicated c(eMIT_RULE, 1.0f);
    c.SetTimeSlice(0.1f);
    for (int i = 0; i < NUM_PID_TERMS; ++i) {
        c.SetTerm(static_cast<ePIDTerm>(i), 1.0f);
        c.SetCoefficientClamp(static_cast<ePIDTerm>(i), -10.0f, 10.0f);
        c.SetAdaptationGain(static_cast<ePIDTerm>(i), 1.0f);
    }
    struct Case {
        float t;
    } cases[] = {{100.05f}, {100.15f}, {100.25f}, {100.35f}};
    for (const Case &k : cases) {
        float before[NUM_PID_TERMS];
        for (int i = 0; i < NUM_PID_TERMS; ++i)
            before[i] = c.GetCoefficient(static_cast<ePIDTerm>(i));
        Tune(c, k.t);
        const int tuned = c.GetTunedTerm(k.t);
        for (int i = 0; i < NUM_PID_TERMS; ++i) {
            if (i == tuned)
                EXPECT_NE(c.GetCoefficient(static_cast<ePIDTerm>(i)), before[i]) << k.t;
            else
                EXPECT_EQ(c.GetCoefficient(static_cast<ePIDTerm>(i)), before[i]) << k.t;
        }
    }
    // The turn goes P, I, D, P: one term on per slice.
    for (int k = 0; k + 1 < 4; ++k)
        EXPECT_EQ((c.GetTunedTerm(cases[k].t) + 1) % 3, c.GetTunedTerm(cases[k + 1].t)) << cases[k].t;
    EXPECT_EQ(c.GetTunedTerm(0.05f), eP_TERM);
    EXPECT_EQ(c.GetTunedTerm(0.15f), eI_TERM);
    EXPECT_EQ(c.GetTunedTerm(0.25f), eD_TERM);
}

TEST_F(AdaptivePID, ASmallTermIsNotTunedAndItsWindowGetsZero) {
    AdaptivePIDControllerComplicated c(eMIT_RULE, 1.0f);
    c.SetTimeSlice(1000.0f); // always the P term
    c.SetAdaptationGain(eP_TERM, 1.0f);
    c.SetCoefficientClamp(eP_TERM, -10.0f, 10.0f);
    c.ForceCoefficient(eP_TERM, 0.5f);
    c.SetTerm(eP_TERM, 0.005f); // below the 0.01 threshold
    Tune(c, 10.0f);
    EXPECT_EQ(c.GetCoefficient(eP_TERM), 0.5f);
    EXPECT_EQ(c.pCoefficientDerivative[eP_TERM]->GetValue(), 0.0f);
    c.SetTerm(eP_TERM, 1.0f);
    Tune(c, 10.0f);
    EXPECT_NE(c.GetCoefficient(eP_TERM), 0.5f);
    // The output adds the coefficients times the clamped terms.
    c.SetTermClamp(eP_TERM, -0.25f, 0.25f);
    EXPECT_FLOAT_EQ(c.GetOutput(), c.GetCoefficient(eP_TERM) * 0.25f);
    // A rule beyond the six leaves the coefficients alone.
    AdaptivePIDControllerComplicated odd(static_cast<eAdaptationRule>(9), 1.0f);
    odd.SetTerm(eP_TERM, 1.0f);
    odd.SetTimeSlice(1000.0f);
    odd.ForceCoefficient(eP_TERM, 0.5f);
    Tune(odd, 10.0f);
    EXPECT_EQ(odd.GetCoefficient(eP_TERM), 0.5f);
}

TEST_F(AdaptivePID, TheSimpleControllerCanLeaveOutItsIntegralAndDerivative) {
    WorldTimer.SetTime(5.0f);
    AdaptivePIDControllerSimple keep(eMIT_RULE, 1.0f, 5, 5), skip(eMIT_RULE, 1.0f, 5, 5);
    for (int i = 0; i < 3; ++i) {
        keep.Update(0.0f, 1.0f + static_cast<float>(i), 0.0f, 0.1f, eINSTRUCTION_NONE);
        skip.Update(0.0f, 1.0f + static_cast<float>(i), 0.0f, 0.1f,
                    eINSTRUCTION_IGNORE_INTEGRAL_AND_DERIVATIVE_TERMS);
    }
    EXPECT_EQ(keep.GetTerm(eP_TERM), 3.0f);
    EXPECT_EQ(skip.GetTerm(eP_TERM), 3.0f);
    EXPECT_NE(keep.GetTerm(eI_TERM), 0.0f);
    EXPECT_NE(keep.GetTerm(eD_TERM), 0.0f);
    EXPECT_EQ(skip.GetTerm(eI_TERM), 0.0f);
    EXPECT_EQ(skip.GetTerm(eD_TERM), 0.0f);
    // A step of no time takes the model-error rate over a millisecond.
    skip.Update(0.0f, 3.0f, 0.0f, 0.0f, eINSTRUCTION_IGNORE_INTEGRAL_AND_DERIVATIVE_TERMS);
    EXPECT_TRUE(std::isfinite(skip.ModelErrorDerivative.GetValue()));
}

} // namespace
