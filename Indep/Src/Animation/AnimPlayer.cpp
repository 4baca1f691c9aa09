/*
 * Loads a cinematic scene's files into one block of memory and runs the scene instances that read
 * it. Load sizes the block, picks a heap and starts the first file; each completion steps to the
 * next until AnimLoader_NextStep clears gAnimLoader_InProgress. The loader state is global, so one
 * scene loads at a time. Instances need the scene's data to be found first and must be destroyed
 * before Unload returns the block. UpdateTime serves drivers and doors, then the one global scene,
 * which it may also tear down.
 */
#include "Animation/AnimPlayer.hpp"

#include "Animation/AnimDriverManager.hpp"
#include "Animation/AnimEntity.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/eModel.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/bFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/CarSlotID.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleRenderConn.hpp"

#include <algorithm>
#include <cstring>

unsigned int CAnimMarker::mMarkerHash_StartCountdown = 0;
CAnimPlayer TheAnimPlayer;
bool CAnimPlayer::m_audioQueued = false;

AnimSceneLoadInfo gAnimLoader_Info{};
void *gAnimLoader_MemPointer = nullptr;
char *gAnimLoader_MovingPointer = nullptr;
bool gAnimLoader_InProgress = false;
int gAnimLoader_CurSharedFilePosition = 0;
int gAnimLoader_CurSceneFilePosition = 0;
int gAnimLoader_UsingMemoryPool = 0;
int gAnimLoader_PreAllocMemSize = 0;
bTList<CAnimResourceFileProxy> gAnimLoader_ResourceFileList;
int gAnimCfg_Small_NIS_Size = 20000;
bool gFGirl1TexturesLoaded = false;
bool gFGirl2TexturesLoaded = false;

int GetAnimLoader_MaxSize() {
    return 1100000;
}

namespace {

constexpr int kResourceMemoryFlags = 8256;
constexpr int kCarLoaderTopFlag = 0x2000;

const char *FileName(int index) {
    return TheAnimDirectory->mAnimFileLoadInfo.mAnimFileNameTable[index];
}

// A missing file takes no room (its load completes empty).
int FileSize(int index) {
    const int size = bFileSize(FileName(index));
    return size > 0 ? size : 0;
}

// The block must go back to the owner noted when it was loaded: 1 for the track streamer, 2 for
// the car loader, anything else for bFree.
void GiveBack(void *memory, int poolKind) {
    if (!memory)
        return;
    if (poolKind == 1)
        TheTrackStreamer.FreeUserMemory(memory);
    else if (poolKind == 2)
        TheCarLoader.FreeUserMemory(memory);
    else
        bFree(memory);
}

void UnloadTextureScenes(bool &loaded, const char *const (&names)[3]) {
    if (!loaded)
        return;
    // Cleared before the loop because Unload calls this function again for each name; with the
    // flag still set the calls would nest without end.
    loaded = false;
    for (const char *name : names)
        TheAnimPlayer.Unload(bStringHash(name));
}

} // namespace

int AnimLoader_IncrementAndAlignUp(int size) {
    // Rounds up to a multiple of 16: 100 becomes 112, while 112 stays 112.
    return (size + 15) & ~15;
}

void AnimLoader_Init() {
    gAnimLoader_MovingPointer = static_cast<char *>(gAnimLoader_MemPointer);
    gAnimLoader_InProgress = true;
    gAnimLoader_CurSharedFilePosition = 0;
    gAnimLoader_CurSceneFilePosition = 0;
}

void AnimLoader_Callback(void *) {
    AnimLoader_NextStep(0);
}

void AnimLoader_LoadResourceFile(unsigned int hash, const char *name) {
    int size = bFileSize(name);
    if (size < 0)
        size = 0;
    ResourceFile *file = CreateResourceFile(name, RESOURCE_FILE_NIS, 0, 0, 0);
    // The block is the scene's: the file never frees it.
    file->SetAllocationParams(kResourceMemoryFlags, name);
    file->mEnableFreeMemory = false;
    if (file->SizeofChunks > 0)
        file->pFirstChunk = reinterpret_cast<bChunk *>(gAnimLoader_MovingPointer);
    // The proxy records what Unload needs later: the file, its place in the block, the heap and
    // the hash.
    CAnimResourceFileProxy *proxy = new CAnimResourceFileProxy;
    proxy->mResourceFile = file;
    proxy->mMemory = gAnimLoader_MovingPointer;
    proxy->mPoolKind = gAnimLoader_UsingMemoryPool;
    proxy->mSceneHash = hash;
    // Files are appended in load order and only one scene loads at a time, so a scene's files lie
    // next to each other in the list. Unload relies on this.
    gAnimLoader_ResourceFileList.AddTail(proxy);
    // Must move on before loading begins, because the completion places the next file at this
    // pointer. Files of 100 and 40 bytes start at offsets 0 and 112 and fill 160 bytes.
    gAnimLoader_MovingPointer += AnimLoader_IncrementAndAlignUp(size);
    file->BeginLoading(AnimLoader_Callback, nullptr);
    // A file with nothing to read completes at once.
    if (file->SizeofChunks == 0)
        AnimLoader_NextStep(0);
}

