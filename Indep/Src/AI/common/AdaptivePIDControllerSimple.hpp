#pragma once
// PID controllers whose three coefficients tune themselves while they run:
// a reference model (error to the error rate a well-tuned loop shows) is
// compared with the observed rate, and one coefficient at a time, in
// rotation, moves along a sensitivity estimate by one of six rules, kept
// inside its limits. The simple controller keeps its own error record; the
// complicated one is handed its three terms.

#include "Math/Average.hpp"

enum ePIDTerm {
    eP_TERM = 0,
    eI_TERM = 1,
    eD_TERM = 2,
    NUM_PID_TERMS = 3,
};

enum eAdaptationRule : int {
    eMIT_RULE = 0,
    eNORMALIZED_MIT_RULE = 1,
    eSIGN_ERROR_RULE = 2,
    eSIGN_DATA_RULE = 3,
    eSIGN_SIGN_RULE = 4,
    eLYAPUNOV_RULE = 5,
    NUM_ADAPTATION_RULES = 6,
};

enum eRecordingInstruction : int {
    eINSTRUCTION_NONE = 0,
    eINSTRUCTION_IGNORE_DERIVATIVE_TERM = 1,
    eINSTRUCTION_IGNORE_INTEGRAL_TERM = 2,
    eINSTRUCTION_IGNORE_INTEGRAL_AND_DERIVATIVE_TERMS = 3,
    NUM_RECORDING_INSTRUCTIONS = 4,
};

class AdaptivePIDControllerBase {
public:
    struct Range {
        float min, max;
    };

    AdaptivePIDControllerBase(eAdaptationRule rule, float window);
    AdaptivePIDControllerBase(const AdaptivePIDControllerBase &) = delete;
    AdaptivePIDControllerBase &operator=(const AdaptivePIDControllerBase &) = delete;
    virtual ~AdaptivePIDControllerBase();
    virtual float GetTerm(ePIDTerm term) const = 0;

    void ForceCoefficient(ePIDTerm term, float value) { Coefficient[term] = value; }
    float GetCoefficient(ePIDTerm term) const { return Coefficient[term]; }
    float GetClampedTerm(ePIDTerm term) const;
    float GetOutput() const;
    void SetTimeSlice(float seconds) { TimeSlice = seconds; }
    float GetTimeSlice() const { return TimeSlice; }
    void SetCoefficientClamp(ePIDTerm term, float min, float max) { CoefficientClamp[term] = {min, max}; }
    void SetTermClamp(ePIDTerm term, float min, float max) { TermClamp[term] = {min, max}; }
    void SetTuningThreshold(ePIDTerm term, float value) { TuningThreshold[term] = value; }
    void SetAdaptationGain(ePIDTerm term, float value) { AdaptationGain[term] = value; }
    float GetAdaptationGain(ePIDTerm term) const { return AdaptationGain[term]; }
    void SetAlpha(float value) { Alpha = value; }
    eAdaptationRule GetRule() const { return AdaptationRule; }
    // The term being tuned at a world time, seconds.
    int GetTunedTerm(float t) const;

    Range TermClamp[NUM_PID_TERMS];
    eAdaptationRule AdaptationRule;
    float TimeSlice;
    Range CoefficientClamp[NUM_PID_TERMS];
    float TuningThreshold[NUM_PID_TERMS];
    float AdaptationGain[NUM_PID_TERMS];
    float Alpha;
    float Coefficient[NUM_PID_TERMS];
    AverageWindow *pCoefficientDerivative[NUM_PID_TERMS];
    float ModelError;
    AverageWindow ModelErrorDerivative;

protected:
    // e: model error, r: the reference.
    void UpdateBase(float e, float dt, float r);

private:
    float GetSensitivityDerivative(float c) const;
    float GetNewCoefficientDerivative(ePIDTerm term, float e, float r) const;
    static float Sign(float x) { return x == 0.0f ? 0.0f : (x > 0.0f ? 1.0f : -1.0f); }
};

class AdaptivePIDControllerSimple : public AdaptivePIDControllerBase {
public:
    AdaptivePIDControllerSimple(eAdaptationRule rule, float window, int errorSlots, int derivativeSlots);

    float GetTerm(ePIDTerm term) const override;
    // Records measured - reference, then tunes against the model's rate.
    void Update(float reference, float measured, float model, float dt, eRecordingInstruction instruction);

    PidError PIDController;
};

class AdaptivePIDControllerComplicated : public AdaptivePIDControllerBase {
public:
    AdaptivePIDControllerComplicated(eAdaptationRule rule, float window)
        : AdaptivePIDControllerBase(rule, window), CurrentTermValue{} {}

    float GetTerm(ePIDTerm term) const override {
        return term >= 0 && term < NUM_PID_TERMS ? CurrentTermValue[term] : 0.0f;
    }
    void SetTerm(ePIDTerm term, float value) { CurrentTermValue[term] = value; }
    // a: the model's output, b: the observed value.
    void Update(float a, float b, float dt, float reference) { UpdateBase(b - a, dt, reference); }

    float CurrentTermValue[NUM_PID_TERMS];
};
