/*
 * Plays stitches, which are groups of samples started together, and loads them from a chunk.
 * Starting a stitch only creates and queues its samples; the player's Update empties the queues
 * and starts the modules, and later stitch updates pass on parameters and delete the samples that
 * have ended. Queues, active sets and pools are static, so all players and wrappers share them.
 * The stitch lists hold pointers straight into the chunk's data, so that data must stay in place
 * until the lists are cleared.
 */
#include "QivXSound/STICH_Playback.hpp"

#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"

#include <cstdio>
#include <cstdlib>

SlotPool *cSTICH_PlayBack::mSampleRefSlotPool = nullptr;
SlotPool *cSTICH_PlayBack::mStitchSlotPool = nullptr;
// One queue per type; the entries are raw pointers to samples owned by their stitch wrapper, so a
// sample must leave the queue before it is deleted.
cSTICH_PlayBack::QueueType cSTICH_PlayBack::mQueuedSampleList[MAX_NUM_STICH_TYPE];
cSampleWarpper::ActiveSet cSampleWarpper::sActive[MAX_NUM_STICH_TYPE];
int GlobalStichSizes = 0;

namespace {

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Guards every index into the per-type arrays; the type may come straight from loaded data.
bool ValidType(int type) {
    return type >= STICH_TYPE_COLLISION && type < MAX_NUM_STICH_TYPE;
}

// The pools live for the program once made: wrappers may outlive a player.
SlotPool *Pool(SlotPool *&pool, int size, int slots, const char *name) {
    // Made on first use; if that fails the pointer stays null and the next allocation tries again.
    if (!pool)
        pool = bNewSlotPool(size, slots, name, AudioMemoryPool < 0 ? 0 : AudioMemoryPool);
    return pool;
}

cSTICH_PlayBack::QueueType &Queue(int type) {
    return cSTICH_PlayBack::mQueuedSampleList[type];
}

} // namespace

const char *GetStichTypeName(STICH_TYPE) {
    return "";
}

void *cSampleWarpper::operator new(std::size_t size) noexcept {
    SlotPool *pool = Pool(cSTICH_PlayBack::mSampleRefSlotPool, static_cast<int>(sizeof(cSampleWarpper)), 129,
                          "SampleWrapper SlotPool");
    // A null result makes the new expression yield null without running the constructor, so
    // callers must test it. The size test keeps out a larger derived class that would not fit a
    // slot.
    return pool && size <= sizeof(cSampleWarpper) ? bMalloc(pool) : nullptr;
}

void cSampleWarpper::operator delete(void *p) {
    if (p)
        bFree(cSTICH_PlayBack::mSampleRefSlotPool, p);
}

void *cStichWrapper::operator new(std::size_t size) noexcept {
    SlotPool *pool = Pool(cSTICH_PlayBack::mStitchSlotPool, static_cast<int>(sizeof(cStichWrapper)), 45,
                          "Stitch SlotPool");
    return pool && size <= sizeof(cStichWrapper) ? bMalloc(pool) : nullptr;
}

void cStichWrapper::operator delete(void *p) {
    if (p)
        bFree(cSTICH_PlayBack::mStitchSlotPool, p);
}

// --- samples ---

cSampleWarpper::cSampleWarpper(const SND_SampleRef &ref) : SampleRefData(ref) {}

cSampleWarpper::~cSampleWarpper() {
    delete DARU_ActiveSampleCol;
    delete DARU_ActiveSampleWsh;
    DARU_ActiveSampleCol = nullptr;
    DARU_ActiveSampleWsh = nullptr;
    // Searches every set regardless of type or status, so none is left pointing at the deleted
    // sample.
    for (ActiveSet &set : sActive)
        set.erase_value(this);
}

// Turns an out-of-range number into STICH_TYPE_UNKNOWN, which callers test before indexing.
STICH_TYPE cSampleWarpper::GetType() const {
    return ValidType(SampleRefData.eStichType) ? static_cast<STICH_TYPE>(SampleRefData.eStichType)
                                               : STICH_TYPE_UNKNOWN;
}

