#pragma once
// The prepared mix map: its state copies (one per sound state of a mix
// state's manager), the run-time records of every curve, control and channel,
// and the connection records through which sound objects and controllers
// give their inputs and take their outputs. Preparation sizes every block
// from a pre-pass, creates the copies' elements, expands references across
// states and connects each to a live value; processing runs once a frame.
//
// Words that preparation turns from a mixer identity into a pointer (scale
// entries, channel inputs, 3D sources, event triggers) are 32-bit arena
// offsets, so that they fit where the identity was.

#include "Nokra/bPtr32.hpp"
#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "QivXSound/Dynamic_Mixer/MixerMemBase.hpp"

#include <cstdint>

class JyxMixMap;
class JyxMixMaster;
namespace Tarvel {
class IDynamicMixer;
}

// A reference before connection, an arena offset after.
using MixRefWord = uint32_t;

struct stCurveDataProc {
    uint32_t nINPUTID;
    bPtr32<int> pInputParam;
    int32_t dBOutput;
    int32_t Q15Output;
};

struct stMixCtlSharedData {
    stMixCtlParams *pstMixCtlParms;
    uint32_t MIXCTLOBJID;
    int32_t nOffset;
    int32_t nRatio;
};
struct stMixCtlUniqueData {
    stCurveDataProc *pstCurveData;
    MixRefWord *ppScaleRatios;
    int32_t CmpdBOut;
};
struct stMixCtlProc {
    stMixCtlSharedData *psdata;
    stMixCtlUniqueData *pudata;
};

struct st3DMixCtlSharedData {
    const uint32_t *pMapParams;
    const st3DStateParams *pCurStateParams;
    int32_t CurCamState;
    int32_t PrevCamState;
    int32_t msSinceCamTrans;
};
struct st3DMixCtlUniqueData {
    uint32_t nINPUTID;
    // The source's reference, then its input block.
    MixRefWord pInputs;
    int32_t azimuth;
    int32_t dBRolloff;
    int32_t q15Rolloff;
    int32_t DopplerCents;
    float fPrevDist;
    float fPrevDeltaDist;
};
struct st3DMixCtlProc {
    st3DMixCtlSharedData *p3DMixCtlData_S;
    st3DMixCtlUniqueData *p3DMixCtlData_U;
};

struct stMixChSharedData {
    const stSubMixChParams *pMapParams;
    uint32_t MIXCHINID;
    int32_t NumInputs;
};
struct stMixChUniqueData {
    MixRefWord *pInputs;
    int32_t Output;
};
struct stSubMixChProc {
    stMixChSharedData *pMixChData_S;
    stMixChUniqueData *pMixChData_U;
};

struct stMasterMixChSharedData {
    stMasterMixChParams *pMapParams;
    uint32_t MIXCHINID;
    // Bits 0-15 the level inputs, 16-31 the 3D inputs.
    int32_t NumInputs;
    const uint32_t *pPRESETS;
};
struct stMasterMixChUniqueData {
    uint32_t outputID;
    MixRefWord *pInputs;
    int32_t Output;
    MixRefWord *p3DData;
    int32_t *pOutputs;
};
struct stMasterMixChProc {
    stMasterMixChSharedData *pMixChData_S;
    stMasterMixChUniqueData *pMixChData_U;
};

enum eEnvelopeStage {
    eEnvelopeStage_Off = 0,
    eEnvelopeStage_Attack = 1,
    eEnvelopeStage_Decay = 2,
    eEnvelopeStage_Sustain = 3,
    eEnvelopeStage_Release = 4,
};

struct stEvtMixCtlSharedData {
    stMixEvtParams *pMapParms;
    int32_t nOffset;
    int32_t nRatio;
};
struct stEvtMixCtlUniqueData {
    eEnvelopeStage eCurrentStage;
    float msStageElapsed;
    int32_t qStart;
    float msStart;
    MixRefWord pTriggerPtr;
    MixRefWord *ppScaleRatios;
    int32_t output;
    int32_t qoutput;
};
struct stEvtMixCtlProc {
    stEvtMixCtlSharedData *pData_S;
    stEvtMixCtlUniqueData *pData_U;
};

