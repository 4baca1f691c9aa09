/*
 * Turns a mix map image into run-time tables, in stages that must keep their order. InitMixMap
 * asks the mixer how many copies each state has and measures the tables; PrepareMixMap then
 * allocates them, builds the elements of each copy and resolves their references. Until
 * ConnectMixMap runs, the reference words hold packed ids; afterwards the same words hold 32-bit
 * pointers, so whatever needs the ids has to come earlier. Each copy has its own unique data,
 * while the shared data is made by copy 0 and found by the later ones. DestroyMainMixMap
 * disconnects the records and frees the tables.
 */
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"

#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"

#include <new>

static_assert(sizeof(Tarvel::DMixIO) == sizeof(Tarvel::DMix3DIO), "one record block serves both kinds");

namespace {

constexpr int kMaxCopies = 32;
enum { kMixCtl = 0, k3D = 1, kEvt = 2, kSub = 3, kMaster = 4 };

int Swing(uint32_t field) {
    return static_cast<int16_t>(field & 0xFFFF);
}

const uint32_t *AfterRecord(const void *record, int bytes) {
    return reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(record) + bytes);
}

} // namespace

// ---- JyxMixMapState

void JyxMixMapState::Initialize(JyxMixMap *map, int state, int copies, int copyIndex) {
    m_pJyxMixMap = map;
    m_StateIndex = state;
    m_NumStateCopies = copies;
    m_ObjectIndex = copyIndex;
    // Every copy of a state holds the same count. When copy 2 registers, the first copy's count
    // goes from 2 to 3, and 3 is then written to copies 0, 1 and 2. The indexing needs the copies
    // to lie next to each other in memory and to be initialised in order, copy 0 first.
    if (copyIndex == 0 || !m_pFirstInstance) {
        m_ThisStateRefCnt = 1;
        return;
    }
    const int count = ++m_pFirstInstance->m_ThisStateRefCnt;
    for (int j = 0; j < copyIndex; ++j)
        m_pFirstInstance[j].m_ThisStateRefCnt = count;
    m_ThisStateRefCnt = count;
}

// For a copy other than 0, the state object is found at first + copyIndex, so storage for it must
// already follow the first one. It takes the map and state number from the object this is called
// on; its state header and elements are not set here.
void JyxMixMapState::AddMixState(int copyIndex, JyxMixMapState *first) {
    m_pFirstInstance = first;
    if (copyIndex == 0) {
        Initialize(m_pJyxMixMap, m_StateIndex, 1, 0);
        return;
    }
    JyxMixMapState *next = first + copyIndex;
    next->SetFirstStateInst(first);
    next->Initialize(m_pJyxMixMap, m_StateIndex, 1, copyIndex);
}

// The five getters work alike: the low byte of element is the index, and it is checked against
// what the copy has really added, so a table that is absent or not filled yet gives null instead
// of a slot belonging to another copy.
stMixCtlProc *JyxMixMapState::GetMixCtlProc(int element, int copy) {
    if (!m_pFirstInstance || copy < 0 || copy >= GetStateRefCount())
        return nullptr;
    JyxMixMapState &c = m_pFirstInstance[copy];
    element &= 0xFF;
    return element < c.m_MixCtlsAdded ? &c.m_MixStateParams.pMixCtlProcs[element] : nullptr;
}

st3DMixCtlProc *JyxMixMapState::Get3DMixCtlProc(int element, int copy) {
    if (!m_pFirstInstance || copy < 0 || copy >= GetStateRefCount())
        return nullptr;
    JyxMixMapState &c = m_pFirstInstance[copy];
    element &= 0xFF;
    return element < c.m_3DMixCtlsAdded ? &c.m_MixStateParams.p3DMixCtlProc[element] : nullptr;
}

stEvtMixCtlProc *JyxMixMapState::GetEvtMixCtlProc(int element, int copy) {
    if (!m_pFirstInstance || copy < 0 || copy >= GetStateRefCount())
        return nullptr;
    JyxMixMapState &c = m_pFirstInstance[copy];
    element &= 0xFF;
    return element < c.m_EvtMixCtlsAdded ? &c.m_MixStateParams.pEvtMixCtlProc[element] : nullptr;
}

stSubMixChProc *JyxMixMapState::GetSubMixChProc(int element, int copy) {
    if (!m_pFirstInstance || copy < 0 || copy >= GetStateRefCount())
        return nullptr;
    JyxMixMapState &c = m_pFirstInstance[copy];
    element &= 0xFF;
    return element < c.m_SubMixChannelsAdded ? &c.m_MixStateParams.pSubMixChProcs[element] : nullptr;
}

stMasterMixChProc *JyxMixMapState::GetMasterMixChProc(int element, int copy) {
    if (!m_pFirstInstance || copy < 0 || copy >= GetStateRefCount())
        return nullptr;
    JyxMixMapState &c = m_pFirstInstance[copy];
    element &= 0xFF;
    return element < c.m_MasterChannelsAdded ? &c.m_MixStateParams.pMasterMixChProcs[element] : nullptr;
}

// Copies take consecutive runs of the map's process array. The start of the run is noted before
// any control is created, and CreateMixCtl then uses up one entry per record, which is why entry e
// of the run is element e. A state without this section keeps a count of zero, so GetMixCtlProc
// gives null for it.
void JyxMixMapState::CreateMixCtls() {
    auto *h = m_pJyxMixMap->Section<stMixCtlHdr>(m_pMMStateHdr, m_pMMStateHdr->OffsetMixCtlData);
    m_pMixCtlHdr = h;
    m_MixStateParams.pMixCtlProcs = m_pJyxMixMap->m_pMixCtlProc + m_pJyxMixMap->m_nAssignedMixCtlProc;
    if (!h)
        return;
    auto *r = reinterpret_cast<uint8_t *>(h) + 16;
    for (int e = 0; e < h->NumMixCtls; ++e) {
        auto *record = reinterpret_cast<stMixCtlParams *>(r);
        m_pJyxMixMap->CreateMixCtl(*this, record, e);
        r += MixCtlRecordSize(*record);
    }
}

void JyxMixMapState::Create3DMixCtls() {
    auto *h = m_pJyxMixMap->Section<st3DMixCtlHdr>(m_pMMStateHdr, m_pMMStateHdr->Offset3DMixCtlData);
    m_p3DMixCtlHdr = h;
    m_MixStateParams.p3DMixCtlProc = m_pJyxMixMap->m_p3DMixCtlProc + m_pJyxMixMap->m_nAssigned3DProc;
    if (!h)
        return;
    auto *r = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(h) + 16);
    for (int e = 0; e < h->Num3DMixCtls; ++e) {
        m_pJyxMixMap->Create3DMixCtl(*this, r, e);
        // A 3D record is one id word followed by six words for each camera block, so a record with
        // 7 blocks takes 43 words, or 172 bytes.
        r += 1 + 6 * Num3DCameraBlocks(r[0]);
    }
}

void JyxMixMapState::CreateEvtMixCtls() {
    auto *h = m_pJyxMixMap->Section<stMixEventHdr>(m_pMMStateHdr, m_pMMStateHdr->OffsetEventCtlData);
    m_pEvtMixCtlHdr = h;
    m_MixStateParams.pEvtMixCtlProc = m_pJyxMixMap->m_pEvtMixCtlProc + m_pJyxMixMap->m_nAssignedEvtProc;
    if (!h)
        return;
    auto *r = reinterpret_cast<uint8_t *>(h) + 16;
    for (int e = 0; e < h->NumEvents; ++e) {
        auto *record = reinterpret_cast<stMixEvtParams *>(r);
        m_pJyxMixMap->CreateEvtMixCtl(*this, record, e);
        r += 24 + 4 * EventScaleCount(*record);
    }
}