// Starts the module for this sample, called when the player empties its queue. A sample that
// already has an instance is left alone, so a second call does not restart it.
void cSampleWarpper::Play(const SND_Params *params) {
    if (DARU_ActiveSampleCol || DARU_ActiveSampleWsh)
        return;
    static const SND_Params kNone;
    const SND_Params &p = params ? *params : kNone;
    const STICH_TYPE type = GetType();
    // A refused entry leaves the sample off, and the owning stitch deletes it at its next update.
    if (type != STICH_TYPE_UNKNOWN && !sActive[type].push_back(this)) {
        m_eIsPlaying = eSTITCH_PLAY_STATUS_OFF;
        return;
    }
    m_nLocalVolume = SampleRefData.Volume;
    // Drawn once per start and kept, so later updates scale the same volume instead of making it
    // waver.
    if (SampleRefData.RND_Vol)
        m_nLocalVolume -= QivXSound::Random(std::abs(static_cast<int>(SampleRefData.RND_Vol)));
    m_nLocalPitch = SampleRefData.Pitch;
    if (SampleRefData.RND_Pitch)
        m_nLocalPitch -= QivXSound::Random(std::abs(static_cast<int>(SampleRefData.RND_Pitch)));
    // Fixed point with 32768 as one: a local volume of 20000 with Vol 16384 gives 10000.
    const int vol = (m_nLocalVolume * p.Vol) >> 15;
    // A positive p.Pitch lowers the pitch: 2048 halves it, so 4096 becomes 2048.
    const int pitch =
        static_cast<int>(static_cast<float>(m_nLocalPitch) * static_cast<float>(4096 - p.Pitch) / 4096.0f);
    // Angles wrap at 16 bits: 0xF000 plus 0x2000 gives 0x1000.
    const int az = (p.Az + SampleRefData.Az) & 0xFFFF;
    m_eIsPlaying = eSTITCH_PLAY_STATUS_OFF;
    // Only these two types have a module class here; others stay off.
    if (type != STICH_TYPE_COLLISION && type != STICH_TYPE_WOOSH)
        return;
    QivXSound::SetRuriName(const_cast<char *>(GetStichTypeName(type)));
    Ruri::DARU_StichCollisionStruct d;
    d.type = Clamp(type, 0, 16);
    d.iD = static_cast<int>(SampleRefData.SampleIndex > 1023u ? 1023u : SampleRefData.SampleIndex);
    d.vol = Clamp(vol, 0, 32767);
    d.pitch = Clamp(pitch, 0, 8192);
    d.az = Clamp(az, 0, 65536);
    d.offset = Clamp(SampleRefData.Offset, 0, 4000);
    d.filter_DryFX = 32767;
    d.filter_WetFX = Clamp(p.RVerb, 0, 32767);
    d.filter_LoPass = 25000;
    d.filter_HiPass = 0;
    int refs = 0;
    if (type == STICH_TYPE_COLLISION) {
        DARU_ActiveSampleCol = new Ruri::DARU_StichCollision(d);
        refs = DARU_ActiveSampleCol ? DARU_ActiveSampleCol->GetRefCount() : 0;
    } else {
        // A separate struct type with the same values, copied field by field; the assertion
        // compares only the sizes.
        Ruri::DARU_StichWooshStruct w;
        static_assert(sizeof(w) == sizeof(d));
        w.type = d.type;
        w.iD = d.iD;
        w.vol = d.vol;
        w.pitch = d.pitch;
        w.az = d.az;
        w.offset = d.offset;
        w.filter_DryFX = d.filter_DryFX;
        w.filter_WetFX = d.filter_WetFX;
        w.filter_LoPass = d.filter_LoPass;
        w.filter_HiPass = d.filter_HiPass;
        DARU_ActiveSampleWsh = new Ruri::DARU_StichWoosh(w);
        refs = DARU_ActiveSampleWsh ? DARU_ActiveSampleWsh->GetRefCount() : 0;
    }
    // At least 3 references straight after creation count as started. With fewer the status stays
    // off, and the stitch's next update deletes the sample.
    m_eIsPlaying = refs >= 3 ? eSTITCH_PLAY_STATUS_PLAYING : eSTITCH_PLAY_STATUS_OFF;
}

