#pragma once
// The working take: turns a take parameter into the current values of
// every element.

#include "ICE/runtime/common/ICEData.hpp"
#include "ICE/runtime/common/ICEElements.hpp"
#include "ICE/runtime/common/ICEMath.hpp"

#include <cstddef>

class ICETake {
public:
    ICETake();

    void SetData(ICETakeData *td, float t);
    void SetDataPointers(ICETakeData *td, bool sub);
    // True when the assembly interval changed.
    bool SetParameter(float t, bool force, bool noSub);
    void SetSubTake(int n, bool reset);

    ICEValue GetValue(int element, uint16_t index) const;
    void SetValue(int element, uint16_t index, ICEValue value);
    float GetValueFloat(int element) const;
    float GetValueFloat(int element, uint16_t index) const;
    int GetValueInt(int element) const;
    int GetValueInt(int element, uint16_t index) const;
    float GetSlope(int element, int channel, int interval, int dir);
    void GetIntervalBracket(int channel, int i, float *start, float *end) const {
        Channels[channel].GetIntervalBracket(i, start, end);
    }
    // Stored values held by the element in the current take.
    int GetValueCount(int element) const;

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    ICETakeData *pTakeData = nullptr;
    float fParameter = 0.0f;
    float fSubParameter = 0.0f;
    ICETakeData *pSubTakeData = nullptr;
    ICEValue Values[eICE_NUM_ELEMENTS] = {};
    ICEChannel Channels[eICE_NUM_CHANNELS];
    ICE::Cubic1D Cubics[eICE_NUM_KEY_ELEMENTS];
    uint8_t *ElementData[eICE_NUM_ELEMENTS] = {};

private:
    bool SetParameter(int channel, bool force, float t);
};