void JyxMixMapState::CreateSubMixChannels() {
    auto *h = m_pJyxMixMap->Section<stMixChHdr>(m_pMMStateHdr, m_pMMStateHdr->OffsetSubMixData);
    m_pSubChHdr = h;
    m_MixStateParams.pSubMixChProcs = m_pJyxMixMap->m_pSubChProc + m_pJyxMixMap->m_nAssignedSubProc;
    if (!h)
        return;
    auto *r = reinterpret_cast<uint8_t *>(h) + 16;
    for (int e = 0; e < h->NumMixChannels; ++e) {
        auto *record = reinterpret_cast<stSubMixChParams *>(r);
        m_pJyxMixMap->CreateSubChannel(*this, record, e);
        r += 8 + 4 * SubChannelInputs(record->MIXCHID);
    }
}

void JyxMixMapState::CreateMasterMixChannels() {
    auto *h = m_pJyxMixMap->Section<stMixChHdr>(m_pMMStateHdr, m_pMMStateHdr->OffsetMasterMixData);
    m_pMixChHdr = h;
    m_MixStateParams.pMasterMixChProcs = m_pJyxMixMap->m_pMasterChProc + m_pJyxMixMap->m_nAssignedMasterProc;
    m_pChOutArrays = m_pJyxMixMap->m_pMasterChannelOutputArrayBlock
                         ? m_pJyxMixMap->m_pMasterChannelOutputArrayBlock +
                               16 * m_pJyxMixMap->m_CurrentMasterOutputBlockOffset
                         : nullptr;
    if (!h)
        return;
    int32_t *block = nullptr;
    uint32_t previous = 0;
    auto *r = reinterpret_cast<uint8_t *>(h) + 16;
    for (int e = 0; e < h->NumMixChannels; ++e) {
        auto *record = reinterpret_cast<stMasterMixChParams *>(r);
        m_pJyxMixMap->CreateMasterChannel(*this, record, e, block, previous);
        r += 12 + 4 * SubChannelInputs(record->MIXCHID);
    }
}

// Walks the records again in the order in which they were created, so that record e belongs to
// process entry e. The expanded references of each channel are packed one after another into the
// map's input array, and the channel gets the start of its run.
void JyxMixMapState::InitializeSubChannels() {
    JyxMixMap &map = *m_pJyxMixMap;
    if (!m_pSubChHdr)
        return;
    auto *r = reinterpret_cast<uint8_t *>(m_pSubChHdr) + 16;
    for (int e = 0; e < m_SubMixChannelsAdded; ++e) {
        auto *record = reinterpret_cast<stSubMixChParams *>(r);
        const int n = SubChannelInputs(record->MIXCHID);
        stSubMixChProc &p = m_MixStateParams.pSubMixChProcs[e];
        MixRefWord *at = map.m_pSubChannelInputs + map.m_CurrentSubInputBlockOffset;
        const int written = map.ExpandRefs(AfterRecord(record, 8), n, m_StateIndex, m_ObjectIndex, at,
                                           map.m_nTotalSubChannelInputs - map.m_CurrentSubInputBlockOffset);
        map.m_CurrentSubInputBlockOffset += written;
        p.pMixChData_U->pInputs = at;
        // The shared count changes from references in the record to expanded inputs: 3 references,
        // one of them to another state with 4 copies, become 6. Each copy writes the same number,
        // since a reference to the own state counts as one for any copy.
        p.pMixChData_S->NumInputs = written;
        r += 8 + 4 * n;
    }
}

// Splits a channel's inputs in two. The 3D references are taken to lead the record's list; in the
// input array they come last, after the level inputs, and p3DData points at them.
void JyxMixMapState::InitializeMasterChannels() {
    JyxMixMap &map = *m_pJyxMixMap;
    if (!m_pMixChHdr)
        return;
    auto *r = reinterpret_cast<uint8_t *>(m_pMixChHdr) + 16;
    const uint32_t *preset = map.Section<const uint32_t>(m_pMMStateHdr, m_pMMStateHdr->OffsetPresetData);
    for (int e = 0; e < m_MasterChannelsAdded; ++e) {
        auto *record = reinterpret_cast<stMasterMixChParams *>(r);
        const int n = SubChannelInputs(record->MIXCHID);
        const uint32_t *refs = AfterRecord(record, 12);
        int n3D = 0;
        for (int k = 0; k < n; ++k)
            n3D += MixId::Kind(refs[k]) == 4 ? 1 : 0;
        n3D = n3D > 31 ? 31 : n3D;
        stMasterMixChProc &p = m_MixStateParams.pMasterMixChProcs[e];
        const int room = map.m_nTotalMasterChannelInputs - map.m_CurrentMasterInputBlockOffset;
        MixRefWord *at = map.m_pMasterChannelInputs + map.m_CurrentMasterInputBlockOffset;
        const int level = map.ExpandRefs(refs + n3D, n - n3D, m_StateIndex, m_ObjectIndex, at, room);
        const int threeD = room - level < n3D ? room - level : n3D;
        // A 3D reference gets this copy's instance even when it names another state, and is not
        // multiplied by that state's copies.
        for (int k = 0; k < threeD; ++k)
            at[level + k] = MixId::WithInstance(refs[k], static_cast<uint32_t>(m_ObjectIndex));
        map.m_CurrentMasterInputBlockOffset += level + threeD;
        p.pMixChData_U->pInputs = at;
        p.pMixChData_U->p3DData = at + level;
        // With 3 level inputs and 2 3D inputs this is 0x20003; ConnectMixMap takes the two halves
        // apart again.
        p.pMixChData_S->NumInputs = level | threeD << 16;
        // Presets form a list in step with the channels: a word whose low byte is a length, then
        // that many words. The cursor must move on for each channel, or later channels would get
        // the wrong preset.
        p.pMixChData_S->pPRESETS = preset;
        if (preset)
            preset += 1 + (preset[0] & 0xFF);
        r += 12 + 4 * n;
    }
}

// ---- JyxMixMap: element creation

int JyxMixMap::ExpandRefs(const uint32_t *refs, int count, int s, int copy, MixRefWord *out, int room) {
    // A reference to the copy's own state becomes one entry for the same copy; one to another
    // state becomes an entry for each of its copies. For copy 1 of state 2, references to state 2
    // and to state 0 with 3 copies give instances 1, 0, 1 and 2. A state with no copies adds
    // nothing, and entries beyond room are dropped, so callers must use the returned count, not
    // the record's.
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const uint32_t ref = refs[k];
        const int t = static_cast<int>(MixId::State(ref));
        if (t == s) {
            if (n < room)
                out[n++] = MixId::WithInstance(ref, static_cast<uint32_t>(copy));
            continue;
        }
        for (int j = 0; j < GetCopies(t) && n < room; ++j)
            out[n++] = MixId::WithInstance(ref, static_cast<uint32_t>(j));
    }
    return n;
}