// Passes the current parameters to the running instance and notices when it has ended.
void cSampleWarpper::Update(const SND_Params *params) {
    // Still waiting for the player's start: nothing to follow yet.
    if (m_eIsPlaying == eSTITCH_PLAY_STATUS_QUEUED)
        return;
    static const SND_Params kNone;
    const SND_Params &p = params ? *params : kNone;
    const int vol = Clamp((m_nLocalVolume * p.Vol) >> 15, 0, 32767);
    const int pitch = Clamp(m_nLocalPitch, 0, 8192);
    const int az = (p.Az + SampleRefData.Az) & 0xFFFF;
    const int wet = Clamp(p.RVerb, 0, 32767);
    int refs = 0;
    if (DARU_ActiveSampleCol) {
        DARU_ActiveSampleCol->SetVol(vol);
        DARU_ActiveSampleCol->SetPitch(pitch);
        DARU_ActiveSampleCol->SetAz(az);
        DARU_ActiveSampleCol->SetFilter_WetFX(wet);
        DARU_ActiveSampleCol->CommitMemberData();
        refs = DARU_ActiveSampleCol->GetRefCount();
    } else if (DARU_ActiveSampleWsh) {
        DARU_ActiveSampleWsh->SetVol(vol);
        DARU_ActiveSampleWsh->SetPitch(pitch);
        DARU_ActiveSampleWsh->SetAz(az);
        DARU_ActiveSampleWsh->SetFilter_WetFX(wet);
        DARU_ActiveSampleWsh->CommitMemberData();
        refs = DARU_ActiveSampleWsh->GetRefCount();
    }
    // Below 2 references the module has finished with it; having no instance at all counts as 0
    // and ends here too.
    if (refs < 2)
        Destroy();
}

// Stops the sound but leaves the object itself to its owner.
void cSampleWarpper::Destroy() {
    delete DARU_ActiveSampleCol;
    delete DARU_ActiveSampleWsh;
    DARU_ActiveSampleCol = nullptr;
    DARU_ActiveSampleWsh = nullptr;
    // Must be tested before the status is reset below, since only a playing sample is taken out of
    // its set here; the destructor covers the other cases.
    if (m_eIsPlaying == eSTITCH_PLAY_STATUS_PLAYING && GetType() != STICH_TYPE_UNKNOWN)
        sActive[GetType()].erase_value(this);
    m_eIsPlaying = eSTITCH_PLAY_STATUS_OFF;
}

void KillSample(cSampleWarpper *sample) {
    if (sample)
        sample->Destroy();
}

// Stops up to count active samples whose priority is at or below the given one and returns how
// many. One call takes at most 25; a caller that raises the priority step by step picks up the
// rest, because the test includes lower priorities.
int cSampleWarpper::Prune(STICH_TYPE type, int priority, int count) {
    if (count <= 0 || !ValidType(type))
        return 0;
    // Collected first, because stopping a sample erases it from the set being walked.
    cSampleWarpper *taken[25];
    int n = 0;
    for (cSampleWarpper *s : sActive[type]) {
        if (n >= count || n >= 25)
            break;
        if (s->m_eIsPlaying != eSTITCH_PLAY_STATUS_OFF && s->SampleRefData.Priority <= priority)
            taken[n++] = s;
    }
    for (int i = 0; i < n; ++i)
        KillSample(taken[i]);
    return n;
}

// --- stitches ---

cStichWrapper::cStichWrapper(const SND_Stich &stitch) : StichData(stitch) {}

cStichWrapper::~cStichWrapper() {
    Destroy();
}

// Capped because the result indexes the slots of ActiveSamplesRefs.
int cStichWrapper::NumSamples() const {
    int n = StichData.Num_SampleRefs;
    return n > kMaxSamples ? kMaxSamples : n;
}

