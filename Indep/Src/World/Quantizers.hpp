#pragma once
// Value ranges of networked values: how many bits each takes and the step
// between two packed values. Packing itself is not done here.

#include <cstdint>

struct FloatQuantizer {
    char m_name[300] = {};
    int32_t m_numBits = 0;
    float m_minValue = 0.0f;
    float m_maxValue = 0.0f;
    float m_maxError = 0.0f;
    float m_increment = 0.0f;
    float m_minValuePacked = 0.0f;
    float m_maxValuePacked = 0.0f;
    bool m_isInitialized = false;

    void Init(const char *name, float min, float max, float max_error);
    void Init(const char *name, float min, float max, int num_bits);
};

struct IntQuantizer {
    char m_name[300] = {};
    int32_t m_numBits = 0;
    int32_t m_minValue = 0;
    int32_t m_maxValue = 0;
    int32_t m_minValuePacked = 0;
    int32_t m_maxValuePacked = 0;
    bool m_isInitialized = false;

    void Init(const char *name, int min, int max);
};

struct OnlineQuantizers {
    IntQuantizer QuantCarSlotID, QuantCarType, QuantCarPartIndex, QuantInt2Bit, QuantInt3Bit, QuantInt4Bit;
    FloatQuantizer QuantFloatTime, QuantFloatSimTime, PositionQuantizerX, PositionQuantizerY,
        PositionQuantizerZ, VelocityQuantizer, MatrixQuantizer, AngleQuantizer, AccelerationQuantizer,
        CompressionQuantizer, AVelocityQuantizer, ControlQuantizer;

    OnlineQuantizers() { InitQuantizers(); }
    void InitQuantizers();
};

// Built at start-up.
extern OnlineQuantizers *TheOnlineQuantizers;