void JyxMixMap::CreateMixCtl(JyxMixMapState &copy, stMixCtlParams *record, int element) {
    const int s = copy.m_StateIndex, i = copy.m_ObjectIndex;
    const uint32_t input = MixId::WithInstance(record->nINPUTID, static_cast<uint32_t>(i));
    const int shape = static_cast<int>((input >> 24) & 0xF);
    // Controls of a copy reading one input through one shape share a curve.
    stCurveDataProc *curve = nullptr;
    // Each shape has its own stretch of the curve array, with the reserved size in column 0 and
    // the number in use in column 1. The search compares ids with the instance put in, so copies 0
    // and 1 get separate curves for an input, while controls of different states can still share
    // one.
    stCurveDataProc *bucket = m_pCurveDataArray + mCurveBucketStart[shape];
    for (int k = 0; k < m_CurveProcsTotal[shape][1] && !curve; ++k)
        if (bucket[k].nINPUTID == input)
            curve = &bucket[k];
    if (!curve && m_CurveProcsTotal[shape][1] < m_CurveProcsTotal[shape][0]) {
        curve = &bucket[m_CurveProcsTotal[shape][1]++];
        curve->nINPUTID = input;
        // The pointer stays empty until ConnectMixMap sets it from nINPUTID. The outputs start at
        // 0 dB and at 32767, the Q15 value just below 1.
        curve->pInputParam.Offset = 0;
        curve->dBOutput = 0;
        curve->Q15Output = 32767;
        ++m_CurveProcsAdded;
    }
    // Scales: this copy's own, and every copy of another state's.
    const int n = static_cast<int>((record->nUScaleCntSwing >> 16) & 0x1F);
    MixRefWord *scales = m_pScalePtrArray + m_ScaleParamsAdded;
    const int written =
        ExpandRefs(AfterRecord(record, 8), n, s, i, scales, m_ScaleParamsIDCount - m_ScaleParamsAdded);
    m_ScaleParamsAdded += written;
    // The expanded number of scales goes into the top byte of the record in the map image. The
    // lower 24 bits must survive, since the next copy reads the record's own scale count from bits
    // 16 to 20 and copy 0 reads the swing from the low half.
    record->nUScaleCntSwing = (record->nUScaleCntSwing & 0x00FFFFFFu) | static_cast<uint32_t>(written) << 24;
    stMixCtlSharedData *shared;
    if (i == 0) {
        shared = &m_pMixCtlData_S[m_AssignedMixCtlsShared++];
        const int swing = Swing(record->nUScaleCntSwing);
        shared->pstMixCtlParms = record;
        // Packs the shape, bits 16 to 23 of the input, its top three bits moved down to bits 13 to
        // 15, the map type and the element index. Input 0x4A030000 in a map of type 1 gives
        // 0x0A034105 for element 5.
        shared->MIXCTLOBJID = (record->nINPUTID & 0x0F000000u) | (record->nINPUTID & 0x00FF0000u) |
                              (record->nINPUTID >> 29) << 13 | (static_cast<uint32_t>(m_MapType) & 0xF) << 8 |
                              static_cast<uint32_t>(element & 0xFF);
        // A positive swing becomes the offset; a negative one leaves it at 0. The ratio depends on
        // the size alone: swings of 300 and -300 both look up -300 and get the same ratio, with
        // offsets of 300 and 0.
        shared->nOffset = swing >= 0 ? swing : 0;
        shared->nRatio = 32767 - JyxMixShape::GetQ15FromHundredthsdB(-(swing < 0 ? -swing : swing));
    } else {
        // Later copies find the shared data by position, which works because copy 0 of a state
        // takes one entry per record, in a row, from the index noted in mFirstShared.
        shared = &m_pMixCtlData_S[mFirstShared[kMixCtl][s] + element];
    }
    stMixCtlUniqueData &u = m_pMixCtlData_U[m_AssignedMixCtlsUnique++];
    u.pstCurveData = curve;
    u.ppScaleRatios = scales;
    u.CmpdBOut = 0;
    stMixCtlProc &p = m_pMixCtlProc[m_nAssignedMixCtlProc++];
    p.psdata = shared;
    p.pudata = &u;
    ++copy.m_MixCtlsAdded;
    ++m_MixCtlsAdded;
}

void JyxMixMap::Create3DMixCtl(JyxMixMapState &copy, uint32_t *record, int element) {
    const int s = copy.m_StateIndex, i = copy.m_ObjectIndex;
    st3DMixCtlSharedData *shared;
    if (i == 0) {
        shared = &m_p3DMixCtlData_S[m_Assigned3DShared++];
        shared->pMapParams = record;
        shared->pCurStateParams = reinterpret_cast<const st3DStateParams *>(record + 1);
        shared->CurCamState = shared->PrevCamState = shared->msSinceCamTrans = 0;
    } else {
        shared = &m_p3DMixCtlData_S[mFirstShared[k3D][s] + element];
    }
    st3DMixCtlUniqueData &u = m_p3DMixCtlData_U[m_nAssigned3DProc];
    // pInputs, set next, drops the record's top byte and its low four bits. With word index 0,
    // GetObjectPtr later resolves it to the start of the controller's input block.
    u.nINPUTID = MixId::WithInstance(record[0], static_cast<uint32_t>(i));
    // The source: a controller whose input block holds the positions.
    u.pInputs = MixId::WithInstance((record[0] & 0x00FFFFFFu & ~0xFu) | MIX_OBJ_TYPE_SFXCTL,
                                    static_cast<uint32_t>(i));
    u.azimuth = u.dBRolloff = u.DopplerCents = 0;
    u.q15Rolloff = 32767;
    u.fPrevDist = u.fPrevDeltaDist = 1.0f;
    st3DMixCtlProc &p = m_p3DMixCtlProc[m_nAssigned3DProc++];
    p.p3DMixCtlData_S = shared;
    p.p3DMixCtlData_U = &u;
    ++copy.m_3DMixCtlsAdded;
    ++m_3DMixCtlsAdded;
}

void JyxMixMap::CreateEvtMixCtl(JyxMixMapState &copy, stMixEvtParams *record, int element) {
    const int s = copy.m_StateIndex, i = copy.m_ObjectIndex;
    stEvtMixCtlSharedData *shared;
    if (i == 0) {
        shared = &m_pEvtMixCtlData_S[m_AssignedEvtShared++];
        shared->pMapParms = record;
        // An envelope stage of no frames is one frame long.
        const uint32_t type = (record->nEVTCTLID >> 24) & 0xF;
        if (type == DMENV_AR || type == DMENV_ASR || type == DMENV_ATR) {
            // The change is made in the map image itself, so it is done once, by copy 0. The
            // length is the low 12 bits: a value of 0x5000 becomes 0x5001, and the upper bits are
            // kept.
            for (int32_t *field : {&record->nParam_00, &record->nParam_02})
                if ((*field & 0xFFF) == 0)
                    *field |= 1;
            if (type == DMENV_ASR && (record->nParam_01 & 0xFFF) == 0)
                record->nParam_01 |= 1;
        }
        const int swing = Swing(record->nUScaleCntSwing);
        shared->nOffset = swing >= 0 ? swing : 0;
        shared->nRatio = 32767 - JyxMixShape::GetQ15FromHundredthsdB(-(swing < 0 ? -swing : swing));
    } else {
        shared = &m_pEvtMixCtlData_S[mFirstShared[kEvt][s] + element];
    }
    stEvtMixCtlUniqueData &u = m_pEvtMixCtlData_U[m_nAssignedEvtProc];
    u = stEvtMixCtlUniqueData{};
    u.pTriggerPtr = MixId::WithInstance(record->nTriggerID, static_cast<uint32_t>(i));
    const int n = EventScaleCount(*record);
    MixRefWord *scales = m_pScalePtrArray + m_ScaleParamsAdded;
    const int room = m_ScaleParamsIDCount - m_ScaleParamsAdded;
    if (n > 0 && room <= 0) {
        u.ppScaleRatios = nullptr;
    } else {
        const int written = ExpandRefs(AfterRecord(record, 24), n, s, i, scales, room);
        m_ScaleParamsAdded += written;
        record->nUScaleCntSwing = (record->nUScaleCntSwing & 0x00FFFFFFu) | static_cast<uint32_t>(written)
                                                                                << 24;
        u.ppScaleRatios = scales;
    }
    stEvtMixCtlProc &p = m_pEvtMixCtlProc[m_nAssignedEvtProc++];
    p.pData_S = shared;
    p.pData_U = &u;
    ++copy.m_EvtMixCtlsAdded;
    ++m_EventCtlsAdded;
}