void cStichWrapper::Play(int vol, int pitch, int az) {
    SndParams.Vol = vol;
    SndParams.Pitch = pitch;
    SndParams.Az = az;
    // Null means that SndParams is already filled in; members not set above keep their earlier
    // values.
    Play(nullptr);
}

// Queues a sample for each empty slot, then trims the type back to its budget. Nothing sounds
// until the player's next Update.
void cStichWrapper::Play(const SND_Params *params) {
    if (params) {
        SndParams = *params;
        // Scales by 32767/32768, so 20000 becomes 19999.
        SndParams.Vol = (SndParams.Vol * 32767) >> 15;
    }
    const int type = StichData.eStichType;
    const SND_SampleRef *refs = StichData.pSampleRefList.get();
    if (!ValidType(type) || !refs)
        return;
    for (int i = 0; i < NumSamples(); ++i) {
        // Replaying a stitch leaves its live samples running and fills only the free slots.
        if (ActiveSamplesRefs[i])
            continue;
        cSampleWarpper *s = new cSampleWarpper(refs[i]);
        // The pool has no slot left; the stitch plays on without this sample.
        if (!s)
            continue;
        ActiveSamplesRefs[i] = s;
        s->Initialize();
        SampleQueueItem item{s, this};
        // A full queue drops the sample.
        if (!cSTICH_PlayBack::QueueSampleRequest(item)) {
            // The queue did not take the pointer, so it can be deleted directly.
            delete s;
            ActiveSamplesRefs[i] = nullptr;
        }
    }
    bIsPlaying = true;
    const STICH_TYPE t = static_cast<STICH_TYPE>(type);
    // Queued samples count as well, since they are about to play.
    int excess =
        cSTICH_PlayBack::NumQueued(t) + cSTICH_PlayBack::NumPlaying(t) - cSTICH_PlayBack::kSampleBudget;
    // Sacrifices the lowest priorities first and, at each level, waiting samples before sounding
    // ones. With an excess of 3, two queued and one playing at priority 0 settle it in the first
    // pass. The samples just queued may be among those dropped.
    for (int p = 0; excess > 0 && p <= 255; ++p) {
        excess -= cSTICH_PlayBack::Prune(t, p, excess);
        if (excess > 0)
            excess -= cSampleWarpper::Prune(t, p, excess);
    }
}

void cStichWrapper::Update(const SND_Params *params) {
    if (!bIsPlaying)
        return;
    if (params)
        SndParams = *params;
    // Cleared, then set again by any sample that is not off. A queued sample counts, so a stitch
    // still waiting for the player is not taken for finished.
    bIsPlaying = false;
    for (cSampleWarpper *&s : ActiveSamplesRefs) {
        if (!s)
            continue;
        s->Update(&SndParams);
        if (s->m_eIsPlaying != eSTITCH_PLAY_STATUS_OFF) {
            bIsPlaying = true;
        } else {
            // This also collects samples that pruning has stopped, and frees the slot for the next
            // Play.
            delete s;
            s = nullptr;
        }
    }
}

void cStichWrapper::Destroy() {
    for (cSampleWarpper *&s : ActiveSamplesRefs) {
        if (!s)
            continue;
        // The queue would otherwise keep a pointer to the deleted sample.
        if (s->m_eIsPlaying == eSTITCH_PLAY_STATUS_QUEUED)
            cSTICH_PlayBack::RemoveFromList(SampleQueueItem{s, this});
        delete s;
        s = nullptr;
    }
    bIsPlaying = false;
}

// --- the player ---

cSTICH_PlayBack::cSTICH_PlayBack() {}

cSTICH_PlayBack::~cSTICH_PlayBack() {
    DestroyAllStichs();
}

// Stores the address, so the stitch must outlive its place in the list; a full list or an invalid
// type gives false.
bool cSTICH_PlayBack::AddStich(STICH_TYPE type, SND_Stich &stitch) {
    if (!ValidType(type))
        return false;
    if (!StichList[type].push_back(&stitch)) {
        bPrintf("AUD: stitch 0x%08X left out: %d stitches of type %d are loaded already\n", stitch.NameHash,
                kMaxStichsPerType, static_cast<int>(type));
        return false;
    }
    return true;
}

