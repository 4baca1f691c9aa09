#pragma once
// The connection record between one sound object or controller and the
// mixer: a 16-word input block the game writes and a 16-word output block
// the mixer writes (outputs packed two per word, word 15 the enable word).

#include <cstdint>

namespace Tarvel {

struct DMixIO {
    enum DMX_PRESET_TYPE {
        DMX_VOL = 0,
        DMX_PITCH = 1,
        DMX_FREQ = 2,
        DMX_AZIM = 3,
        DMX_DEPTH = 4,
    };

    virtual ~DMixIO() {}
    virtual void SetDMixInput(int i, int v);
    virtual void SetDMixInput(int i, float f);
    virtual int GetDMixInput(int i);
    virtual int GetDMixOutput(int n, DMX_PRESET_TYPE t);
    virtual void TurnOffMixOutput();
    virtual void TurnOnMixOutput();
    virtual void SetDMixInputPtr(int *p) { m_pDMixInputBlock = p; }
    virtual void SetDMixOutputPtr(int *p) { m_pDMixOutputBlock = p; }
    unsigned int GetDMixID() const { return m_ID; }
    void SetDMixID(int id) { m_ID = static_cast<unsigned int>(id); }

    // The raw 16-bit output n (0 without a block or past word 14).
    int GetRawOutput(int n) const;

    unsigned int m_ID = 0xFFFFFFFFu;
    int *m_pDMixInputBlock = nullptr;
    int *m_pDMixOutputBlock = nullptr;
};

// A 3D source: distances and their rates are stored in hundredths.
struct DMix3DIO : DMixIO {
    using DMixIO::SetDMixInput;
    void SetDMixInput(int i, float f) override;
};

enum eTP3DPosInputs {
    DIST_TO_PLAYER = 0,
    DIST_TO_CAMERA = 1,
    AZIM_TO_PLAYER = 2,
    AZIM_TO_CAMERA = 3,
    AZIM_UNUSED_04 = 4,
    AZIM_UNUSED_05 = 5,
    AZIM_UNUSED_06 = 6,
    PREV_AZIM_TO_PLAYER = 7,
    PREV_AZIM_TO_CAMERA = 8,
    PREV_AZIM_TO_CAMDIR_CARPOS = 9,
    ROT_TO_CAMERA = 10,
    PLAYER_CAR_REF = 11,
    MAX_ROLLOFF_DIST = 12,
    VEL_DELTA_CAR = 13,
    VEL_DELTA_CAM = 14,
    RELATIVE_PARMS = 15,
};

} // namespace Tarvel