struct stMixStateParams {
    stMixCtlProc *pMixCtlProcs;
    stSubMixChProc *pSubMixChProcs;
    stMasterMixChProc *pMasterMixChProcs;
    st3DMixCtlProc *p3DMixCtlProc;
    stEvtMixCtlProc *pEvtMixCtlProc;
};

// One copy of one mix state; the copies of a state are consecutive.
class JyxMixMapState : public MixerMemBase {
public:
    virtual ~JyxMixMapState() {}
    virtual void Initialize(JyxMixMap *map, int state, int copies, int copyIndex);
    void AddMixState(int copyIndex, JyxMixMapState *first);
    void SetFirstStateInst(JyxMixMapState *first) { m_pFirstInstance = first; }
    int GetStateRefCount() const { return m_pFirstInstance ? m_pFirstInstance->m_ThisStateRefCnt : 0; }
    JyxMixMapState *GetMixMapProc(int j) { return m_pFirstInstance + j; }

    stMixCtlProc *GetMixCtlProc(int element, int copy);
    st3DMixCtlProc *Get3DMixCtlProc(int element, int copy);
    stEvtMixCtlProc *GetEvtMixCtlProc(int element, int copy);
    stSubMixChProc *GetSubMixChProc(int element, int copy);
    stMasterMixChProc *GetMasterMixChProc(int element, int copy);

    void CreateMixCtls();
    void Create3DMixCtls();
    void CreateEvtMixCtls();
    void CreateSubMixChannels();
    void CreateMasterMixChannels();
    void InitializeSubChannels();
    void InitializeMasterChannels();

    JyxMixMap *m_pJyxMixMap = nullptr;
    stMixStateParams m_MixStateParams{};
    stMixMapStateHdr *m_pMMStateHdr = nullptr;
    stMixCtlHdr *m_pMixCtlHdr = nullptr;
    st3DMixCtlHdr *m_p3DMixCtlHdr = nullptr;
    stMixEventHdr *m_pEvtMixCtlHdr = nullptr;
    stMixChHdr *m_pMixChHdr = nullptr;
    stMixChHdr *m_pSubChHdr = nullptr;
    int32_t *m_pChOutArrays = nullptr;
    int m_StateIndex = 0;
    int m_ThisStateRefCnt = 0;
    int m_ObjectIndex = 0;
    int m_NumStateCopies = 0;
    int m_MixCtlsAdded = 0;
    int m_3DMixCtlsAdded = 0;
    int m_EvtMixCtlsAdded = 0;
    int m_SubMixChannelsAdded = 0;
    int m_MasterChannelsAdded = 0;
    JyxMixMapState *m_pFirstInstance = nullptr;
};

class JyxMixMap : public MixerMemBase {
public:
    // Curve-record buckets: the ten shapes and the shapes above them.
    static constexpr int kShapeBuckets = 16;

    JyxMixMap() {}
    virtual ~JyxMixMap() { DestroyMainMixMap(); }
    virtual void InitMixMap(int *image, JyxMixMap *map);
    virtual void ProcessMixMap(float dt, int camState);

    void Init(JyxMixMaster *master) { m_pJyxMixMaster = master; }
    void AssignSFXCallbacks(Tarvel::IDynamicMixer *mixer) { mpMixerInterface = mixer; }
    // The rest of the preparation after InitMixMap: blocks, copies,
    // channels and connections.
    void PrepareMixMap();
    void DestroyMainMixMap();