// An index out of range falls back to the first stitch; null comes back only for an invalid type
// or an empty list.
SND_Stich *cSTICH_PlayBack::GetStich(STICH_TYPE type, int index) {
    if (!ValidType(type) || StichList[type].empty())
        return nullptr;
    StichListType &list = StichList[type];
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : list[0];
}

cSTICH_PlayBack::StichListType *cSTICH_PlayBack::GetStichList(STICH_TYPE type) {
    return ValidType(type) ? &StichList[type] : nullptr;
}

// Starts everything queued, newest first within each type. The parameters are read from the stitch
// now, so changes made since its Play call still count.
void cSTICH_PlayBack::Update(float) {
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type) {
        QueueType &q = Queue(type);
        while (!q.empty()) {
            SampleQueueItem item = q.back();
            // Removed before it is played, so the loop always shrinks the queue.
            q.pop_back();
            if (item.pSample)
                item.pSample->Play(item.pStitch ? &item.pStitch->SndParams : nullptr);
        }
    }
}

// Empties the shared queues and this player's lists. Samples already playing are not stopped here;
// they belong to their stitch wrappers.
void cSTICH_PlayBack::DestroyAllStichs() {
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type) {
        QueueType &q = Queue(type);
        while (!q.empty()) {
            SampleQueueItem item = q.back();
            // Also erases the entry, which is what ends this loop: QueueSampleRequest chose the
            // queue by the same stitch type that the removal looks up.
            RemoveFromList(item);
        }
        StichList[type].clear();
    }
}

bool cSTICH_PlayBack::QueueSampleRequest(SampleQueueItem &item) {
    if (!item.pStitch || !ValidType(item.pStitch->StichData.eStichType))
        return false;
    return Queue(item.pStitch->StichData.eStichType).push_back(item);
}

void cSTICH_PlayBack::RemoveFromList(SampleQueueItem item) {
    if (item.pStitch && ValidType(item.pStitch->StichData.eStichType)) {
        QueueType &q = Queue(item.pStitch->StichData.eStichType);
        for (SampleQueueItem *i = q.begin(); i != q.end(); ++i)
            if (i->pSample == item.pSample && i->pStitch == item.pStitch) {
                // The search stops at once, since erasing disturbs the positions being walked.
                q.erase(i);
                break;
            }
    }
    // Runs even when no entry matched, so the sample ends up off either way.
    if (item.pSample)
        item.pSample->Destroy();
}

int cSTICH_PlayBack::Prune(STICH_TYPE type, int priority, int count) {
    if (count <= 0 || !ValidType(type))
        return 0;
    // Copied out first, because RemoveFromList erases from the queue being walked.
    SampleQueueItem taken[kQueueSize];
    int n = 0;
    for (const SampleQueueItem &i : Queue(type)) {
        if (n >= count)
            break;
        if (i.pSample && i.pSample->SampleRefData.Priority <= priority)
            taken[n++] = i;
    }
    for (int k = 0; k < n; ++k)
        RemoveFromList(taken[k]);
    return n;
}

int cSTICH_PlayBack::NumQueued(STICH_TYPE type) {
    return ValidType(type) ? static_cast<int>(Queue(type).size()) : 0;
}

int cSTICH_PlayBack::NumPlaying(STICH_TYPE type) {
    return ValidType(type) ? static_cast<int>(cSampleWarpper::GetActiveSet(type).size()) : 0;
}

// --- the chunk ---

namespace {

// Only reports; the caller decides whether to stop or to skip the pair.
void Refuse(int offset, const char *what) {
    bPrintf("AUD: the stitch chunk is refused from offset %d: %s\n", offset, what);
}

} // namespace

