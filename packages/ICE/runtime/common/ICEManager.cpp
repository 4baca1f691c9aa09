/*
 * Loads camera takes from chunks into the groups of each context, picks one for playback and
 * advances it every frame. Init creates the playback take and the channels, the Register calls
 * attach the host's services, and most paths tolerate a service that is still null.
 * SetPlaybackCamera loads a take and sets mPlaybackDataSet, without which Update advances no
 * camera. With an active scene the scene's clock drives the take; otherwise the frame time does.
 * The length, eye and topology queries load their take into the same mPlaybackTake. Unloading
 * clears pointers into a chunk before dropping its groups.
 */
#include "ICE/runtime/common/ICEManager.hpp"

#include "Nokra/bPrintf.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

ICEManager TheICEManager;

// These interfaces stay null until the host sets them, so users of them here test for null first.
ICERenderer *TheICERenderer = nullptr;
ICETimer *TheICETimer = nullptr;
ICESceneManager *TheICESceneManager = nullptr;
ICEWorldManager *TheICEWorldManager = nullptr;
ICEGenericManager *TheICEGenericManager = nullptr;


namespace {

ICEScene *ActiveScene() {
    return TheICESceneManager ? TheICESceneManager->GetActiveScene() : nullptr;
}

// Copies the bytes, so p need not be aligned; the word is read in the host's byte order.
uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Why a stored take cannot be used, or null; its size in *size.
const char *CheckTake(const uint8_t *p, uint32_t avail, uint32_t *size, char *text, int textSize) {
    // The order of the checks matters: the header must fit and be aligned before the bytes are
    // viewed as ICETakeData, and the counts in it must be readable before the size is computed.
    // The returned text is either a literal or the caller's buffer, so it lasts until that buffer
    // is reused.
    if (avail < kICETakeHeaderSize)
        return "the take's header runs past its group record";
    if (reinterpret_cast<uintptr_t>(p) % alignof(ICETakeData) != 0)
        return "the take does not start on a 4-byte boundary";
    const ICETakeData *take = reinterpret_cast<const ICETakeData *>(p);
    // Rejects NaN and infinities. A length of zero passes here and is dealt with by
    // SetPlaybackCamera.
    if (!std::isfinite(take->Length)) {
        return "the take's length is not a number";
    }
    *size = ICETakeDataSize(take);
    if (*size == 0 || *size > avail) {
        std::snprintf(text, textSize, "the take's %u bytes run past its group record (%u left)", *size,
                      avail);
        return text;
    }
    // After the header come the 16-bit start keys of all channels, followed by the 16-bit start
    // parameters of all channels.
    const uint16_t *indices = reinterpret_cast<const uint16_t *>(p + kICETakeHeaderSize);
    const uint16_t *params = indices;
    // A channel stores start keys only for its inner intervals, nIntervals - 2 of them. Interval
    // counts of 4, 1 and 3 put the parameters 2 + 0 + 1 = 3 entries further on.
    for (const ICEElementCount &c : take->ElementCounts)
        params += c.nIntervals > 2 ? c.nIntervals - 2 : 0;
    for (int ch = 0; ch < eICE_NUM_CHANNELS; ++ch) {
        const ICEElementCount &c = take->ElementCounts[ch];
        // An interval runs between two keys, so a channel with intervals needs at least two.
        if (c.nIntervals && c.nKeys < 2) {
            std::snprintf(text, textSize, "channel %s has %u interval(s) but %u key(s)", ICEChannelNames[ch],
                          c.nIntervals, c.nKeys);
            return text;
        }
        // Entry i belongs to interval i + 1. Its start key needs a successor: with 4 keys, entry 2
        // passes and entry 3 is refused.
        for (int i = 0; i + 2 < c.nIntervals; ++i)
            if (indices[i] + 1 >= c.nKeys) {
                std::snprintf(text, textSize, "channel %s: interval %d starts at key %u of %u",
                              ICEChannelNames[ch], i + 1, indices[i], c.nKeys);
                return text;
            }
        // Start parameters may repeat but not decrease. Four intervals store three of them, for
        // intervals 1 to 3, which takes two comparisons.
        for (int i = 1; i + 1 < c.nIntervals; ++i)
            if (params[i] < params[i - 1]) {
                std::snprintf(text, textSize, "channel %s: interval %d starts before interval %d",
                              ICEChannelNames[ch], i + 1, i);
                return text;
            }
        // Both pointers move past this channel's entries even when it has none to check, so that
        // the next channel reads its own.
        indices += c.nIntervals > 2 ? c.nIntervals - 2 : 0;
        params += c.nIntervals > 1 ? c.nIntervals - 1 : 0;
    }
    return nullptr;
}

} // namespace