void AnimLoader_NextStep(unsigned int hash) {
    if (!gAnimLoader_InProgress || !TheAnimDirectory)
        return;
    if (gAnimLoader_CurSharedFilePosition < gAnimLoader_Info.mSharedFileCount) {
        // Shared files come before the scene's own. The position is advanced before the call,
        // since loading a file can re-enter this function.
        const int index = gAnimLoader_Info.mSharedFileStartIndex + gAnimLoader_CurSharedFilePosition++;
        AnimLoader_LoadResourceFile(hash, FileName(index));
    } else if (gAnimLoader_CurSceneFilePosition < gAnimLoader_Info.mSceneFileCount) {
        const int index = gAnimLoader_Info.mSceneFileStartIndex + gAnimLoader_CurSceneFilePosition++;
        AnimLoader_LoadResourceFile(hash, FileName(index));
    } else {
        // Reached one step after the last file was started, that is, when that file has completed.
        // Until then Load, Unload and IsLoaded all return false.
        gAnimLoader_InProgress = false;
    }
}

CAnimPlayer::CAnimPlayer() {
    CAnimMarker::mMarkerHash_StartCountdown = bStringHash("StartCountdown");
}

CAnimPlayer::~CAnimPlayer() {
    // The list holds no ownership at exit: scenes are made and destroyed
    // by their callers.
    mInstancedAnimSceneList.clear();
}

bool CAnimPlayer::Load(unsigned int hash, int, eMemType memType, bool) {
    if (gAnimLoader_InProgress || !TheAnimDirectory)
        return false;
    if (CAnimSceneData::FindAnimSceneData(hash))
        return true;
    const AnimSceneLoadInfo *info = TheAnimDirectory->GetSceneLoadInfoByHash(hash);
    if (!info)
        return false;
    // Copied because the later steps run from callbacks, after Load has returned.
    gAnimLoader_Info = *info;
    // Must add up the same rounded sizes by which the moving pointer advances, or the files would
    // overrun the block. The wide type keeps the sum from overflowing before the limit is checked.
    long long size = 0;
    for (int i = 0; i < info->mSharedFileCount; ++i)
        size += AnimLoader_IncrementAndAlignUp(FileSize(info->mSharedFileStartIndex + i));
    for (int i = 0; i < info->mSceneFileCount; ++i)
        size += AnimLoader_IncrementAndAlignUp(FileSize(info->mSceneFileStartIndex + i));
    if (size > GetAnimLoader_MaxSize()) {
        bReleasePrintf("CAnimPlayer: scene 0x%08X refused: its files take %lld bytes, more than %d\n", hash,
                       size, GetAnimLoader_MaxSize());
        return false;
    }
    const int bytes = static_cast<int>(size);
    // Only a TRACK load above the small size goes to the streaming pools: with the default limit,
    // 20000 bytes still come from the main heap and 20001 do not.
    if (memType == TRACK && bytes > gAnimCfg_Small_NIS_Size) {
        TheTrackStreamer.RefreshLoading();
        // Streaming already under way is run to its end before the pool is asked to make room.
        while (TheTrackStreamer.IsLoadingInProgress())
            MiniMainLoop();
        // A nonzero reserved size means that gAnimLoader_MemPointer already holds a block, which
        // is used as it is. Clearing the size makes the next load allocate its own.
        if (gAnimLoader_PreAllocMemSize == 0) {
            TheTrackStreamer.MakeSpaceInPool(bytes, true, FORCE_DEFRAG_TOP);
            gAnimLoader_MemPointer = TheTrackStreamer.AllocateUserMemory(bytes, "NISMemory", 0);
        } else {
            gAnimLoader_PreAllocMemSize = 0;
        }
        gAnimLoader_UsingMemoryPool = 1;
        // When the track streamer has no room, the car loader's pool is tried, and the pool kind
        // changes with it so that GiveBack finds the right owner.
        if (!gAnimLoader_MemPointer) {
            TheCarLoader.MakeSpaceInPool(bytes);
            gAnimLoader_MemPointer =
                bMalloc(bytes, CarLoaderMemoryPoolNumber >= 0 ? CarLoaderMemoryPoolNumber | kCarLoaderTopFlag
                                                              : kCarLoaderTopFlag);
            gAnimLoader_UsingMemoryPool = 2;
        }
    } else {
        gAnimLoader_UsingMemoryPool = 0;
        gAnimLoader_MemPointer = bytes > 0 ? bMalloc(bytes, 0x40000) : nullptr;
    }
    // Also taken when the files add up to 0 bytes, since no block is allocated then.
    if (!gAnimLoader_MemPointer)
        return false;
    // Sets the in-progress flag, without which AnimLoader_NextStep returns at once.
    AnimLoader_Init();
    // Only this first step carries the hash; the callbacks pass 0, which is how Unload tells where
    // a scene's files end.
    AnimLoader_NextStep(hash);
    return true;
}