// Walks pairs of chunks, a stitch record followed by its sample references, and links each pair in
// place. Returns 0 only for a chunk that is not its own; refused records still give 1, and
// stitches accepted earlier stay loaded.
int LoaderSoundStichs(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SOUND_STICHS)
        return 0;
    char *data = chunk->GetData();
    const int size = chunk->GetSize();
    cSTICH_PlayBack *player = g_pQivXSound ? g_pQivXSound->GetStichPlayer() : nullptr;
    int at = 0;
    int loaded = 0;
    // Each nested chunk begins with 8 bytes of header, so a shorter remainder cannot hold one.
    while (size - at >= 8) {
        if (at % 4) {
            Refuse(at, "a pair off its word");
            break;
        }
        bChunk *head = reinterpret_cast<bChunk *>(data + at);
        // Any other id ends the walk without a message.
        if (head->GetID() != BCHUNK_SOUND_STICH)
            break;
        const int headSize = head->GetSize();
        if (headSize < static_cast<int>(sizeof(SND_Stich)) || headSize > size - at - 8) {
            Refuse(at, "the stitch record runs past the payload");
            break;
        }
        // With a pair at 0 and a 32-byte record the references start at 40; if they hold 48 bytes,
        // the next pair starts at 96.
        const int refsAt = at + 8 + headSize;
        if (size - refsAt < 8 || refsAt % 4) {
            Refuse(at, "the stitch has no sample-reference chunk");
            break;
        }
        bChunk *refs = reinterpret_cast<bChunk *>(data + refsAt);
        const int refsSize = refs->GetSize();
        if (refsSize < 0 || refsSize > size - refsAt - 8) {
            Refuse(at, "the sample references run past the payload");
            break;
        }
        SND_Stich *stitch = reinterpret_cast<SND_Stich *>(head->GetData());
        const int need = static_cast<int>(sizeof(SND_SampleRef)) * stitch->Num_SampleRefs;
        if (need > refsSize) {
            char text[128];
            std::snprintf(text, sizeof(text), "stitch 0x%08X names %d sample references, its chunk holds %d",
                          stitch->NameHash, static_cast<int>(stitch->Num_SampleRefs),
                          refsSize / static_cast<int>(sizeof(SND_SampleRef)));
            Refuse(at, text);
            // Both sizes have been checked by now, so the walk can step over this pair and carry
            // on.
            at = refsAt + 8 + refsSize;
            continue;
        }
        if (!bArenaContains(refs->GetData())) {
            Refuse(at, "the chunk is not in game memory");
            break;
        }
        // The type comes from the file: checked as a number before it is one.
        if (!ValidType(stitch->eStichType)) {
            char text[96];
            std::snprintf(text, sizeof(text), "stitch 0x%08X has type %d, which is none of the %d",
                          stitch->NameHash, static_cast<int>(stitch->eStichType),
                          static_cast<int>(MAX_NUM_STICH_TYPE));
            Refuse(at, text);
            at = refsAt + 8 + refsSize;
            continue;
        }
        // Written into the loaded record itself, which the player then uses without copying.
        stitch->pSampleRefList.set(reinterpret_cast<SND_SampleRef *>(refs->GetData()));
        if (player && player->AddStich(static_cast<STICH_TYPE>(stitch->eStichType), *stitch))
            ++loaded;
        // Added for every linked pair, even if the player is absent or its list is full.
        GlobalStichSizes += need;
        at = refsAt + 8 + refsSize;
    }
    SndLog("stitches loaded: %d (%d bytes of sample references)", loaded, GlobalStichSizes);
    return 1;
}

namespace {
// Constructed at program start, tying the chunk id to its load and unload functions.
bChunkLoader gSoundStichsLoader(BCHUNK_SOUND_STICHS, LoaderSoundStichs, UnloaderSoundStichs);
} // namespace

// Clears all the player's stitches, not just those of this chunk, so that no list keeps pointing
// into data about to go.
int UnloaderSoundStichs(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SOUND_STICHS)
        return 0;
    if (IsSoundEnabled && g_pQivXSound && g_pQivXSound->GetStichPlayer())
        g_pQivXSound->GetStichPlayer()->DestroyAllStichs();
    return 1;
}