// Once mPlaybackTake exists a further call does nothing. This has to run before the camera mover
// is registered, since the mover's Register initialises the channels created here.
void ICEManager::Init() {
    if (mPlaybackTake)
        return;
    mPlaybackTake = new ICETake;
    InitICEDescriptions();
    mChannelManager = new ICEChannelManager;
    mChannelManager->RegisterChannel(new ICEChannelMain);
    mChannelManager->RegisterChannel(new ICEChannelAssembly);
    mChannelManager->RegisterChannel(new ICEChannelSim);
    mChannelManager->RegisterChannel(new ICEChannelShake);
}

void ICEManager::Register(ICETimer *timer) {
    TheICETimer = timer;
}
void ICEManager::Register(ICESceneManager *scenes) {
    TheICESceneManager = scenes;
}
void ICEManager::Register(ICEWorldManager *world) {
    TheICEWorldManager = world;
}
// Attaching the generic manager sets up its camera groups at once; null just detaches it.
void ICEManager::Register(ICEGenericManager *generic) {
    TheICEGenericManager = generic;
    if (generic)
        generic->InitCameraGroups();
}
void ICEManager::Register(ICECameraMover *mover) {
    mCameraMover = mover;
    if (mover && mChannelManager)
        mChannelManager->Init();
}

// Adds a camera group for every known scene, keyed by the scene's hash in that scene's context.
// ChooseCameraPlaybackTrack later looks it up with the same pair.
void ICEManager::Resolve() {
    if (!TheICESceneManager)
        return;
    const unsigned int n = TheICESceneManager->GetSceneCount();
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned int hash = TheICESceneManager->GetSceneHash(i);
        TheICEContextManager.AddCameraGroup(TheICESceneManager->GetSceneContext(hash), hash);
    }
}

// Only records the request. ChooseCameraPlaybackTrack acts on it when no scene is active, and
// Update clears the group and index once the take has run out.
void ICEManager::SetGenericCameraToPlay(const char *groupName, int takeIndex, int contextID) {
    nPlayGenericGroupHash = ICE::StringHash(groupName ? groupName : "");
    nPlayGenericTakeIndex = takeIndex;
    nPlayGenericContextID = contextID;
}

bool ICEManager::IsGenericCameraPlaying() const {
    return nPlayGenericGroupHash != ICE::StringHash("");
}

int ICEManager::GetNumberOfAvailableCameras(int context, unsigned int groupHash) const {
    const ICEGroup *g = TheICEContextManager.GetCameraGroup(context, groupHash);
    if (!g)
        return 0;
    // Assemblies hide the plain takes instead of adding to them: 2 assemblies and 5 takes count as
    // 2 cameras.
    return g->NumAssemblyTakes ? g->NumAssemblyTakes : g->NumTakes;
}

ICETakeData *ICEManager::FindTake(int context, unsigned int groupHash, int takeIndex) const {
    const ICEGroup *g = TheICEContextManager.GetCameraGroup(context, groupHash);
    if (!g)
        return nullptr;
    // An assembly at this index wins over a plain take with the same index; SetPlaybackCamera uses
    // the same order.
    if (ICETakeData *a = g->GetAssembly(takeIndex))
        return a;
    return g->GetTake(takeIndex);
}

// A plain take gives its stored length. An assembly has to be loaded to learn whether it opens on
// a sub-take, and that replaces what mPlaybackTake held.
float ICEManager::GetCameraLength(int context, unsigned int groupHash, int takeIndex) {
    ICETakeData *take = FindTake(context, groupHash, takeIndex);
    if (!take || !mPlaybackTake)
        return 0.0f;
    if (!take->IsAssembly())
        return take->Length;
    // The take about to be loaded is only being measured, so Update must not go on playing it.
    mPlaybackDataSet = false;
    mPlaybackTake->SetData(take, 0.0f);
    // The parameters start at interval 1, so entry nIntervals - 2 is where the last interval
    // begins, with 65535 standing for the end of the take. A length of 10 with an entry of 52428
    // gives 10 * 0.8 = 8.
    const ICEChannel &a = mPlaybackTake->Channels[eICE_CHANNEL_ASSEMBLY];
    // The last interval of an assembly that opens on a sub-take is not counted.
    if (take->Length > 0.0f && mPlaybackTake->Values[eICE_INTERVAL_CONTAINS_SUBTAKE].UnsignedInt &&
        a.nIntervals >= 2)
        return take->Length * (static_cast<float>(a.pParameters[a.nIntervals - 2].Value) / 65535.0f);
    return take->Length;
}

