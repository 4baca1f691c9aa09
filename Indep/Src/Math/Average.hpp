#pragma once
// Running averages over a fixed number of samples or a time window, and the
// error record of a PID controller built from three of them.

#include "Nokra/bVector.hpp"

#include <cstdint>
#include <cstring>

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

// A running average of vectors over a fixed number of slots, the slots
// from the small-block allocator.
inline void AverageAccumulate(bVector3 &total, const bVector3 &add, float sign) {
    total.x += add.x * sign;
    total.y += add.y * sign;
    total.z += add.z * sign;
}
inline bVector3 AverageDivide(const bVector3 &total, int count) {
    const float inv = 1.0f / static_cast<float>(count);
    return bVector3(total.x * inv, total.y * inv, total.z * inv);
}

template <class T> class tAverage : public AverageBase {
public:
    explicit tAverage(int slots)
        : AverageBase(static_cast<int>(sizeof(T)), slots < 1 ? 1 : (slots > kMaxSlots ? kMaxSlots : slots)),
          pData(nullptr), Total(), Average() {
        pData = static_cast<T *>(Allocate(Bytes(), "tAverage::pData"));
        if (!pData)
            nSlots = 0;
        std::memset(static_cast<void *>(&Total), 0, sizeof(T));
        std::memset(static_cast<void *>(&Average), 0, sizeof(T));
        if (pData)
            std::memset(static_cast<void *>(pData), 0, sizeof(T) * nSlots);
    }
    tAverage(const tAverage &) = delete;
    tAverage &operator=(const tAverage &) = delete;
    ~tAverage() override { DeAllocate(pData, Bytes(), "tAverage::pData"); }

    void Record(const T &s) {
        if (nSlots == 0)
            return;
        if (nSamples < nSlots)
            ++nSamples;
        AverageAccumulate(Total, pData[nCurrentSlot], -1.0f);
        AverageAccumulate(Total, s, 1.0f);
        pData[nCurrentSlot] = s;
        Average = AverageDivide(Total, nSamples);
        if (++nCurrentSlot >= nSlots)
            nCurrentSlot = 0;
    }
    // The total summed again from the slots, without the running error.
    void Recalculate() {
        std::memset(static_cast<void *>(&Total), 0, sizeof(T));
        for (int i = 0; i < nSamples; ++i)
            AverageAccumulate(Total, pData[i], 1.0f);
        if (nSamples > 0)
            Average = AverageDivide(Total, nSamples);
    }

    T *pData;
    T Total;
    T Average;

private:
    uint32_t Bytes() const { return static_cast<uint32_t>(sizeof(T)) * (nSlots ? nSlots : 1); }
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
