#pragma once
// The global reverb: loads the twelve reverb presets, runs the sound
// library's effect processor with the preset the player car's tunnel
// controller switches to, scales its wet sends by the mix, and lends the
// library's echo its delay lines from one 40,960-byte buffer.

#include "QivXSound/CARSFX/CARSFX.hpp"

namespace Snd {
struct GlobalFxProcessorData;
}
class SFXCTL_Tunnel;

struct ReverbStructure {
    char *Alloc = nullptr;
    int Size = 0;
    void Clear() {
        Alloc = nullptr;
        Size = 0;
    }
};

class SFXObj_Reverb : public CARSFX {
public:
    static constexpr int kEchoBufferSize = 40960;
    static constexpr int kNumEchoAllocs = 4;

    SFXObj_Reverb();
    ~SFXObj_Reverb() override;
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_Reverb; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_Reverb.typeName; }
    int GetController(int i) override { return i == 0 ? 4 : -1; }
    void AttachController(SFXCTL *ctl) override;
    void SetupLoadData() override;
    void SetupSFX(CSTATE_Base *state) override;
    void InitSFX() override;
    void UpdateParams(float dt) override;
    void ProcessUpdate() override;
    void Destroy() override;

    // The sound library's echo-buffer callbacks.
    static void *AllocReverbBuffer(const char *name, int size);
    static int FreeReverbBuffer(void *p);
    static void ReleaseReverbBuffer(void *p) { FreeReverbBuffer(p); }

    SFXCTL_Tunnel *m_pTunnelCtl = nullptr;

    static char *m_EchoBuffer;
    static char *m_UnusedBuffer;
    static bool bUnavailable;
    static ReverbStructure m_EchoAllocs[kNumEchoAllocs];
    static void *m_pFXEditPatch[12];
    static Snd::GlobalFxProcessorData *m_pFXEditModule[2];
};