void JyxMixMap::CreateSubChannel(JyxMixMapState &copy, stSubMixChParams *record, int element) {
    const int s = copy.m_StateIndex, i = copy.m_ObjectIndex;
    stMixChSharedData *shared;
    if (i == 0) {
        shared = &m_pSubChData_S[m_AssignedSubShared++];
        shared->pMapParams = record;
        // The id is rebuilt with bits 8 to 15 of MIXCHID moved up to bits 16 to 23 and the element
        // index in the low byte. kSubChannelBit is kept; in a reference, GetObjectPtr uses that
        // bit to tell the two kinds of channel apart.
        shared->MIXCHINID = (record->MIXCHID & MixId::kSubChannelBit) |
                            ((record->MIXCHID >> 8) & 0xFF) << 16 | MIX_OBJ_TYPE_MIXCH |
                            static_cast<uint32_t>(element & 0xFF);
        shared->NumInputs = SubChannelInputs(record->MIXCHID);
    } else {
        shared = &m_pSubChData_S[mFirstShared[kSub][s] + element];
    }
    stMixChUniqueData &u = m_pSubChData_U[m_nAssignedSubProc];
    u.pInputs = nullptr;
    u.Output = 0;
    stSubMixChProc &p = m_pSubChProc[m_nAssignedSubProc++];
    p.pMixChData_S = shared;
    p.pMixChData_U = &u;
    ++copy.m_SubMixChannelsAdded;
    ++m_SubMixChannelsAdded;
}

void JyxMixMap::CreateMasterChannel(JyxMixMapState &copy, stMasterMixChParams *record, int element,
                                    int32_t *&block, uint32_t &previous) {
    const int s = copy.m_StateIndex, i = copy.m_ObjectIndex;
    stMasterMixChSharedData *shared;
    if (i == 0) {
        shared = &m_pMasterChData_S[m_AssignedMasterShared++];
        shared->pMapParams = record;
        shared->MIXCHINID = (record->MIXCHID & MixId::kSubChannelBit) |
                            ((record->MIXCHID >> 8) & 0xFF) << 16 | MIX_OBJ_TYPE_MIXCH |
                            static_cast<uint32_t>(element & 0xFF);
        shared->NumInputs = SubChannelInputs(record->MIXCHID);
        shared->pPRESETS = nullptr;
    } else {
        shared = &m_pMasterChData_S[mFirstShared[kMaster][s] + element];
    }
    // Consecutive channels of one object write into one output block.
    if (element == 0 || record->SFXOBJID != previous) {
        // Only neighbours share: objects A, A, B take two blocks, while A, B, A would take three.
        // Each block is 16 words, and the cursor runs on across copies and states.
        block = m_pMasterChannelOutputArrayBlock + 16 * m_CurrentMasterOutputBlockOffset;
        ++m_CurrentMasterOutputBlockOffset;
    }
    previous = record->SFXOBJID;
    stMasterMixChUniqueData &u = m_pMasterChData_U[m_nAssignedMasterProc];
    u.outputID = MixId::WithInstance(record->SFXOBJID, static_cast<uint32_t>(i));
    u.pInputs = nullptr;
    u.Output = -10000;
    u.p3DData = nullptr;
    u.pOutputs = block;
    stMasterMixChProc &p = m_pMasterChProc[m_nAssignedMasterProc++];
    p.pMixChData_S = shared;
    p.pMixChData_U = &u;
    ++copy.m_MasterChannelsAdded;
    ++m_MasterChannelsAdded;
}

// ---- JyxMixMap: preparation

stMixMapStateHdr *JyxMixMap::GetStateHeader(int s) {
    if (!m_pMMHdr || s < 0 || s >= mNumStates)
        return nullptr;
    // The state table holds byte offsets from the start of the image, with -1 for a state the map
    // does not define. Callers have to handle the null this gives.
    const int32_t at =
        reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(m_pMixMap) + m_pMMHdr->StateTableOffset)[s];
    return at == -1 ? nullptr
                    : reinterpret_cast<stMixMapStateHdr *>(reinterpret_cast<uint8_t *>(m_pMixMap) + at);
}

// Adds copy to the first copy's address, so it relies on CreateMainMapState taking the copies of
// one state from the block in a row. A state with no copies gives null.
JyxMixMapState *JyxMixMap::GetState(int s, int copy) {
    if (s < 0 || s >= mNumStates || !m_pStateProcs || !m_pStateProcs[s] || copy < 0 || copy >= GetCopies(s))
        return nullptr;
    return m_pStateProcs[s] + copy;
}

// mpMixerInterface has to be set before this, since the measuring pass asks it for the number of
// copies, and without it each state gets none. A null image gives zero states, so the passes over
// states do nothing.
void JyxMixMap::InitMixMap(int *image, JyxMixMap *) {
    m_pMixMap = image;
    m_pMMHdr = reinterpret_cast<stMixMapHdr *>(image);
    m_MapType = m_pMMHdr ? m_pMMHdr->MixMapID : 0;
    mNumStates = m_pMMHdr ? m_pMMHdr->NumStates : 0;
    for (int &c : m_StateRefCount)
        c = 0;
    PreProcessMixMap();
}