// Evaluates the take at parameter 0. Either output may be null if it is not wanted; when the
// result is false neither has been written.
bool ICEManager::GetCameraEyeAtTimeZero(int context, unsigned int groupHash, int takeIndex, ICE::Vector3 *eye,
                                        int *eyeSpace) {
    ICETakeData *take = FindTake(context, groupHash, takeIndex);
    if (!take || !mPlaybackTake)
        return false;
    mPlaybackTake->SetData(take, 0.0f);
    const ICEValue *v = mPlaybackTake->Values;
    if (eye)
        *eye = {v[eICE_KEY_EYE_X].Float, v[eICE_KEY_EYE_Y].Float, v[eICE_KEY_EYE_Z].Float};
    if (eyeSpace)
        *eyeSpace = v[eICE_INTERVAL_SPACE_EYE].SignedInt;
    return true;
}

// Tests whether the line from eye to look point hits the world at the first key of each
// main-channel interval. Positions between those keys are not tested, and without a world manager
// the answer is false.
bool ICEManager::IsNisCameraViolatingTopology(unsigned int sceneHash, int takeIndex) {
    if (!TheICESceneManager || !mPlaybackTake)
        return false;
    ICETakeData *take = FindTake(TheICESceneManager->GetSceneContext(sceneHash), sceneHash, takeIndex);
    if (!take)
        return false;
    ICE::Matrix4 m;
    ICE::IdentityMatrix(&m);
    TheICESceneManager->PeekCameraAnchorMatrix(&m, 0, 0);
    mPlaybackTake->SetData(take, 0.0f);
    const ICEChannel &c = mPlaybackTake->Channels[eICE_CHANNEL_MAIN];
    for (int j = 0; j < c.nIntervals; ++j) {
        const uint16_t i = static_cast<uint16_t>(j);
        // Only intervals with both points in space 0 are tested, because the anchor matrix is
        // applied to both.
        if (mPlaybackTake->GetValueInt(eICE_INTERVAL_SPACE_EYE, i) != 0 ||
            mPlaybackTake->GetValueInt(eICE_INTERVAL_SPACE_LOOK, i) != 0)
            continue;
        // Space is stored per interval but positions per key, so the interval number must first be
        // turned into the number of its starting key.
        const uint16_t k = static_cast<uint16_t>(c.GetKeyIndex(j));
        ICE::Vector3 eye = {mPlaybackTake->GetValueFloat(eICE_KEY_EYE_X, k),
                            mPlaybackTake->GetValueFloat(eICE_KEY_EYE_Y, k),
                            mPlaybackTake->GetValueFloat(eICE_KEY_EYE_Z, k)};
        ICE::Vector3 look = {mPlaybackTake->GetValueFloat(eICE_KEY_LOOK_X, k),
                             mPlaybackTake->GetValueFloat(eICE_KEY_LOOK_Y, k),
                             mPlaybackTake->GetValueFloat(eICE_KEY_LOOK_Z, k)};
        ICE::MulMatrix(&eye, &m, &eye);
        ICE::MulMatrix(&look, &m, &look);
        if (TheICEWorldManager && TheICEWorldManager->SegmentCollideWithWorld(&eye, &look))
            return true;
    }
    return false;
}

bool ICEManager::SetPlaybackCamera(ICEGroup *group, int takeIndex) {
    // Cleared first, so a missing take or one without length leaves nothing playing.
    mPlaybackDataSet = false;
    ICETakeData *take = nullptr;
    if (group) {
        take = group->GetAssembly(takeIndex);
        if (!take)
            take = group->GetTake(takeIndex);
    }
    if (take && mPlaybackTake) {
        // The take must hold its data before the channels are told about it.
        mPlaybackTake->SetData(take, 0.0f);
        if (mChannelManager)
            mChannelManager->OnTakeSetup();
        // Update divides by the length, so only a take of positive length may set the flag.
        if (take->Length > 0.0f) {
            mPlaybackDataSet = true;
            // If the take opens on a sub-take, the scene's clock is moved to match it: a
            // sub-parameter of 0.25 in a sub-take of length 8 sets the time to 2.
            if (ICEScene *scene = ActiveScene()) {
                if (mPlaybackTake->Values[eICE_INTERVAL_CONTAINS_SUBTAKE].UnsignedInt &&
                    mPlaybackTake->pSubTakeData)
                    scene->SetTime(mPlaybackTake->fSubParameter * mPlaybackTake->pSubTakeData->Length);
                SetupAnimElevation();
            }
        }
    }
    // Refreshed on failure too, so the mover follows whatever the call decided.
    if (mCameraMover)
        mCameraMover->mTakePtr = GetCameraTake();
    return mPlaybackDataSet;
}

