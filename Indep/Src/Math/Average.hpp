#pragma once
// Running averages over a fixed number of samples or a time window, and the
// error record of a PID controller built from three of them.

#include <cstdint>

class AverageBase {
public:
    // Sample counts are kept in a byte.
    static constexpr int kMaxSlots = 255;

    AverageBase(int size, int slots)
        : nSize(static_cast<uint8_t>(size)), nSlots(static_cast<uint8_t>(slots)), nSamples(0),
          nCurrentSlot(0) {}
    virtual ~AverageBase() {}

    static void *Allocate(uint32_t bytes, const char *name);
    static void DeAllocate(void *block, uint32_t bytes, const char *name);

    int GetNumSlots() const { return nSlots; }
    int GetNumSamples() const { return nSamples; }

    uint8_t nSize;
    uint8_t nSlots;
    uint8_t nSamples;
    uint8_t nCurrentSlot;
};

class Average : public AverageBase {
public:
    static constexpr int kBuiltInSlots = 5;

    Average();
    explicit Average(int slots);
    Average(const Average &other);
    Average &operator=(const Average &other);
    ~Average() override;

    void Init(int slots);
    // False when the write position wrapped back to the first slot.
    bool Record(float value);
    void Reset(float value);
    void Flush(float value);
    void Recalculate();
    float GetLastRecordedValue() const;

    float GetValue() const { return fAverage; }
    float GetTotal() const { return fTotal; }

    float fTotal;
    float fAverage;
    float *pData;
    float fBuiltIn[kBuiltInSlots];

protected:
    void FreeData();
};

class AverageWindow : public Average {
public:
    // window in seconds, rate in samples per second.
    AverageWindow(float window, float rate);
    AverageWindow(const AverageWindow &other);
    AverageWindow &operator=(const AverageWindow &other);
    ~AverageWindow() override;

    void Record(float value, float time);
    void Reset(float value);

    float fTimeWindow;
    int iOldestValue;
    float *pTimeData;
    uint32_t AllocSize;

private:
    void AllocTimeData();
    void FreeTimeData();
};

class PidError {
public:
    PidError(int slots, float frequency);
    // Time steps and integral over `slots`, the derivative over `derivativeSlots`.
    PidError(int slots, int derivativeSlots, float frequency);

    void Record(float error, float dt, bool noDerivative, bool noIntegral);
    void Reset(float value);
    void ResetIntegral(float value);
    void ResetDerivative(float value);

    // The windowed integral per unit of time at fFrequency; 0 without samples.
    float GetErrorIntegral() const;
    float GetErrorDerivative() const { return aDerivative.GetValue(); }

    Average aTimes;
    Average aIntegral;
    Average aDerivative;
    float fFrequency;
    float fCurrentError;
    float fPreviousError;
};
