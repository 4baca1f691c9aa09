/*
 * Moves values between the game and the mixer through two word blocks, dropping writes and
 * returning 0 for reads while no block is attached, so a record can be used before the mixer has
 * connected it.
 */
#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"

namespace Tarvel {

namespace {
constexpr int kBlockWords = 16;
}

void DMixIO::SetDMixInput(int i, int v) {
    if (m_pDMixInputBlock && i >= 0 && i < kBlockWords)
        m_pDMixInputBlock[i] = v;
}

void DMixIO::SetDMixInput(int i, float f) {
    SetDMixInput(i, static_cast<int>(f));
}

int DMixIO::GetDMixInput(int i) {
    return m_pDMixInputBlock && i >= 0 && i < kBlockWords ? m_pDMixInputBlock[i] : 0;
}

int DMixIO::GetRawOutput(int n) const {
    if (!m_pDMixOutputBlock || n < 0 || n >= 30)
        return 0;
    // Even outputs sit in the low half of a word and odd ones in the high half: output 5 is the
    // upper 16 bits of word 2.
    const uint32_t word = static_cast<uint32_t>(m_pDMixOutputBlock[n >> 1]);
    return static_cast<int>(n & 1 ? word >> 16 : word & 0xFFFF);
}

int DMixIO::GetDMixOutput(int n, DMX_PRESET_TYPE t) {
    if (!m_pDMixOutputBlock)
        return 0;
    const int raw = GetRawOutput(n);
    switch (t) {
    case DMX_VOL:
    case DMX_FREQ:
    case DMX_DEPTH:
        return raw & 0x7FFF;
    case DMX_PITCH:
        return JyxMixShape::GetIntPitchMultFromCents(raw);
    case DMX_AZIM:
        return raw;
    default:
        return 0;
    }
}

void DMixIO::TurnOffMixOutput() {
    if (m_pDMixOutputBlock)
        m_pDMixOutputBlock[15] = 0;
}

void DMixIO::TurnOnMixOutput() {
    if (m_pDMixOutputBlock)
        m_pDMixOutputBlock[15] = 1;
}

void DMix3DIO::SetDMixInput(int i, float f) {
    const bool hundredths =
        i == DIST_TO_PLAYER || i == DIST_TO_CAMERA || i == VEL_DELTA_CAR || i == VEL_DELTA_CAM;
    // A distance of 12.5 is stored as 1250, while an angle keeps just its whole part.
    DMixIO::SetDMixInput(i, static_cast<int>(hundredths ? f * 100.0f : f));
}

} // namespace Tarvel
