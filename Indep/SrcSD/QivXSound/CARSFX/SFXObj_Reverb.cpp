/*
 * Runs one effect processor of the sound library as the global reverb. SetupLoadData asks for the
 * presets, and InitSFX, once they are in, collects their memory pointers, creates the processor
 * and gives it a starting preset. After that UpdateParams scales the tunnel controller's wet
 * levels, and ProcessUpdate swaps the preset when that controller is ready for it. Separately,
 * AllocReverbBuffer and FreeReverbBuffer hand out pieces of one echo buffer. The buffer, the
 * preset pointers and the processor are static, so instances share them.
 */
#include "QivXSound/CARSFX/SFXObj_Reverb.hpp"

#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Tunnel.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "snd/source/library/cmn/sndglobalfx.hpp"

#include <cstdint>
#include <new>

SndBase *SndTypes::CreateSFXObj_Reverb(unsigned allocator) {
    // The leading :: is needed because inside SndTypes the plain name means the type record, not
    // the class.
    return new (SndTypes::SFXObj_Reverb.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_Reverb();
}

char *SFXObj_Reverb::m_EchoBuffer = nullptr;
// First byte not yet handed out; it moves up with each allocation and returns to the start once no
// block is left.
char *SFXObj_Reverb::m_UnusedBuffer = nullptr;
// True after a block is freed while others are still in use; AllocReverbBuffer then refuses until
// the last one is back.
bool SFXObj_Reverb::bUnavailable = false;
ReverbStructure SFXObj_Reverb::m_EchoAllocs[kNumEchoAllocs];
void *SFXObj_Reverb::m_pFXEditPatch[12] = {};
Snd::GlobalFxProcessorData *SFXObj_Reverb::m_pFXEditModule[2] = {};

namespace {

bool ModeScales() {
    const eSndGameMode mode = g_pQivXSound ? g_pQivXSound->GetSndGameMode() : SND_MODE_NONE;
    return mode != SND_FRONTEND && mode != SND_CARSHOW;
}

void ReleaseProcessors() {
    for (Snd::GlobalFxProcessorData *&p : SFXObj_Reverb::m_pFXEditModule) {
        if (p)
            Snd::GlobalFxProcessor::Release(p);
        p = nullptr;
    }
}

} // namespace

SFXObj_Reverb::SFXObj_Reverb() {
    if (!m_EchoBuffer) {
        m_EchoBuffer = gAudioMemoryManager.AllocateMemoryChar(kEchoBufferSize, "DELAY ECHO BUFFER", false);
        m_UnusedBuffer = m_EchoBuffer;
        bUnavailable = false;
        for (ReverbStructure &a : m_EchoAllocs)
            a.Clear();
    }
    for (void *&p : m_pFXEditPatch)
        p = nullptr;
}

SFXObj_Reverb::~SFXObj_Reverb() {
    Destroy();
}

void SFXObj_Reverb::AttachController(SFXCTL *ctl) {
    // The mask drops the low four bits, so ids 0x40 to 0x4F match; that is controller 4, the one
    // GetController(0) asks for.
    if (ctl && (ctl->GetTypeInfo()->ObjectID & 0xFFF0) == 0x40)
        m_pTunnelCtl = static_cast<SFXCTL_Tunnel *>(static_cast<SndBase *>(ctl));
}

void SFXObj_Reverb::SetupLoadData() {
    // The asset manager starts the object once the last preset is in; the
    // in-game phase has queued them, and a preset it could not find is not
    // asked for again (the object then stays off).
    bool waiting = false;
    for (const char *name : kFxEditPresets) {
        const Attrib::StringKey key = SndAssetKey(name);
        if (!gDARUMgr || gDARUMgr->IsAssetInList(key) < 0)
            continue;
        LoadAsset(key, SNDPATH_FXEDIT, SDT_GENERIC_DATA, eBANK_SLOT_NONE, true);
        waiting = true;
    }
    // With no preset listed there is no wait that would lead to InitSFX later, so it runs now,
    // finds the first preset missing and disables the object.
    if (!waiting)
        InitSFX();
}

void SFXObj_Reverb::SetupSFX(CSTATE_Base *state) {
    SndBase::SetupSFX(state);
    if (state && state->m_InstNum == 0)
        m_pFXEditModule[0] = m_pFXEditModule[1] = nullptr;
}

// All or nothing: the first preset that is not loaded disables the object before a processor is
// made. The patch pointers refer to the asset records' own memory, so they hold only while those
// records stay loaded.
void SFXObj_Reverb::InitSFX() {
    SndBase::InitSFX();
    for (int i = 0; i < 12; ++i) {
        const int record = gDARUMgr ? gDARUMgr->IsAssetLoaded(SndAssetKey(kFxEditPresets[i])) : -1;
        if (record < 0) {
            Disable();
            SndLog("reverb: preset %s is not loaded; the reverb stays off", kFxEditPresets[i]);
            return;
        }
        m_pFXEditPatch[i] = g_SndAssetList[record].pmem;
    }
    Enable();
    // A second InitSFX gives back the earlier processor before it asks for a new one.
    if (m_pFXEditModule[0]) {
        Snd::GlobalFxProcessor::Release(m_pFXEditModule[0]);
        m_pFXEditModule[0] = nullptr;
    }
    if (Snd::GlobalFxProcessor::CreateInstance(Snd::DEVICE_MAIN, 0, &m_pFXEditModule[0]) < 0)
        m_pFXEditModule[0] = nullptr;
    const bool frontEnd = g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND;
    const eREVERBFX preset = frontEnd ? RVRB_GARAGE : RVRB_HILLS;
    if (m_pFXEditModule[0])
        Snd::GlobalFxProcessor::SetCustom(m_pFXEditModule[0], m_pFXEditPatch[preset]);
    if (!frontEnd && m_pTunnelCtl)
        m_pTunnelCtl->SetCurrentReverbType(RVRB_HILLS, 0);
    SndLog("reverb: %s processor with %s", m_pFXEditModule[0] ? "a" : "no", kFxEditPresets[preset]);
}

void SFXObj_Reverb::UpdateParams(float) {
    if (!IsEnabled() || !ModeScales() || !m_pTunnelCtl)
        return;
    // The mixer volume works as a 15-bit fraction: 16384 turns a wet level of 20000 into 10000.
    // The result overwrites the controller's value, so a second call on the same values would
    // scale them twice.
    const int v = GetDMixOutput(0, Tarvel::DMixIO::DMX_VOL);
    m_pTunnelCtl->m_SlivraWetVol = (v * m_pTunnelCtl->m_SlivraWetVol) >> 15;
    m_pTunnelCtl->m_DARUWetVol = (v * m_pTunnelCtl->m_DARUWetVol) >> 15;
}

void SFXObj_Reverb::ProcessUpdate() {
    if (!IsEnabled() || !m_pTunnelCtl || !m_pTunnelCtl->m_IsLeadCar || !ModeScales() ||
        !m_pTunnelCtl->bIsReadyForSwitch || !m_pFXEditModule[0])
        return;
    SNDSYS_service();
    Snd::GlobalFxProcessor::Reset(m_pFXEditModule[0]);
    const int type = m_pTunnelCtl->m_ReverbType;
    // Guards the twelve-entry patch array; with a type outside 0 to 11 the processor is reset but
    // gets no preset.
    if (type >= 0 && type < 12)
        Snd::GlobalFxProcessor::SetCustom(m_pFXEditModule[0], m_pFXEditPatch[type]);
    SndLogCaptured("reverb: the processor takes %s", kFxEditPresets[type >= 0 && type < 12 ? type : 0]);
}

// The processor goes before the echo buffer, since its delay lines may lie in that buffer.
// Pointers are cleared as they are released, so the destructor can call this again after an
// earlier Destroy.
void SFXObj_Reverb::Destroy() {
    ReleaseProcessors();
    for (void *&p : m_pFXEditPatch)
        p = nullptr;
    if (m_EchoBuffer)
        gAudioMemoryManager.FreeMemory(m_EchoBuffer);
    m_EchoBuffer = m_UnusedBuffer = nullptr;
    bUnavailable = false;
    for (ReverbStructure &a : m_EchoAllocs)
        a.Clear();
}

void *SFXObj_Reverb::AllocReverbBuffer(const char *, int size) {
    if (!m_EchoBuffer || bUnavailable || size < 0)
        return nullptr;
    ReverbStructure *slot = nullptr;
    for (ReverbStructure &a : m_EchoAllocs)
        if (!a.Alloc) {
            slot = &a;
            break;
        }
    if (!slot)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_EchoBuffer);
    // Rounds the start up to 16 bytes: with an aligned buffer, a first block of 1000 bytes ends at
    // offset 1000 and the next one starts at 1008. A block may end exactly at the buffer's end,
    // but not past it.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(m_UnusedBuffer) + 15) & ~static_cast<uintptr_t>(15);
    if (start + static_cast<uintptr_t>(size) > base + kEchoBufferSize)
        return nullptr;
    slot->Alloc = reinterpret_cast<char *>(start);
    slot->Size = size;
    m_UnusedBuffer = slot->Alloc + size;
    return slot->Alloc;
}

// Returns 1 for a block that was handed out, and 0, with nothing changed, for null or an unknown
// pointer. Space is not reused piecemeal: the free mark goes back to the start only when the last
// block is returned.
int SFXObj_Reverb::FreeReverbBuffer(void *p) {
    ReverbStructure *slot = nullptr;
    for (ReverbStructure &a : m_EchoAllocs)
        if (p && a.Alloc == p)
            slot = &a;
    if (!slot)
        return 0;
    slot->Clear();
    bool others = false;
    for (const ReverbStructure &a : m_EchoAllocs)
        others = others || a.Alloc;
    if (!others) {
        m_UnusedBuffer = m_EchoBuffer;
        bUnavailable = false;
    } else {
        bUnavailable = true;
    }
    return 1;
}
