#pragma once
// The animation player: loads a cinematic scene's files (from the scene
// directory) into one memory block, makes and runs scene instances by
// handle, keeps the starter girl's global scene running after its
// cinematic, and drives the driver animations and the police cars' doors
// once per rendered frame.

#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/CopDoorAnim.hpp"
#include "Nokra/bList.hpp"

#include <vector>

class CAnimSceneData;
class ResourceFile;

// One file of a scene being or having been loaded. Only a scene's first
// file carries the scene's hash; the later ones carry 0.
struct CAnimResourceFileProxy : public bTNode<CAnimResourceFileProxy> {
    ResourceFile *mResourceFile = nullptr;
    void *mMemory = nullptr;
    int mPoolKind = 0;
    unsigned int mSceneHash = 0;
};

// The scene loader's module state.
extern AnimSceneLoadInfo gAnimLoader_Info;
extern void *gAnimLoader_MemPointer;
extern char *gAnimLoader_MovingPointer;
extern bool gAnimLoader_InProgress;
extern int gAnimLoader_CurSharedFilePosition;
extern int gAnimLoader_CurSceneFilePosition;
// Where the block came from: 0 main heap, 1 track streamer, 2 car loader.
extern int gAnimLoader_UsingMemoryPool;
// A block reserved in advance (by the crowd manager) and its size; 0 when none.
extern int gAnimLoader_PreAllocMemSize;
extern bTList<CAnimResourceFileProxy> gAnimLoader_ResourceFileList;
extern int gAnimCfg_Small_NIS_Size;
extern bool gFGirl1TexturesLoaded;
extern bool gFGirl2TexturesLoaded;
int GetAnimLoader_MaxSize();

struct CAnimMarker {
    static unsigned int mMarkerHash_StartCountdown;
};

class CAnimPlayer {
public:
    enum eMemType {
        MAIN = 0,
        TRACK = 1,
    };

    CAnimPlayer();
    ~CAnimPlayer();
    CAnimPlayer(const CAnimPlayer &) = delete;
    CAnimPlayer &operator=(const CAnimPlayer &) = delete;

    bool Init() { return true; }
    // Starts loading the scene's files; true at once when its data is there.
    // The camera track and zone switching are not used.
    bool Load(unsigned int hash, int camera_track_number, eMemType memType, bool DisableZoneSwitching);
    // Unloads every file of the scene and returns their block. Refused while
    // an instance of the scene lives (it reads the block).
    bool Unload(unsigned int hash);
    bool IsLoaded(unsigned int hash);
    bool IsLoading() const { return gAnimLoader_InProgress; }
    bool DoesSceneExist(unsigned int hash) const;

    int CreateAnimInstance(unsigned int hash, int cameraTrack);
    bool DeleteAnimInstance(int handle) { return DestroyAnimScene(handle); }
    int CreateAnimScene(CAnimSceneData *data, int cameraTrack);
    bool DestroyAnimScene(int handle);
    int CreateAndPlayAnim(unsigned int hash, int cameraTrack);
    CAnimScene *FindAnimScene(int handle) const;
    bool Play(int handle);
    bool Stop(int handle, bool delete_instance);
    int GetNumInstances() const;

    void SetGlobalAnim(CAnimScene *scene) { mGlobalAnimScene = scene; }
    CAnimScene *GetGlobalScene() const { return mGlobalAnimScene; }
    void ResetGlobalAnims();
    void SetFlagGirlLoop();
    void BreakFlagGirlLoop();

    // Once per rendered frame.
    void UpdateTime(float dt);

    static void StartCopDoorAnim(int door, float startPos, float AnimLength, float endPos);
    static void UpdateCopDoorPositions(float dt);

    static bool m_audioQueued;

    // Scene instances live in it from CreateAnimScene to DestroyAnimScene,
    // in the order they were made.
    std::vector<CAnimScene *> mInstancedAnimSceneList;
    CAnimScene *mGlobalAnimScene = nullptr;
    bool mLoopingGlobalAnim = false;
};

extern CAnimPlayer TheAnimPlayer;

// The loader's steps (the completion callback runs the next with hash 0).
void AnimLoader_Init();
void AnimLoader_NextStep(unsigned int hash);
void AnimLoader_LoadResourceFile(unsigned int hash, const char *name);
void AnimLoader_Callback(void *param);
int AnimLoader_IncrementAndAlignUp(int size);