// Measures the room the later passes need, walking the same records with the same sizes and rules.
// A change to ExpandRefs or to a Create method has to be matched here, or the tables come out too
// short and entries are dropped.
void JyxMixMap::PreProcessMixMap() {
    m_nStateMapCount = 0;
    for (int s = 0; s < mNumStates; ++s) {
        int c = GetStateHeader(s) && mpMixerInterface ? mpMixerInterface->GetStateCount(s) : 0;
        // Held between 0 and 32 copies. All states are settled before any reference is weighed,
        // because a reference may point to a state that comes later in the table.
        c = c < 0 ? 0 : c > kMaxCopies ? kMaxCopies : c;
        m_StateRefCount[s] = c;
        m_nStateMapCount += c;
    }
    // The number of entries one reference takes for one copy, by the same rule as in ExpandRefs.
    // With 2 copies, a reference to the own state and one to a state of 3 copies need 2 * (1 + 3)
    // = 8 entries.
    auto weight = [&](uint32_t ref, int s) {
        return static_cast<int>(MixId::State(ref)) == s ? 1 : GetCopies(static_cast<int>(MixId::State(ref)));
    };
    auto weights = [&](const uint32_t *refs, int n, int s) {
        int w = 0;
        for (int k = 0; k < n; ++k)
            w += weight(refs[k], s);
        return w;
    };
    int outputBlocks = 0, scaleSlots = 0, subInputs = 0, masterInputs = 0;
    for (int s = 0; s < mNumStates; ++s) {
        stMixMapStateHdr *h = GetStateHeader(s);
        const int c = GetCopies(s);
        if (!h)
            continue;
        if (auto *mc = Section<stMixCtlHdr>(h, h->OffsetMixCtlData)) {
            m_SharedMixCtlCount += mc->NumMixCtls;
            m_nUniqueMixCtls += c * mc->NumMixCtls;
            const uint8_t *r = reinterpret_cast<uint8_t *>(mc) + 16;
            const uint8_t *first = r;
            for (int e = 0; e < mc->NumMixCtls; ++e) {
                const auto *record = reinterpret_cast<const stMixCtlParams *>(r);
                // Controls with the same input share a curve, so only the first record of the
                // state with that input reserves one, times the number of copies. Two states that
                // use the same input reserve twice, which makes the total an upper limit.
                bool seen = false;
                for (const uint8_t *q = first; q < r && !seen;) {
                    const auto *earlier = reinterpret_cast<const stMixCtlParams *>(q);
                    seen = earlier->nINPUTID == record->nINPUTID;
                    q += MixCtlRecordSize(*earlier);
                }
                if (!seen)
                    m_CurveProcsTotal[(record->nINPUTID >> 24) & 0xF][0] += c;
                scaleSlots += c * weights(AfterRecord(record, 8),
                                          static_cast<int>((record->nUScaleCntSwing >> 16) & 0x1F), s);
                r += MixCtlRecordSize(*record);
            }
        }
        if (auto *d3 = Section<st3DMixCtlHdr>(h, h->Offset3DMixCtlData)) {
            m_Shared3DMixCtlCount += d3->Num3DMixCtls;
            m_nUnique3DMixCtls += c * d3->Num3DMixCtls;
        }
        if (auto *ev = Section<stMixEventHdr>(h, h->OffsetEventCtlData)) {
            m_SharedEvtMixCtlCount += ev->NumEvents;
            m_nUniqueEvtMixCtls += c * ev->NumEvents;
            const uint8_t *r = reinterpret_cast<uint8_t *>(ev) + 16;
            for (int e = 0; e < ev->NumEvents; ++e) {
                const auto *record = reinterpret_cast<const stMixEvtParams *>(r);
                scaleSlots += c * weights(AfterRecord(record, 24), EventScaleCount(*record), s);
                r += 24 + 4 * EventScaleCount(*record);
            }
        }
        if (auto *sub = Section<stMixChHdr>(h, h->OffsetSubMixData)) {
            m_SharedSubMixCount += sub->NumMixChannels;
            m_nUniqueSubChannels += c * sub->NumMixChannels;
            const uint8_t *r = reinterpret_cast<uint8_t *>(sub) + 16;
            for (int e = 0; e < sub->NumMixChannels; ++e) {
                const auto *record = reinterpret_cast<const stSubMixChParams *>(r);
                const int n = SubChannelInputs(record->MIXCHID);
                subInputs += c * weights(AfterRecord(record, 8), n, s);
                r += 8 + 4 * n;
            }
        }
        if (auto *mm = Section<stMixChHdr>(h, h->OffsetMasterMixData)) {
            m_SharedMasterMixCount += mm->NumMixChannels;
            m_nUniqueMasterChannels += c * mm->NumMixChannels;
            // One set of blocks more than there are copies: 3 objects and 2 copies reserve 9
            // blocks of 16 words. PrepareMixMap steps over the extra set, so both places must
            // agree.
            outputBlocks += mm->NumUniqueSFXOBJs * (c + 1);
            const uint8_t *r = reinterpret_cast<uint8_t *>(mm) + 16;
            for (int e = 0; e < mm->NumMixChannels; ++e) {
                const auto *record = reinterpret_cast<const stMasterMixChParams *>(r);
                const int n = SubChannelInputs(record->MIXCHID);
                const uint32_t *refs = AfterRecord(record, 12);
                int n3D = 0;
                for (int k = 0; k < n; ++k)
                    n3D += MixId::Kind(refs[k]) == 4 ? 1 : 0;
                // The same cap and split as in InitializeMasterChannels: 3D references count once
                // per copy, whatever state they name.
                n3D = n3D > 31 ? 31 : n3D;
                masterInputs += c * (weights(refs + n3D, n - n3D, s) + n3D);
                r += 12 + 4 * n;
            }
        }
    }
    // Buckets are laid end to end: sizes 3, 0 and 2 start at 0, 3 and 3.
    int curves = 0;
    for (int b = 0; b < kShapeBuckets; ++b) {
        mCurveBucketStart[b] = curves;
        curves += m_CurveProcsTotal[b][0];
    }
    m_CurveProcsAdded = 0;
    m_ScaleParamsIDCount = scaleSlots;
    m_nTotalSubChannelInputs = subInputs;
    m_nTotalMasterChannelInputs = masterInputs;
    m_nTotalUniqueMasterChannels = outputBlocks;
    mCurveRecords = curves;
}

