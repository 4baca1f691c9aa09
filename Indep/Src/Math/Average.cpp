/*
 * Keeps running averages by holding a total next to a ring of samples, so that a new sample costs
 * one subtraction and one addition instead of a full sum. The slot count sizes the buffers and
 * bounds the ring, so allocation and release depend on it staying in step with the memory held.
 * The time window adds a parallel ring of stamps and drops samples that have grown too old. The
 * PID record feeds three plain averages, one sample each per step.
 */
#include "Math/Average.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cstring>

namespace {

// The slot count is stored in a byte, so a larger request must be cut to 255 before the cast or it
// would wrap.
int ClampSlots(int slots) {
    if (slots < 0)
        return 0;
    return slots > AverageBase::kMaxSlots ? AverageBase::kMaxSlots : slots;
}

// A window too short for one sample at its rate still keeps one.
int WindowSlots(float window, float rate) {
    const int slots = bFloatToInt(window * rate + 0.5f);
    return slots < 1 ? 1 : slots;
}

} // namespace

void *AverageBase::Allocate(uint32_t bytes, const char *name) {
    return gFastMem.Alloc(bytes, name);
}

void AverageBase::DeAllocate(void *block, uint32_t bytes, const char *name) {
    if (block)
        gFastMem.Free(block, bytes, name);
}

Average::Average() : AverageBase(4, 0), fTotal(0.0f), fAverage(0.0f), pData(fBuiltIn), fBuiltIn() {}

// Delegating first makes pData point at fBuiltIn, which Init needs because it starts by freeing
// the old buffer.
Average::Average(int slots) : Average() {
    Init(slots);
}

Average::Average(const Average &other) : Average() {
    *this = other;
}

Average &Average::operator=(const Average &other) {
    if (this == &other)
        return *this;
    Init(other.nSlots);
    // Init falls back to the built-in slots when memory runs out, so the counts can differ and the
    // copy would then overrun pData.
    if (nSlots == other.nSlots)
        std::memcpy(pData, other.pData, sizeof(float) * nSlots);
    nSamples = other.nSamples;
    nCurrentSlot = other.nCurrentSlot;
    fTotal = other.fTotal;
    fAverage = other.fAverage;
    return *this;
}

Average::~Average() {
    FreeData();
}

void Average::FreeData() {
    // The size comes from nSlots, so this must run before nSlots changes.
    if (pData != fBuiltIn)
        DeAllocate(pData, sizeof(float) * nSlots, "Average::pData");
    pData = fBuiltIn;
}

void Average::Init(int slots) {
    FreeData();
    slots = ClampSlots(slots);
    nSlots = static_cast<uint8_t>(slots);
    if (slots > kBuiltInSlots) {
        auto *p =
            static_cast<float *>(Allocate(sizeof(float) * static_cast<uint32_t>(slots), "Average::pData"));
        if (p)
            pData = p;
        else
            nSlots = kBuiltInSlots;
    }
    for (int i = 0; i < nSlots; ++i)
        pData[i] = 0.0f;
    nSamples = 0;
    nCurrentSlot = 0;
}

bool Average::Record(float value) {
    // An average without slots has nowhere to keep a sample.
    if (nSlots == 0)
        return false;
    if (nSamples < nSlots)
        ++nSamples;
    // The total swaps the overwritten sample for the new one. With three slots holding 1, 2, 3,
    // recording 7 gives 6 + 7 - 1 = 12 and an average of 4.
    fTotal += value - pData[nCurrentSlot];
    pData[nCurrentSlot] = value;
    fAverage = fTotal / static_cast<float>(nSamples);
    ++nCurrentSlot;
    if (nCurrentSlot >= nSlots) {
        nCurrentSlot = 0;
        return false;
    }
    return true;
}

// Fills the slots but counts none of them as samples; fAverage and the write position keep their
// values.
void Average::Reset(float value) {
    for (int i = 0; i < nSlots; ++i)
        pData[i] = value;
    nSamples = 0;
    fTotal = value * static_cast<float>(nSlots);
}

// Counts every slot as a sample, so the average is value at once and later records replace it
// gradually: four slots flushed with 2, then 6 recorded, average 12 / 4 = 3.
void Average::Flush(float value) {
    for (int i = 0; i < nSlots; ++i)
        pData[i] = value;
    fAverage = value;
    nSamples = nSlots;
    fTotal = value * static_cast<float>(nSlots);
}

// Sums the slots afresh, which removes the rounding error that repeated adding and subtracting
// leaves in fTotal.
void Average::Recalculate() {
    float total = 0.0f;
    for (int i = 0; i < nSlots; ++i)
        total += pData[i];
    fTotal = total;
    fAverage = nSamples ? total / static_cast<float>(nSamples) : 0.0f;
}

float Average::GetLastRecordedValue() const {
    if (nSamples == 0 || nSlots == 0)
        return 0.0f;
    // The write position is one past the newest sample; at 0 the newest is in the last slot.
    const int slot = nCurrentSlot == 0 ? nSlots - 1 : nCurrentSlot - 1;
    return pData[slot];
}

AverageWindow::AverageWindow(float window, float rate)
    : Average(WindowSlots(window, rate)), fTimeWindow(window), iOldestValue(0), pTimeData(nullptr),
      AllocSize(0) {
    AllocTimeData();
}

AverageWindow::AverageWindow(const AverageWindow &other)
    : Average(other), fTimeWindow(other.fTimeWindow), iOldestValue(other.iOldestValue), pTimeData(nullptr),
      AllocSize(0) {
    AllocTimeData();
    if (pTimeData && other.pTimeData && AllocSize == other.AllocSize)
        std::memcpy(pTimeData, other.pTimeData, AllocSize);
}