// An active scene takes priority over a requested generic camera. If the scene lacks the track the
// call reports it and fails, without trying the generic request.
bool ICEManager::ChooseCameraPlaybackTrack() {
    if (ICEScene *scene = ActiveScene()) {
        const unsigned int hash = scene->GetSceneHash();
        const int track = scene->GetCameraTrackNumber();
        ICEGroup *g = TheICEContextManager.GetCameraGroup(TheICESceneManager->GetSceneContext(hash), hash);
        if (SetPlaybackCamera(g, track))
            return true;
        char name[64];
        // Leaves a valid empty string to print if the scene manager writes no name.
        name[0] = 0;
        TheICESceneManager->GetNameOfSceneHash(hash, name, sizeof(name));
        bReleasePrintf("ICE: scene %s has no camera track %d\n", name, track);
        return false;
    }
    return SetPlaybackCamera(
        TheICEContextManager.GetCameraGroup(nPlayGenericContextID, nPlayGenericGroupHash),
        nPlayGenericTakeIndex);
}

// Ends playback but does not itself clear the data pointers of mPlaybackTake; ForgetTakesIn does
// that when the memory is going away.
void ICEManager::ReleaseCameraTake() {
    if (mChannelManager)
        mChannelManager->OnRelease();
    mPlaybackDataSet = false;
    if (mCameraMover)
        mCameraMover->mTakePtr = nullptr;
}

void ICEManager::Update(float dt) {
    // The timer advances even while the camera is paused or no take is playing.
    if (TheICETimer)
        TheICETimer->Update(dt);
    // mPlaybackDataSet is tested before mPlaybackTake is dereferenced, since the flag is only set
    // when that take exists.
    if ((mCameraMover && mCameraMover->mPaused) || !mPlaybackDataSet || !mPlaybackTake->pTakeData)
        return;
    ICETake *take = mPlaybackTake;
    const float length = take->pTakeData->Length;
    ICEScene *scene = ActiveScene();
    if (!scene) {
        // Without a scene the parameter accumulates frame time, scaled by the mover's mSimTime. At
        // 0.5, a frame of 0.1 in a take of length 4 with scale 1 gives 0.525.
        const float s = mCameraMover ? mCameraMover->mSimTime : 1.0f;
        const float t = take->fParameter + s * dt / length;
        take->SetParameter(t, false, false);
        if (t >= 1.0f) {
            nPlayGenericGroupHash = ICE::StringHash("");
            nPlayGenericTakeIndex = -1;
        }
        return;
    }
    const ICEChannel &a = take->Channels[eICE_CHANNEL_ASSEMBLY];
    // No current assembly interval means a plain take. Its parameter is computed afresh from the
    // scene's elapsed time, so it cannot drift from the scene.
    if (a.nCurrentInterval == ICEChannel::kNone) {
        const float t = scene->GetTimeElapsed() / length;
        take->SetParameter(t, false, false);
        if (t >= 1.0f)
            scene->HandleCameraFinished();
        return;
    }
    const ICETakeData *sub = take->pSubTakeData;
    // A sub-take of no length cannot be played on the scene's clock.
    if (take->Values[eICE_INTERVAL_CONTAINS_SUBTAKE].UnsignedInt == 0 || !sub || !(sub->Length > 0.0f)) {
        // The assembly has reached an interval with nothing to play, which ends the camera.
        scene->HandleCameraFinished();
        return;
    }
    // How far the scene has moved since the interval began, as a fraction of the sub-take. With a
    // sub-take of length 8, a start of 0.25 and 4 elapsed, u is 0.5 - 0.25 = 0.25.
    const float u = scene->GetTimeElapsed() / sub->Length - take->Values[eICE_INTERVAL_TAKE_START].Float;
    // Rescales that to the assembly. If the interval starts at 0.5 of an assembly of length 20, p
    // becomes 0.5 + 0.25 * 8 / 20 = 0.6.
    const float p = ICE::Clamp(a.GetIntervalStart(a.nCurrentInterval) + u * sub->Length / length, 0.0f, 1.0f);
    if (take->SetParameter(p, false, false)) {
        if (mCameraMover)
            mCameraMover->OnTakeChange();
        // Reads pSubTakeData again, since SetParameter may have moved on to another sub-take and
        // sub still refers to the earlier one. The scene's clock must match the new one before the
        // next Update computes u.
        if (take->pSubTakeData)
            scene->SetTime(take->fSubParameter * take->pSubTakeData->Length);
        if (TheICEWorldManager)
            TheICEWorldManager->ResetEffects();
    }
}