bool CAnimPlayer::Unload(unsigned int hash) {
    if (gAnimLoader_InProgress)
        return false;
    TheTrackStreamer.EnableZoneSwitching();
    if (!CAnimSceneData::FindAnimSceneData(hash))
        return false;
    // The instance reads the block: it must go first.
    for (CAnimScene *s : mInstancedAnimSceneList)
        if (s->GetSceneHash() == hash) {
            bReleasePrintf("CAnimPlayer: scene 0x%08X not unloaded: an instance of it still plays\n", hash);
            return false;
        }
    static const char *const kGirl1[3] = {"FGirl1BV1", "FGirl1BV2", "FGirl1BV3"};
    static const char *const kGirl2[3] = {"FGirl2BV1", "FGirl2BV2", "FGirl2BV3"};
    UnloadTextureScenes(gFGirl1TexturesLoaded, kGirl1);
    UnloadTextureScenes(gFGirl2TexturesLoaded, kGirl2);
    // Searched only after the texture scenes are gone, because their unloading deletes proxies
    // from this same list.
    CAnimResourceFileProxy *first = gAnimLoader_ResourceFileList.GetHead();
    while (first != gAnimLoader_ResourceFileList.EndOfList() &&
           !(first->mResourceFile && first->mSceneHash == hash))
        first = first->GetNext();
    if (first == gAnimLoader_ResourceFileList.EndOfList())
        return false;
    // Every file of the block (the first and the unmarked ones after it)
    // leaves its chunk loaders before the block goes.
    void *block = first->mMemory;
    const int poolKind = first->mPoolKind;
    CAnimResourceFileProxy *p = first;
    do {
        // Fetched before the proxy is removed and deleted.
        CAnimResourceFileProxy *next = p->GetNext();
        if (p->mResourceFile)
            UnloadResourceFile(p->mResourceFile);
        gAnimLoader_ResourceFileList.Remove(p);
        delete p;
        p = next;
    } while (p != gAnimLoader_ResourceFileList.EndOfList() && p->mSceneHash == 0);
    // The first file sits at the start of the block, so its address is the one to free.
    GiveBack(block, poolKind);
    return true;
}

bool CAnimPlayer::IsLoaded(unsigned int hash) {
    if (gAnimLoader_InProgress || !CAnimSceneData::FindAnimSceneData(hash))
        return false;
    // A successful query also clears the audio flag, so this is more than a plain test.
    m_audioQueued = false;
    return true;
}

bool CAnimPlayer::DoesSceneExist(unsigned int hash) const {
    return TheAnimDirectory && TheAnimDirectory->GetSceneLoadInfoByHash(hash) != nullptr;
}

int CAnimPlayer::CreateAnimInstance(unsigned int hash, int cameraTrack) {
    CAnimSceneData *data = CAnimSceneData::FindAnimSceneData(hash);
    // 0 means failure; CAnimScene numbers its handles from 1.
    return data ? CreateAnimScene(data, cameraTrack) : 0;
}

int CAnimPlayer::CreateAnimScene(CAnimSceneData *data, int cameraTrack) {
    CAnimScene *scene = new CAnimScene(data, cameraTrack);
    if (!scene)
        return 0;
    if (!scene->Init()) {
        // The destructor does not release the entities or the space node, so a half-built scene
        // has to be purged before it is deleted.
        scene->Purge();
        delete scene;
        return 0;
    }
    mInstancedAnimSceneList.push_back(scene);
    return scene->GetHandle();
}