AverageWindow &AverageWindow::operator=(const AverageWindow &other) {
    if (this == &other)
        return *this;
    Average::operator=(other);
    // The base assignment may have changed nSlots already; the release is still right because it
    // uses AllocSize.
    FreeTimeData();
    AllocTimeData();
    if (pTimeData && other.pTimeData && AllocSize == other.AllocSize)
        std::memcpy(pTimeData, other.pTimeData, AllocSize);
    fTimeWindow = other.fTimeWindow;
    iOldestValue = other.iOldestValue < nSlots ? other.iOldestValue : 0;
    return *this;
}

AverageWindow::~AverageWindow() {
    FreeTimeData();
}

void AverageWindow::AllocTimeData() {
    // Uses the slot count the base settled on, which may be the built-in fallback. AllocSize is 0
    // whenever pTimeData is null, so the clearing loop is skipped.
    AllocSize = sizeof(float) * nSlots;
    pTimeData = AllocSize ? static_cast<float *>(Allocate(AllocSize, "AverageWindow::TimeData")) : nullptr;
    if (!pTimeData)
        AllocSize = 0;
    for (uint32_t i = 0; i < AllocSize / sizeof(float); ++i)
        pTimeData[i] = 0.0f;
}

void AverageWindow::FreeTimeData() {
    DeAllocate(pTimeData, AllocSize, "AverageWindow::TimeData");
    pTimeData = nullptr;
    AllocSize = 0;
}

void AverageWindow::Record(float value, float time) {
    if (nSlots == 0 || !pTimeData)
        return;
    float *data = pData;
    float *stamp = pTimeData;
    // A slot with zero value and zero stamp counts as empty and adds a sample; otherwise a held
    // value is replaced and the count stays.
    if (data[nCurrentSlot] == 0.0f && stamp[nCurrentSlot] == 0.0f) {
        if (nSamples < nSlots)
            ++nSamples;
    } else {
        fTotal -= data[nCurrentSlot];
    }
    fTotal += value;
    data[nCurrentSlot] = value;
    stamp[nCurrentSlot] = time;
    // At most one pass over the slots, whatever the stamps and window hold.
    for (int visited = 0; visited < nSlots && time - stamp[iOldestValue] > fTimeWindow; ++visited) {
        // With a window of 1, samples 4 at 0.5 and 6 at 1.0 followed by 8 at 1.6 drop the 4, since
        // 1.1 exceeds the window: total 14, two samples, average 7. Slots with a zero stamp are
        // passed over without touching the total.
        if (stamp[iOldestValue] > 0.0f) {
            fTotal -= data[iOldestValue];
            data[iOldestValue] = 0.0f;
            stamp[iOldestValue] = 0.0f;
            if (nSamples > 0)
                --nSamples;
        }
        if (++iOldestValue >= nSlots)
            iOldestValue = 0;
    }
    fAverage = nSamples ? fTotal / static_cast<float>(nSamples) : fTotal;
    if (++nCurrentSlot >= nSlots)
        nCurrentSlot = 0;
}

void AverageWindow::Reset(float value) {
    for (int i = 0; i < nSlots; ++i) {
        pData[i] = value;
        if (pTimeData)
            pTimeData[i] = 0.0f;
    }
    nCurrentSlot = 0;
    nSamples = 0;
    iOldestValue = 0;
    fAverage = 0.0f;
    fTotal = value * static_cast<float>(nSlots);
}

PidError::PidError(int slots, float frequency)
    : aTimes(slots), aIntegral(slots), aDerivative(slots), fFrequency(frequency), fCurrentError(0.0f),
      fPreviousError(0.0f) {}

PidError::PidError(int slots, int derivativeSlots, float frequency)
    : aTimes(slots), aIntegral(slots), aDerivative(derivativeSlots), fFrequency(frequency),
      fCurrentError(0.0f), fPreviousError(0.0f) {}

void PidError::Record(float error, float dt, bool noDerivative, bool noIntegral) {
    const float previous = fCurrentError;
    fCurrentError = error;
    fPreviousError = previous;
    aTimes.Record(dt);
    // Area under the error by the trapezoid rule: from 2 to 4 over dt 0.5 adds 1.5, and the
    // derivative is 4. A suppressed term still records 0, so its ring advances with aTimes.
    aIntegral.Record(noIntegral ? 0.0f : dt * (previous + (error - previous) / 2.0f));
    aDerivative.Record(noDerivative ? 0.0f : (error - previous) / dt);
}

void PidError::Reset(float value) {
    ResetIntegral(value);
    ResetDerivative(value);
}

void PidError::ResetIntegral(float value) {
    fCurrentError = 0.0f;
    fPreviousError = value;
    aIntegral.Reset(value);
}

void PidError::ResetDerivative(float value) {
    fCurrentError = 0.0f;
    fPreviousError = value;
    aDerivative.Reset(value);
}

float PidError::GetErrorIntegral() const {
    const float time = aTimes.GetTotal();
    if (aIntegral.GetNumSamples() == 0 || time == 0.0f || fFrequency == 0.0f)
        return 0.0f;
    // The factor compares the sample count with the count expected at fFrequency: four steps of
    // 0.1 at frequency 10 give 4 / (10 * 0.4) = 1, leaving the total as it is.
    return aIntegral.GetTotal() * static_cast<float>(aIntegral.GetNumSamples()) / (fFrequency * time);
}