// Records the scene's height when its camera follows the ground, otherwise zero.
// GetAnimElevationFixup measures against this value, so it is set each time a take starts in a
// scene.
void ICEManager::SetupAnimElevation() {
    mSceneElevation = 0.0f;
    ICEScene *scene = ActiveScene();
    if (scene && scene->IsCameraFixingElevation())
        mSceneElevation = scene->GetPosition().z;
}

float ICEManager::GetAnimElevationFixup(const ICE::Vector3 *p) const {
    ICEScene *scene = ActiveScene();
    if (!scene || !scene->IsCameraFixingElevation() || !TheICEWorldManager)
        return 0.0f;
    // The offset from the recorded height to the ground at p: ground at 12 with a recorded 10
    // gives 2.
    return TheICEWorldManager->GetGroundElevation(mSceneElevation, p) - mSceneElevation;
}

void ICEManager::LoadICECameras(ICEChunk *wrapper, uint32_t bytes, const char *name) {
    mLoadingName = name ? name : "camera chunk";
    // The header test comes before the subtraction, which would otherwise wrap round for a buffer
    // smaller than a header.
    if (!wrapper || bytes < sizeof(ICEChunk) || wrapper->Size > bytes - sizeof(ICEChunk)) {
        bReleasePrintf("ICE: %s: its %u byte(s) of camera sets do not fit in %u\n", mLoadingName,
                       wrapper && bytes >= sizeof(ICEChunk) ? wrapper->Size : 0u, bytes);
        return;
    }
    uint8_t *p = reinterpret_cast<uint8_t *>(wrapper + 1);
    uint32_t left = wrapper->Size;
    // Walks the sets one after another. Their headers are read with ReadU32 because a set of odd
    // size leaves the next one unaligned; LoadCameraSet checks alignment itself. A tail shorter
    // than a header is ignored.
    while (left >= sizeof(ICEChunk)) {
        ICEChunk *set = reinterpret_cast<ICEChunk *>(p);
        const uint32_t size = ReadU32(p + 4);
        if (size > left - sizeof(ICEChunk)) {
            bReleasePrintf("ICE: %s: set 0x%08X of %u byte(s) runs past the chunk\n", mLoadingName,
                           ReadU32(p), size);
            // The next set cannot be located once a size is wrong, so the walk stops; sets already
            // loaded stay.
            break;
        }
        LoadCameraSet(set);
        p += sizeof(ICEChunk) + size;
        left -= static_cast<uint32_t>(sizeof(ICEChunk)) + size;
    }
    // Done after the walk, once the groups of the new sets can be found.
    if (mCameraMover)
        mCameraMover->RegisterShakeData();
}

