#include "QivXSound/SndBase.hpp"

float SndBase::m_fRunningTime = 0.0f;
float SndBase::m_fDeltaTime = 0.0f;

SndBase::SndBase() {
    m_fRunningTime = 0.0f;
    m_fDeltaTime = 0.0f;
}
