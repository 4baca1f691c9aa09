#pragma once
// Stitched samples: a sound effect made of several short samples of a module
// bank, each with its own volume, pitch, pan, offset and random spread. The
// definitions come from a chunk used in place; the player keeps them by
// type, queues the samples a stitch wants and starts them once a frame,
// keeping each type within a budget of 25 playing samples.

#include "Nokra/bPtr32.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"
#include "UTL/UTLVector.hpp"

#include <cstddef>
#include <cstdint>

struct bChunk;
struct SlotPool;

namespace Ruri {
class DARU_StichCollision;
class DARU_StichWoosh;
} // namespace Ruri

enum STICH_TYPE {
    STICH_TYPE_UNKNOWN = -1,
    STICH_TYPE_COLLISION = 0,
    STICH_TYPE_WOOSH = 1,
    STICH_TYPE_STATIC = 2,
    MAX_NUM_STICH_TYPE = 3,
};

enum eSTITCH_PLAY_STATUS {
    eSTITCH_PLAY_STATUS_OFF = 0,
    eSTITCH_PLAY_STATUS_QUEUED = 1,
    eSTITCH_PLAY_STATUS_PLAYING = 2,
};

constexpr unsigned int BCHUNK_SOUND_STICHS = 0x8003B500;
constexpr unsigned int BCHUNK_SOUND_STICH = 0x3B502;

struct SND_SampleRef {
    uint32_t SampleIndex;
    int16_t eStichType;
    uint16_t Volume;
    uint16_t Pitch;
    uint16_t Offset;
    uint16_t Az;
    uint16_t RND_Vol;
    int16_t RND_Pitch;
    uint8_t Priority;
    uint8_t eRollOffType;
};
static_assert(sizeof(SND_SampleRef) == 20);

struct SND_Stich {
    uint32_t NameHash;
    uint16_t Volume;
    uint16_t StichIndex;
    int8_t eStichType;
    uint8_t Num_SampleRefs;
    int16_t RND_Pitch;
    uint16_t RND_Vol;
    uint16_t Pad;
    // Written on load: the stitch's reference array in the chunk.
    bPtr32<SND_SampleRef> pSampleRefList;
};
static_assert(sizeof(SND_Stich) == 20);

struct SND_Params {
    int ID = 0;
    int Vol = 32767;
    int Pitch = 4096;
    int Az = 0;
    int Mag = 0;
    int RVerb = 0;
};

class cStichWrapper;
class cSampleWarpper;

struct SampleQueueItem {
    cSampleWarpper *pSample = nullptr;
    cStichWrapper *pStitch = nullptr;
};

class cSampleWarpper {
public:
    // The playing samples of each type (the budget's count).
    typedef UTL::FixedVector<cSampleWarpper *, 25> ActiveSet;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);

    explicit cSampleWarpper(const SND_SampleRef &ref);
    ~cSampleWarpper();
    cSampleWarpper(const cSampleWarpper &) = delete;
    cSampleWarpper &operator=(const cSampleWarpper &) = delete;

    void Initialize() { m_eIsPlaying = eSTITCH_PLAY_STATUS_QUEUED; }
    void Play(const SND_Params *params);
    void Update(const SND_Params *params);
    void Destroy();
    STICH_TYPE GetType() const;
    static int Prune(STICH_TYPE type, int priority, int count);
    static ActiveSet &GetActiveSet(int type) { return sActive[type]; }

    eSTITCH_PLAY_STATUS m_eIsPlaying = eSTITCH_PLAY_STATUS_OFF;
    SND_SampleRef SampleRefData;
    Ruri::DARU_StichCollision *DARU_ActiveSampleCol = nullptr;
    Ruri::DARU_StichWoosh *DARU_ActiveSampleWsh = nullptr;
    int m_nLocalVolume = 0;
    int m_nLocalPitch = 0;

    static ActiveSet sActive[MAX_NUM_STICH_TYPE];
};

void KillSample(cSampleWarpper *sample);

class cStichWrapper : public AudioMemBase {
public:
    static constexpr int kMaxSamples = 18;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);

    explicit cStichWrapper(const SND_Stich &stitch);
    ~cStichWrapper() override;

    void Play(int vol, int pitch, int az);
    void Play(const SND_Params *params);
    void Update(const SND_Params *params);
    void Destroy();
    bool IsPlaying() const { return bIsPlaying; }
    int NumSamples() const;

    SND_Params SndParams;
    SND_Stich StichData;
    bool bIsPlaying = false;
    cSampleWarpper *ActiveSamplesRefs[kMaxSamples] = {};
};

class cSTICH_PlayBack : public AudioMemBase {
public:
    static constexpr int kMaxStichsPerType = 512;
    static constexpr int kSampleBudget = 25;
    static constexpr int kQueueSize = 43;
    typedef UTL::FixedVector<SND_Stich *, kMaxStichsPerType> StichListType;
    typedef UTL::FixedVector<SampleQueueItem, kQueueSize> QueueType;

    cSTICH_PlayBack();
    ~cSTICH_PlayBack() override;

    bool AddStich(STICH_TYPE type, SND_Stich &stitch);
    // The index-th stitch of the type; the first when the index is outside
    // the list; null when the type has none.
    SND_Stich *GetStich(STICH_TYPE type, int index);
    StichListType *GetStichList(STICH_TYPE type);
    void Update(float dt);
    void DestroyAllStichs();

    static bool QueueSampleRequest(SampleQueueItem &item);
    static void RemoveFromList(SampleQueueItem item);
    static int Prune(STICH_TYPE type, int priority, int count);
    static int NumQueued(STICH_TYPE type);
    static int NumPlaying(STICH_TYPE type);

    StichListType StichList[MAX_NUM_STICH_TYPE];

    static SlotPool *mSampleRefSlotPool;
    static SlotPool *mStitchSlotPool;
    static QueueType mQueuedSampleList[MAX_NUM_STICH_TYPE];
};

// Bytes of sample references loaded.
extern int GlobalStichSizes;

int LoaderSoundStichs(bChunk *chunk);
int UnloaderSoundStichs(bChunk *chunk);
const char *GetStichTypeName(STICH_TYPE type);