// Loads one context's groups. Each group is checked completely before any of its takes is
// registered, so a damaged group is left out whole while later groups in the set still load.
void ICEManager::LoadCameraSet(ICEChunk *set) {
    if (reinterpret_cast<uintptr_t>(set) % alignof(ICEChunk) != 0) {
        bReleasePrintf("ICE: %s: set does not start on a 4-byte boundary\n", 0x3B200u);
        return;
    }
    // A set whose ID matches no context is skipped without a message.
    ICEContext *context = TheICEContextManager.GetContextByChunkID(set->ID);
    if (!context)
        return;
    uint8_t *p = reinterpret_cast<uint8_t *>(set + 1);
    uint32_t left = set->Size;
    char text[160];
    while (left >= 8) {
        const uint32_t recordSize = ReadU32(p + 4);
        // The size at offset 4 counts the bytes after the first 8, which include the handle and
        // the take count, so it is at least 8. A size of 108 leaves 100 bytes for takes and puts
        // the next record 116 bytes on.
        if (recordSize > left - 8 || recordSize < 8) {
            bReleasePrintf("ICE: %s, set 0x%08X (context %d \"%s\"): a group record of %u byte(s) "
                           "does not fit in the %u left\n",
                           mLoadingName, set->ID, context->mID, context->mName, recordSize, left - 8);
            return;
        }
        const uint32_t handle = ReadU32(p + 8);
        const uint32_t count = ReadU32(p + 12);
        uint8_t *take = p + 16;
        uint32_t avail = recordSize - 8;
        const char *error = nullptr;
        uint32_t n = 0;
        // Each take needs at least a header, which bounds the count before the loop trusts it.
        if (count > avail / kICETakeHeaderSize)
            error = "more takes than the record has room for";
        // First pass: only checks the takes and measures them. On an error n is the index of the
        // failing take.
        for (; !error && n < count; ++n) {
            uint32_t size = 0;
            error = CheckTake(take, avail, &size, text, sizeof(text));
            if (error)
                break;
            take += size;
            avail -= size;
        }
        if (error) {
            bReleasePrintf("ICE: %s, set 0x%08X (context %d \"%s\"), group 0x%08X, take %u: %s; "
                           "group not loaded\n",
                           mLoadingName, set->ID, context->mID, context->mName, handle, n, error);
        } else if (ICEGroup *group = TheICEContextManager.AddCameraGroup(context->mID, handle)) {
            // Second pass: starts again at the first take, with sizes that the first pass has
            // shown to fit.
            take = p + 16;
            for (uint32_t i = 0; i < count; ++i) {
                ICETakeData *td = reinterpret_cast<ICETakeData *>(take);
                const uint32_t size = ICETakeDataSize(td);
                // A stored value would have the group free chunk memory.
                td->Allocated = 0;
                // Assemblies and plain takes go into separate lists, each with its own indices.
                if (td->IsAssembly())
                    group->AddAssembly(td);
                else
                    group->AddTake(td);
                take += size;
            }
        }
        p += 8 + recordSize;
        left -= 8 + recordSize;
    }
}

// Detaches the playback take if its data or its sub-take's data lies in the range; begin is
// included and end is not. The two are tested separately because they may come from different
// chunks.
void ICEManager::ForgetTakesIn(const uint8_t *begin, const uint8_t *end) {
    auto inside = [&](const void *p) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        return b && b >= begin && b < end;
    };
    if (mPlaybackTake && (inside(mPlaybackTake->pTakeData) || inside(mPlaybackTake->pSubTakeData))) {
        // Playback is released first, while the take's pointers are still in place, and only then
        // are they cleared.
        if (mPlaybackDataSet)
            ReleaseCameraTake();
        mPlaybackTake->SetDataPointers(nullptr, false);
    }
}

// Has to run while the chunk is still readable, since it walks the same sets with the same bounds
// as LoadICECameras to find what to remove.
void ICEManager::UnloadICECameras(ICEChunk *wrapper, uint32_t bytes) {
    if (!wrapper || bytes < sizeof(ICEChunk) || wrapper->Size > bytes - sizeof(ICEChunk))
        return;
    uint8_t *p = reinterpret_cast<uint8_t *>(wrapper + 1);
    // Comes before the groups are removed, so that playback never holds a take whose group has
    // gone.
    ForgetTakesIn(p, p + wrapper->Size);
    uint32_t left = wrapper->Size;
    while (left >= sizeof(ICEChunk)) {
        const uint32_t size = ReadU32(p + 4);
        if (size > left - sizeof(ICEChunk))
            break;
        UnloadCameraSet(reinterpret_cast<ICEChunk *>(p));
        p += sizeof(ICEChunk) + size;
        left -= static_cast<uint32_t>(sizeof(ICEChunk)) + size;
    }
    // The shake takes may have pointed into the sets just dropped.
    if (mCameraMover)
        mCameraMover->RegisterShakeData();
}

// Takes the group handles from the records and removes those groups from the set's context. The
// takes themselves are not examined, and the walk stops at the first record whose size does not
// fit.
void ICEManager::UnloadCameraSet(ICEChunk *set) {
    if (reinterpret_cast<uintptr_t>(set) % alignof(ICEChunk) != 0)
        return;
    const ICEContext *context = TheICEContextManager.GetContextByChunkID(set->ID);
    if (!context)
        return;
    uint8_t *p = reinterpret_cast<uint8_t *>(set + 1);
    uint32_t left = set->Size;
    while (left >= 8) {
        const uint32_t recordSize = ReadU32(p + 4);
        if (recordSize > left - 8 || recordSize < 8)
            break;
        TheICEContextManager.RemoveCameraGroup(context->mID, ReadU32(p + 8));
        p += 8 + recordSize;
        left -= 8 + recordSize;
    }
    TheICEContextManager.RemoveAll(context->mID);
}