// Takes its sizes from PreProcessMixMap alone. The arrays are not moved or grown afterwards, which
// matters because elements and connected references keep addresses inside them.
void JyxMixMap::AllocateMixerMemory() {
    const int curves = mCurveRecords;
    m_pStateProcs = AllocArray<JyxMixMapState *>(static_cast<size_t>(mNumStates > 0 ? mNumStates : 0),
                                                 "Dyn Mix Proc Array");
    m_pMasterChannelInputs = AllocArray<MixRefWord>(static_cast<size_t>(m_nTotalMasterChannelInputs),
                                                    "Master Channel Input Array Block");
    m_pSubChannelInputs = AllocArray<MixRefWord>(static_cast<size_t>(m_nTotalSubChannelInputs),
                                                 "Sub Channel Input Array Block");
    m_pMasterChannelOutputArrayBlock = AllocArray<int32_t>(
        16 * static_cast<size_t>(m_nTotalUniqueMasterChannels), "Master Channel Output Array Block");
    m_pStateProcMemBlock =
        AllocArray<JyxMixMapState>(static_cast<size_t>(m_nStateMapCount), "JyxMixMapState Object Memory");
    for (int k = 0; k < m_nStateMapCount; ++k)
        ::new (&m_pStateProcMemBlock[k]) JyxMixMapState();
    m_pScalePtrArray =
        AllocArray<MixRefWord>(static_cast<size_t>(m_ScaleParamsIDCount), "Scale Input Ptr Array Block");
    m_pCurveDataArray = AllocArray<stCurveDataProc>(static_cast<size_t>(curves), "Curve Proc Data Array");
    m_pMixCtlData_S = AllocArray<stMixCtlSharedData>(static_cast<size_t>(m_SharedMixCtlCount),
                                                     "JyxMixCtl Shared Data Array");
    m_pMixCtlData_U =
        AllocArray<stMixCtlUniqueData>(static_cast<size_t>(m_nUniqueMixCtls), "JyxMixCtl Unique Data Array");
    m_pMixCtlProc =
        AllocArray<stMixCtlProc>(static_cast<size_t>(m_nUniqueMixCtls), "JyxMixCtl Process Data Array");
    m_pSubChData_S =
        AllocArray<stMixChSharedData>(static_cast<size_t>(m_SharedSubMixCount), "SubMix Shared Data Block");
    m_pSubChData_U =
        AllocArray<stMixChUniqueData>(static_cast<size_t>(m_nUniqueSubChannels), "SubMix Unique Data Block");
    m_pSubChProc =
        AllocArray<stSubMixChProc>(static_cast<size_t>(m_nUniqueSubChannels), "SubMix Proc Data Block");
    m_pMasterChData_S = AllocArray<stMasterMixChSharedData>(static_cast<size_t>(m_SharedMasterMixCount),
                                                            "MasterMix Shared Data Block");
    m_pMasterChData_U = AllocArray<stMasterMixChUniqueData>(static_cast<size_t>(m_nUniqueMasterChannels),
                                                            "MasterMix Unique Data Block");
    m_pMasterChProc = AllocArray<stMasterMixChProc>(static_cast<size_t>(m_nUniqueMasterChannels),
                                                    "MasterMix Proc Data Block");
    m_p3DMixCtlData_S = AllocArray<st3DMixCtlSharedData>(static_cast<size_t>(m_Shared3DMixCtlCount),
                                                         "3DMixCtl Shared Data Block");
    m_p3DMixCtlData_U = AllocArray<st3DMixCtlUniqueData>(static_cast<size_t>(m_nUnique3DMixCtls),
                                                         "3DMixCtl Unique Data Block");
    m_p3DMixCtlProc =
        AllocArray<st3DMixCtlProc>(static_cast<size_t>(m_nUnique3DMixCtls), "3DMixCtl Proc Data Block");
    m_pEvtMixCtlData_S = AllocArray<stEvtMixCtlSharedData>(static_cast<size_t>(m_SharedEvtMixCtlCount),
                                                           "EvtMixCtl Shared Data Block");
    m_pEvtMixCtlData_U = AllocArray<stEvtMixCtlUniqueData>(static_cast<size_t>(m_nUniqueEvtMixCtls),
                                                           "EvtMixCtl Unique Data Block");
    m_pEvtMixCtlProc =
        AllocArray<stEvtMixCtlProc>(static_cast<size_t>(m_nUniqueEvtMixCtls), "EvtMixCtl Proc Data Block");
}

void JyxMixMap::CreateMainMapState(int s, int copies, int i) {
    JyxMixMapState *copy = &m_pStateProcMemBlock[m_CurrentStateProcBlockOffset++];
    if (i == 0) {
        m_pStateProcs[s] = copy;
        copy->m_pJyxMixMap = this;
        copy->SetFirstStateInst(copy);
        copy->Initialize(this, s, copies, 0);
    } else {
        JyxMixMapState *first = m_pStateProcs[s];
        copy->m_pJyxMixMap = this;
        copy->SetFirstStateInst(first);
        copy->Initialize(this, s, copies, i);
    }
    copy->m_pMMStateHdr = GetStateHeader(s);
    // Noted before copy 0 takes any shared entry, so the indices point at the state's first one
    // when later copies look it up.
    if (i == 0) {
        mFirstShared[kMixCtl][s] = m_AssignedMixCtlsShared;
        mFirstShared[k3D][s] = m_Assigned3DShared;
        mFirstShared[kEvt][s] = m_AssignedEvtShared;
    }
    copy->CreateMixCtls();
    copy->Create3DMixCtls();
    copy->CreateEvtMixCtls();
}

bool JyxMixMap::Is3DSource(uint32_t identity) const {
    for (int k = 0; k < mNum3DSources; ++k)
        if (m3DSources[k] == identity)
            return true;
    return false;
}

void JyxMixMap::AllocateInputArrays() {
    // The controllers that are 3D sources get records of the 3D kind (their
    // distances are written in hundredths). Input blocks are counted with
    // the records, once every channel's inputs are known.
    mNum3DSources = 0;
    // There cannot be more distinct sources than 3D controls, so that count is enough room.
    // pInputs still holds an id here; after ConnectMixMap it is an address, and this scan would be
    // meaningless.
    m3DSources = AllocArray<uint32_t>(static_cast<size_t>(m_nUnique3DMixCtls), "DMix3DIO identities");
    for (int k = 0; k < m_nUnique3DMixCtls && m3DSources; ++k) {
        const uint32_t id = m_p3DMixCtlData_U[k].pInputs & MixId::kDMixIOMask;
        if (!Is3DSource(id))
            m3DSources[mNum3DSources++] = id;
    }
}

// The input lists of all copies are filled first, as AllocateDMixIOArrays counts the objects they
// name. Connecting comes last because it overwrites the ids which that count reads.
void JyxMixMap::InitMainMapStates() {
    for (int s = 0; s < mNumStates; ++s)
        for (int i = 0; i < GetCopies(s); ++i)
            GetState(s, i)->InitializeSubChannels();
    for (int s = 0; s < mNumStates; ++s)
        for (int i = 0; i < GetCopies(s); ++i)
            GetState(s, i)->InitializeMasterChannels();
    AllocateDMixIOArrays();
    ConnectMixMap();
}

void JyxMixMap::AllocateDMixIOArrays() {
    // Every distinct object or controller any reference names, and those of
    // them whose inputs are read (one input block each).
    const int most = m_nUniqueMasterChannels + m_CurveProcsAdded + m_ScaleParamsAdded + m_nUnique3DMixCtls +
                     m_nUniqueEvtMixCtls + m_CurrentSubInputBlockOffset + m_CurrentMasterInputBlockOffset;
    // Scratch pairs of an id and a flag saying whether its input is read. The size is the total
    // number of references, which no count of distinct ids can pass.
    uint32_t *seen = AllocArray<uint32_t>(2 * static_cast<size_t>(most), "DMix identity scratch");
    int distinct = 0, inputs = 0;
    // Only kinds 2 and 3 stand for objects and controllers; the other kinds point at elements
    // inside the map. An object first met as an output target gets no input block, but a later
    // input reference raises its flag and adds one. An object named by one master channel and two
    // curves thus counts as one record and one input block.
    auto add = [&](uint32_t ref, bool input) {
        const uint32_t kind = MixId::Kind(ref);
        if (kind < 2 || kind > 3 || !seen)
            return;
        const uint32_t id = ref & MixId::kDMixIOMask;
        for (int k = 0; k < distinct; ++k)
            if (seen[2 * k] == id) {
                if (input && !seen[2 * k + 1]) {
                    seen[2 * k + 1] = 1;
                    ++inputs;
                }
                return;
            }
        seen[2 * distinct] = id;
        seen[2 * distinct + 1] = input ? 1 : 0;
        inputs += input ? 1 : 0;
        ++distinct;
    };
    for (int k = 0; k < m_nUniqueMasterChannels; ++k)
        add(m_pMasterChData_U[k].outputID, false);
    for (int b = 0; b < kShapeBuckets; ++b)
        for (int k = 0; k < m_CurveProcsTotal[b][1]; ++k)
            add(m_pCurveDataArray[mCurveBucketStart[b] + k].nINPUTID, true);
    for (int k = 0; k < m_ScaleParamsAdded; ++k)
        add(m_pScalePtrArray[k], true);
    for (int k = 0; k < m_nUnique3DMixCtls; ++k)
        add(m_p3DMixCtlData_U[k].pInputs, true);
    for (int k = 0; k < m_nUniqueEvtMixCtls; ++k)
        add(m_pEvtMixCtlData_U[k].pTriggerPtr, true);
    for (int k = 0; k < m_CurrentSubInputBlockOffset; ++k)
        add(m_pSubChannelInputs[k], true);
    for (int k = 0; k < m_nUniqueMasterChannels; ++k) {
        const stMasterMixChProc &p = m_pMasterChProc[k];
        // The low half of the count leaves out the 3D references; their sources were added above
        // through pInputs.
        for (int j = 0; j < (p.pMixChData_S->NumInputs & 0xFFFF); ++j)
            add(p.pMixChData_U->pInputs[j], true);
    }
    Free(seen);
    m_nTotalDMixIO = distinct;
    m_nTotalDMix3DIO = mNum3DSources;
    m_pDMixIOObj = AllocArray<Tarvel::DMixIO *>(static_cast<size_t>(distinct), "DMixIO Ptr Array");
    // Every slot is the size of a DMix3DIO, so AssignDMixIO can build either kind in it.
    m_pDMixIOMemBlock = AllocArray<Tarvel::DMix3DIO>(static_cast<size_t>(distinct), "DMixIO Object Memory");
    m_nInputBlocks = inputs;
    m_pDynMixInputBlocks =
        AllocArray<int32_t>(16 * static_cast<size_t>(inputs), "DMIX SFXOBJ, SFXCTL Input Block");
}

