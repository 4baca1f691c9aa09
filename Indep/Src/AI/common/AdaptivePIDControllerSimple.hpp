#pragma once
// A PID controller whose three coefficients adapt to the error they leave
// (MIT rule). Holds its settings per term; the adaptation runs where a
// driver updates it.

enum ePIDTerm {
    eP_TERM = 0,
    eI_TERM = 1,
    eD_TERM = 2,
    eNUM_PID_TERMS = 3,
};

enum eAdaptationRule {
    eMIT_RULE = 0,
};

class AdaptivePIDControllerSimple {
public:
    AdaptivePIDControllerSimple(eAdaptationRule rule, float timeSlice, int errorSlots, int derivativeSlots)
        : mRule(rule), mTimeSlice(timeSlice), mErrorSlots(errorSlots), mDerivativeSlots(derivativeSlots) {}

    void SetTimeSlice(float t) { mTimeSlice = t; }
    void SetCoefficientClamp(ePIDTerm term, float lo, float hi) {
        mClampLow[term] = lo;
        mClampHigh[term] = hi;
    }
    void SetTuningThreshold(ePIDTerm term, float t) { mThreshold[term] = t; }
    void SetAdaptationGain(ePIDTerm term, float g) { mGain[term] = g; }
    void SetCoefficient(ePIDTerm term, float c) { mCoefficient[term] = c; }

    eAdaptationRule GetRule() const { return mRule; }
    int GetErrorSlots() const { return mErrorSlots; }
    int GetDerivativeSlots() const { return mDerivativeSlots; }
    float GetTimeSlice() const { return mTimeSlice; }
    float GetCoefficient(ePIDTerm term) const { return mCoefficient[term]; }
    float GetAdaptationGain(ePIDTerm term) const { return mGain[term]; }

private:
    eAdaptationRule mRule;
    float mTimeSlice;
    int mErrorSlots;
    int mDerivativeSlots;
    float mClampLow[eNUM_PID_TERMS] = {};
    float mClampHigh[eNUM_PID_TERMS] = {};
    float mThreshold[eNUM_PID_TERMS] = {};
    float mGain[eNUM_PID_TERMS] = {};
    float mCoefficient[eNUM_PID_TERMS] = {};
};