bool CAnimPlayer::DestroyAnimScene(int handle) {
    CAnimScene *scene = FindAnimScene(handle);
    if (!scene || !scene->Purge())
        return false;
    // Drops the global pointer along with the instance, so that UpdateTime does not touch a
    // deleted scene.
    if (scene == mGlobalAnimScene) {
        mGlobalAnimScene = nullptr;
        mLoopingGlobalAnim = false;
    }
    mInstancedAnimSceneList.erase(
        std::find(mInstancedAnimSceneList.begin(), mInstancedAnimSceneList.end(), scene));
    delete scene;
    return true;
}

int CAnimPlayer::CreateAndPlayAnim(unsigned int hash, int cameraTrack) {
    const int handle = CreateAnimInstance(hash, cameraTrack);
    if (handle)
        Play(handle);
    return handle;
}

CAnimScene *CAnimPlayer::FindAnimScene(int handle) const {
    for (CAnimScene *s : mInstancedAnimSceneList)
        if (s->GetHandle() == handle)
            return s;
    return nullptr;
}

int CAnimPlayer::GetNumInstances() const {
    return static_cast<int>(mInstancedAnimSceneList.size());
}

bool CAnimPlayer::Play(int handle) {
    CAnimScene *scene = FindAnimScene(handle);
    if (!scene)
        return false;
    scene->Play();
    return true;
}

bool CAnimPlayer::Stop(int handle, bool delete_instance) {
    CAnimScene *scene = FindAnimScene(handle);
    if (!scene || !scene->Stop())
        return false;
    if (delete_instance)
        DeleteAnimInstance(handle);
    return true;
}

void CAnimPlayer::ResetGlobalAnims() {
    if (!mGlobalAnimScene)
        return;
    CAnimScene *scene = mGlobalAnimScene;
    // Read now because Stop with deletion destroys the scene. Unload has to come last, as it
    // refuses while an instance with this hash is still in the list.
    const unsigned int hash = scene->GetSceneHash();
    mGlobalAnimScene = nullptr;
    mLoopingGlobalAnim = false;
    Stop(scene->GetHandle(), true);
    Unload(hash);
}

void CAnimPlayer::SetFlagGirlLoop() {
    if (!mGlobalAnimScene)
        return;
    mGlobalAnimScene->SetFlagGirlLoop();
    mLoopingGlobalAnim = true;
}

void CAnimPlayer::BreakFlagGirlLoop() {
    if (!mGlobalAnimScene || !mLoopingGlobalAnim)
        return;
    mGlobalAnimScene->BreakFlagGirlLoop();
    mLoopingGlobalAnim = false;
}

void CAnimPlayer::UpdateTime(float dt) {
    // Drivers and doors advance even when there is no global scene.
    CAnimDriverManager::Service(dt);
    UpdateCopDoorPositions(dt);
    if (!mGlobalAnimScene)
        return;
    int online = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
    if (online != 0) {
        ResetGlobalAnims();
        return;
    }
    // Both conditions must hold: her clips are done and the elapsed time has reached the total
    // length. Either one alone leaves the scene running.
    if (mGlobalAnimScene->IsFlagGirlFinished() &&
        !(mGlobalAnimScene->GetTimeElapsed() < mGlobalAnimScene->GetTimeTotalLength())) {
        ResetGlobalAnims();
        return;
    }
    if (mGlobalAnimScene->FlagGirlExists()) {
        // Racers still staging are passed over, as are cars without a body matrix, a loaded model
        // or a bounding box.
        for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_RACERS)) {
            if (vehicle->IsStaging())
                continue;
            VehicleRenderConn *conn = VehicleRenderConn::Find(vehicle->GetSimable()->GetWorldID());
            const bMatrix4 *body = conn ? conn->GetBodyMatrix() : nullptr;
            CarRenderInfo *info = conn ? conn->GetRenderInfo() : nullptr;
            eModel *model = info ? info->GetModel(CARSLOTID_BODY, 0, CARPART_LOD_A) : nullptr;
            if (!body || !model)
                continue;
            bVector3 min, max, position(body->v3.x, body->v3.y, body->v3.z);
            if (!model->GetBoundingBox(&min, &max))
                continue;
            // She is taken away when a car reaches her.
            if (mGlobalAnimScene->FlagGirlCollisionExists(min, max, position)) {
                ResetGlobalAnims();
                // The scene may be deleted by now, so neither the loop nor the update below may go
                // on.
                return;
            }
        }
    }
    mGlobalAnimScene->UpdateTime(dt);
}