// Compares whole ids, so the caller must have applied kDMixIOMask. The two counters together give
// the number of records, as both kinds fill one array in order of arrival.
Tarvel::DMixIO *JyxMixMap::FindDMixIO(uint32_t identity) {
    const int assigned = m_nAssignedDMixIOBlocks + m_nAssignedDMix3DIOBlocks;
    for (int k = 0; k < assigned; ++k)
        if (m_pDMixIOObj[k]->GetDMixID() == identity)
            return m_pDMixIOObj[k];
    return nullptr;
}

// Does not look for an existing record, so callers try FindDMixIO first. Gives null once all the
// counted records are used.
Tarvel::DMixIO *JyxMixMap::AssignDMixIO(uint32_t identity, int32_t *outputBlock) {
    const int assigned = m_nAssignedDMixIOBlocks + m_nAssignedDMix3DIOBlocks;
    if (!m_pDMixIOObj || !m_pDMixIOMemBlock || assigned >= m_nTotalDMixIO)
        return nullptr;
    Tarvel::DMixIO *io;
    if (Is3DSource(identity)) {
        io = ::new (&m_pDMixIOMemBlock[assigned]) Tarvel::DMix3DIO();
        ++m_nAssignedDMix3DIOBlocks;
    } else {
        io = ::new (static_cast<void *>(&m_pDMixIOMemBlock[assigned])) Tarvel::DMixIO();
        ++m_nAssignedDMixIOBlocks;
    }
    io->SetDMixID(static_cast<int>(identity));
    io->SetDMixOutputPtr(outputBlock);
    m_pDMixIOObj[assigned] = io;
    // The mixer side hears of the record when its id and any output block are set but its input
    // block is still null. GetObjectPtr attaches that at the first input reference, so a receiver
    // has to keep the record and not the block address.
    if (mpMixerInterface)
        mpMixerInterface->ConnectDMixIO(io);
    return io;
}

// Called once per master channel, so several calls may name one object. The first makes the
// record, and a record keeps the first output block it was given.
int JyxMixMap::SETSFXID(uint32_t identity, int32_t *outputBlock) {
    identity &= MixId::kDMixIOMask;
    Tarvel::DMixIO *io = FindDMixIO(identity);
    if (!io) {
        AssignDMixIO(identity, outputBlock);
    } else if (!io->m_pDMixOutputBlock) {
        io->SetDMixOutputPtr(outputBlock);
    }
    // Clears the 30 packed outputs and sets the enable word. Channels of one object share the
    // block, so this must stay before any mixing: a later call would wipe values already written.
    if (outputBlock) {
        for (int w = 0; w < 15; ++w)
            outputBlock[w] = 0;
        outputBlock[15] = 1;
    }
    return 1;
}

st3DMixCtlUniqueData *JyxMixMap::Get3DControl(uint32_t ref) {
    if (MixId::Kind(ref) != 4)
        return nullptr;
    JyxMixMapState *first = GetState(static_cast<int>(MixId::State(ref)), 0);
    st3DMixCtlProc *p = first ? first->Get3DMixCtlProc(static_cast<int>(MixId::Element(ref)),
                                                       static_cast<int>(MixId::Instance(ref)))
                              : nullptr;
    return p ? p->p3DMixCtlData_U : nullptr;
}

// Resolves an id to the address of the value it stands for. For controls, 3D controls and events,
// channel chooses between two outputs: true gives the one mix channels read, false the one used as
// a scale. For kinds 1 to 3 the flag makes no difference. The address points into the map's arrays
// and is valid only until DestroyMainMixMap frees them.
int *JyxMixMap::GetObjectPtr(uint32_t ref, bool channel) {
    const int s = static_cast<int>(MixId::State(ref)), i = static_cast<int>(MixId::Instance(ref));
    const int e = static_cast<int>(MixId::Element(ref));
    JyxMixMapState *first = GetState(s, 0);
    switch (MixId::Kind(ref)) {
    case 0:
        if (stMixCtlProc *p = first ? first->GetMixCtlProc(e, i) : nullptr)
            return channel ? &p->pudata->CmpdBOut : &p->pudata->pstCurveData->Q15Output;
        return nullptr;
    case 1:
        if (ref & MixId::kSubChannelBit) {
            stSubMixChProc *p = first ? first->GetSubMixChProc(e, i) : nullptr;
            return p ? &p->pMixChData_U->Output : nullptr;
        } else {
            stMasterMixChProc *p = first ? first->GetMasterMixChProc(e, i) : nullptr;
            return p ? &p->pMixChData_U->Output : nullptr;
        }
    case 2:
    case 3: {
        const uint32_t id = ref & MixId::kDMixIOMask;
        // Asking for the address has effects: a missing record is created and reported to the
        // mixer, and a missing input block is taken from the pool.
        Tarvel::DMixIO *io = FindDMixIO(id);
        if (!io)
            io = AssignDMixIO(id);
        if (!io)
            return nullptr;
        if (!io->m_pDMixInputBlock) {
            if (!m_pDynMixInputBlocks || m_nAssignedInputBlocks >= m_nInputBlocks)
                return nullptr;
            // Blocks are handed out in order of first use and zeroed, so an input that the game
            // has not written yet reads as 0.
            int32_t *block = m_pDynMixInputBlocks + 16 * m_nAssignedInputBlocks++;
            for (int w = 0; w < 16; ++w)
                block[w] = 0;
            io->SetDMixInputPtr(block);
        }
        return &io->m_pDMixInputBlock[ref & 0xF];
    }
    case 4:
        if (st3DMixCtlUniqueData *d = Get3DControl(ref))
            return channel ? &d->dBRolloff : &d->q15Rolloff;
        return nullptr;
    case 5:
        if (stEvtMixCtlProc *p = first ? first->GetEvtMixCtlProc(e, i) : nullptr)
            return channel ? &p->pData_U->output : &p->pData_U->qoutput;
        return nullptr;
    default:
        return nullptr;
    }
}