    // The copy of state s, or null.
    JyxMixMapState *GetState(int s, int copy);
    stMasterMixChProc *GetMasterMixChProc(uint32_t identity);
    int SETSFXID(uint32_t identity, int32_t *outputBlock);
    int GetCopies(int s) const { return s >= 0 && s < mNumStates ? m_StateRefCount[s] : 0; }
    stMixMapStateHdr *GetStateHeader(int s);
    template <class T> T *Section(stMixMapStateHdr *h, int32_t offset) {
        return offset == -1 ? nullptr : reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(h) + offset);
    }
    int TotalDMixIO() const { return m_nTotalDMixIO; }
    int AssignedDMixIO() const { return m_nAssignedDMixIOBlocks + m_nAssignedDMix3DIOBlocks; }
    Tarvel::DMixIO *GetDMixIO(int i) { return i >= 0 && i < m_nTotalDMixIO ? m_pDMixIOObj[i] : nullptr; }

    // The steps of a frame.
    void UpdateCurves();
    void UpdateMixCtls();
    void Update3DMixCtls();
    void UpdateEvtMixCtls();
    void UpdateAREvent(stEvtMixCtlProc &p, bool triggered);
    void UpdateASREvent(stEvtMixCtlProc &p, bool triggered);
    void UpdateADSREvent(stEvtMixCtlProc &p, bool triggered);
    void UpdateLFOEvent(stEvtMixCtlProc &) {}
    void UpdateSubChannels();
    void UpdateMasterChannels();
    void MixMasterChannels();

    // Creation of one copy's elements (from JyxMixMapState).
    void CreateMixCtl(JyxMixMapState &copy, stMixCtlParams *record, int element);
    void Create3DMixCtl(JyxMixMapState &copy, uint32_t *record, int element);
    void CreateEvtMixCtl(JyxMixMapState &copy, stMixEvtParams *record, int element);
    void CreateSubChannel(JyxMixMapState &copy, stSubMixChParams *record, int element);
    void CreateMasterChannel(JyxMixMapState &copy, stMasterMixChParams *record, int element, int32_t *&block,
                             uint32_t &previous);
    // Expands `count` references of copy i of state s into `out`: own state
    // the copy's instance, another state one entry per copy of it.
    int ExpandRefs(const uint32_t *refs, int count, int s, int copy, MixRefWord *out, int room);

    // Header.
    int mNumStates = 0;
    int m_StateRefCount[kMaxMixMapStates] = {};
    Tarvel::IDynamicMixer *mpMixerInterface = nullptr;
    JyxMixMaster *m_pJyxMixMaster = nullptr;
    stMixMapHdr *m_pMMHdr = nullptr;
    int *m_pMixMap = nullptr;
    int m_MapType = 0;
    int m_PrevCamState = -1;
    int m_CurCamState = -1;
    float m_fDeltaTime = 0.0f;
    float m_msDeltaTime = 0.0f;
    JyxMixMap *m_pMasterMixMap = nullptr;
    int m_dummyout = 0;
    // The shared zero word unresolved references read (in the arena, as the
    // map object is).
    int DUMMYINPUT = 0;

    // State objects.
    JyxMixMapState **m_pStateProcs = nullptr;
    JyxMixMapState *m_pStateProcMemBlock = nullptr;
    int m_nStateMapCount = 0;

    // Connection records.
    Tarvel::DMixIO **m_pDMixIOObj = nullptr;
    Tarvel::DMix3DIO *m_pDMixIOMemBlock = nullptr;
    int m_nTotalDMixIO = 0;
    int m_nTotalDMix3DIO = 0;
    int m_nAssignedDMixIOBlocks = 0;
    int m_nAssignedDMix3DIOBlocks = 0;
    int m_nAssignedInputBlocks = 0;
    int m_nAssignedMixMapStates = 0;

    // Sizes from the pre-pass.
    int m_SharedMixCtlCount = 0;
    int m_SharedMixCtlsAssigned = 0;
    int m_UniqueMixCtlsAssigned = 0;
    int m_CurveProcsAdded = 0;
    int m_ScaleParamsAdded = 0;
    int m_ScaleParamsIDCount = 0;
    int m_CurveProcsTotal[kShapeBuckets][2] = {};
    int m_SharedSubMixCount = 0;
    int m_SharedMasterMixCount = 0;
    int m_Shared3DMixCtlCount = 0;
    int m_SharedEvtMixCtlCount = 0;
    int m_MixCtlsAdded = 0;
    int m_3DMixCtlsAdded = 0;
    int m_SubMixChannelsAdded = 0;
    int m_MasterChannelsAdded = 0;
    int m_EventCtlsAdded = 0;
    int m_nTotalMasterChannelInputs = 0;
    int m_nTotalSubChannelInputs = 0;
    int m_nTotalUniqueMasterChannels = 0;
    int m_nUniqueMixCtls = 0;
    int m_nUnique3DMixCtls = 0;
    int m_nUniqueEvtMixCtls = 0;
    int m_nUniqueSubChannels = 0;
    int m_nUniqueMasterChannels = 0;
    int m_nInputBlocks = 0;

    // Cursors.
    int m_nAssignedMixCtlProc = 0;
    int m_AssignedMixCtlsShared = 0;
    int m_AssignedMixCtlsUnique = 0;
    int m_nAssignedSubProc = 0;
    int m_nAssignedMasterProc = 0;
    int m_nAssigned3DProc = 0;
    int m_nAssignedEvtProc = 0;
    int m_AssignedSubShared = 0;
    int m_AssignedMasterShared = 0;
    int m_Assigned3DShared = 0;
    int m_AssignedEvtShared = 0;
    int m_CurrentStateProcBlockOffset = 0;
    int m_CurrentMasterInputBlockOffset = 0;
    int m_CurrentSubInputBlockOffset = 0;
    int m_CurrentMasterOutputBlockOffset = 0;

    // Blocks.
    int32_t *m_pMasterChannelOutputArrayBlock = nullptr;
    int32_t *m_pDynMixInputBlocks = nullptr;
    MixRefWord *m_pScalePtrArray = nullptr;
    stCurveDataProc *m_pCurveDataArray = nullptr;
    stMixCtlSharedData *m_pMixCtlData_S = nullptr;
    stMixCtlUniqueData *m_pMixCtlData_U = nullptr;
    stMixCtlProc *m_pMixCtlProc = nullptr;
    stEvtMixCtlProc *m_pEvtMixCtlProc = nullptr;
    stEvtMixCtlSharedData *m_pEvtMixCtlData_S = nullptr;
    stEvtMixCtlUniqueData *m_pEvtMixCtlData_U = nullptr;
    st3DMixCtlProc *m_p3DMixCtlProc = nullptr;
    st3DMixCtlSharedData *m_p3DMixCtlData_S = nullptr;
    st3DMixCtlUniqueData *m_p3DMixCtlData_U = nullptr;
    stMixChSharedData *m_pSubChData_S = nullptr;
    stMixChUniqueData *m_pSubChData_U = nullptr;
    stSubMixChProc *m_pSubChProc = nullptr;
    stMasterMixChSharedData *m_pMasterChData_S = nullptr;
    stMasterMixChUniqueData *m_pMasterChData_U = nullptr;
    stMasterMixChProc *m_pMasterChProc = nullptr;
    MixRefWord *m_pMasterChannelInputs = nullptr;
    MixRefWord *m_pSubChannelInputs = nullptr;

private:
    void PreProcessMixMap();
    void AllocateMixerMemory();
    void CreateMainMapState(int s, int copies, int i);
    void AllocateInputArrays();
    void InitMainMapStates();
    void AllocateDMixIOArrays();
    void ConnectMixMap();
    // Where a reference reads its value, by its kind (Part of connection).
    int *GetObjectPtr(uint32_t ref, bool channel);
    st3DMixCtlUniqueData *Get3DControl(uint32_t ref);
    Tarvel::DMixIO *FindDMixIO(uint32_t identity);
    Tarvel::DMixIO *AssignDMixIO(uint32_t identity, int32_t *outputBlock = nullptr);
    void Connect(MixRefWord &word, bool channel);
    bool Is3DSource(uint32_t identity) const;
    // The first shared record of each kind of state s (the first copy's).
    int mFirstShared[5][kMaxMixMapStates] = {};
    uint32_t *m3DSources = nullptr;
    int mNum3DSources = 0;
    int mCurveBucketStart[kShapeBuckets] = {};
    int mCurveRecords = 0;
};