// Replaces the id in the word by a 32-bit pointer to its value. A reference that leads nowhere is
// pointed at DUMMYINPUT, so readers need no null check. It must run just once per word, as the id
// is gone afterwards and the pointer bits would be taken for one.
void JyxMixMap::Connect(MixRefWord &word, bool channel) {
    int *p = GetObjectPtr(word, channel);
    bPtr32<int> at{0};
    at.set(p ? p : &DUMMYINPUT);
    word = at.Offset;
}

void JyxMixMap::ConnectMixMap() {
    // Output targets go first, so their records already carry the output block when AssignDMixIO
    // reports them to the mixer. An input reference met first would create the record without it.
    for (int k = 0; k < m_nUniqueMasterChannels; ++k)
        SETSFXID(m_pMasterChData_U[k].outputID, m_pMasterChData_U[k].pOutputs);
    for (int b = 0; b < kShapeBuckets; ++b)
        for (int k = 0; k < m_CurveProcsTotal[b][1]; ++k) {
            stCurveDataProc &c = m_pCurveDataArray[mCurveBucketStart[b] + k];
            int *p = GetObjectPtr(c.nINPUTID, false);
            c.pInputParam.set(p ? p : &DUMMYINPUT);
        }
    for (int k = 0; k < m_ScaleParamsAdded; ++k)
        Connect(m_pScalePtrArray[k], false);
    for (int k = 0; k < m_nUnique3DMixCtls; ++k)
        Connect(m_p3DMixCtlData_U[k].pInputs, false);
    for (int k = 0; k < m_nUniqueEvtMixCtls; ++k)
        Connect(m_pEvtMixCtlData_U[k].pTriggerPtr, false);
    for (int k = 0; k < m_CurrentSubInputBlockOffset; ++k)
        Connect(m_pSubChannelInputs[k], true);
    for (int k = 0; k < m_nUniqueMasterChannels; ++k) {
        stMasterMixChProc &p = m_pMasterChProc[k];
        const int level = p.pMixChData_S->NumInputs & 0xFFFF, n3D = p.pMixChData_S->NumInputs >> 16;
        for (int j = 0; j < level; ++j)
            Connect(p.pMixChData_U->pInputs[j], true);
        // These words get the address of the whole 3D record, and no dummy stands in for one that
        // is not found: its pointer is null, which readers must be ready for.
        for (int j = 0; j < n3D; ++j) {
            bPtr32<st3DMixCtlUniqueData> d{0};
            d.set(Get3DControl(p.pMixChData_U->p3DData[j]));
            p.pMixChData_U->p3DData[j] = d.Offset;
        }
    }
}

// Controls are created in a first pass over the states and channels in a second. The 3D sources
// are gathered between the two, once every 3D control exists, and must be known before
// AssignDMixIO chooses the kind of a record.
void JyxMixMap::PrepareMixMap() {
    AllocateMixerMemory();
    for (int s = 0; s < mNumStates; ++s) {
        const int copies = GetCopies(s);
        for (int i = 0; i < copies; ++i)
            CreateMainMapState(s, copies, i);
    }
    AllocateInputArrays();
    for (int s = 0; s < mNumStates; ++s) {
        const int copies = GetCopies(s);
        stMixMapStateHdr *h = GetStateHeader(s);
        const auto *mm = h ? Section<stMixChHdr>(h, h->OffsetMasterMixData) : nullptr;
        for (int i = 0; i < copies; ++i) {
            JyxMixMapState *copy = GetState(s, i);
            if (i == 0) {
                mFirstShared[kSub][s] = m_AssignedSubShared;
                mFirstShared[kMaster][s] = m_AssignedMasterShared;
            }
            copy->CreateSubMixChannels();
            copy->CreateMasterMixChannels();
        }
        // The set one more copy would have used stays unwritten.
        if (mm && copies > 0)
            m_CurrentMasterOutputBlockOffset += mm->NumUniqueSFXOBJs;
    }
    InitMainMapStates();
}

void JyxMixMap::DestroyMainMixMap() {
    // No object keeps a record that is about to go.
    const int assigned = m_nAssignedDMixIOBlocks + m_nAssignedDMix3DIOBlocks;
    for (int k = 0; k < assigned && m_pDMixIOObj; ++k) {
        if (mpMixerInterface)
            mpMixerInterface->DisconnectDMixIO(m_pDMixIOObj[k]);
        m_pDMixIOObj[k]->~DMixIO();
    }
    m_nAssignedDMixIOBlocks = m_nAssignedDMix3DIOBlocks = 0;
    for (int k = 0; k < m_nStateMapCount && m_pStateProcMemBlock; ++k)
        m_pStateProcMemBlock[k].~JyxMixMapState();
    // Holds the addresses of the pointer members, so that one loop can free each table and set the
    // member to null. A new table has to be added here as well as to the allocation.
    void **blocks[] = {
        reinterpret_cast<void **>(&m_pStateProcs),
        reinterpret_cast<void **>(&m_pMasterChannelInputs),
        reinterpret_cast<void **>(&m_pSubChannelInputs),
        reinterpret_cast<void **>(&m_pMasterChannelOutputArrayBlock),
        reinterpret_cast<void **>(&m_pStateProcMemBlock),
        reinterpret_cast<void **>(&m_pScalePtrArray),
        reinterpret_cast<void **>(&m_pCurveDataArray),
        reinterpret_cast<void **>(&m_pMixCtlData_S),
        reinterpret_cast<void **>(&m_pMixCtlData_U),
        reinterpret_cast<void **>(&m_pMixCtlProc),
        reinterpret_cast<void **>(&m_pEvtMixCtlProc),
        reinterpret_cast<void **>(&m_pEvtMixCtlData_S),
        reinterpret_cast<void **>(&m_pEvtMixCtlData_U),
        reinterpret_cast<void **>(&m_p3DMixCtlProc),
        reinterpret_cast<void **>(&m_p3DMixCtlData_S),
        reinterpret_cast<void **>(&m_p3DMixCtlData_U),
        reinterpret_cast<void **>(&m_pSubChData_S),
        reinterpret_cast<void **>(&m_pSubChData_U),
        reinterpret_cast<void **>(&m_pSubChProc),
        reinterpret_cast<void **>(&m_pMasterChData_S),
        reinterpret_cast<void **>(&m_pMasterChData_U),
        reinterpret_cast<void **>(&m_pMasterChProc),
        reinterpret_cast<void **>(&m_pDynMixInputBlocks),
        reinterpret_cast<void **>(&m_pDMixIOObj),
        reinterpret_cast<void **>(&m_pDMixIOMemBlock),
        reinterpret_cast<void **>(&m3DSources),
    };
    for (void **b : blocks) {
        Free(*b);
        *b = nullptr;
    }
    // With these at zero a second call finds no state objects to destroy, and AssignDMixIO refuses
    // new records.
    m_nStateMapCount = 0;
    m_nTotalDMixIO = 0;
}

// The lookup starts at copy 0, since the getter called on it reaches the other copies. An unknown
// state, copy or element gives null.
stMasterMixChProc *JyxMixMap::GetMasterMixChProc(uint32_t identity) {
    JyxMixMapState *first = GetState(static_cast<int>(MixId::State(identity)), 0);
    return first ? first->GetMasterMixChProc(static_cast<int>(MixId::Element(identity)),
                                             static_cast<int>(MixId::Instance(identity)))
                 : nullptr;
}
