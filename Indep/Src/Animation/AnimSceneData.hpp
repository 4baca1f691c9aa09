#pragma once
// The loaded, shared form of a cinematic scene: one chunk container per
// scene (0x80037020) holding the header (0x37030), the data of every
// animated entity (0x37040) and the clip segments (0x37045). Everything
// is read in place; the container stays loaded while its data exists.

#include <cstdint>

#include "Animation/AnimCtrlManager.hpp"
#include "Nokra/bList.hpp"

struct bChunk;

constexpr unsigned int BCHUNK_ANIM_SCENE = 0x80037020;
constexpr unsigned int BCHUNK_ANIM_SCENE_HEADER = 0x00037030;
constexpr unsigned int BCHUNK_ANIM_SCENE_ENTITY = 0x00037040;
constexpr unsigned int BCHUNK_ANIM_SCENE_CLIP = 0x00037045;

enum eNisSceneType {
    NIS_SCENE_INTRO = 0,
    NIS_SCENE_END = 1,
    NIS_SCENE_ARREST = 2,
    NIS_SCENE_GENERIC = 3,
    NIS_SCENE_LOCATION_SPECIFIC = 4,
    NIS_ANIMATED_DRIVER = 5,
};

// The scene header as authored; its description text follows it. The
// console's Description pointer field is not written: the text is at
// header + 60 (see Description()).
struct NisScene {
    uint32_t mSceneNameHash;
    char mSceneName[20];
    uint32_t DescriptionField;
    int16_t SceneType;
    int16_t ICEContext;
    int32_t HaveLayout;
    int32_t HaveCarAnimation;
    int32_t VanishFrame;
    char PlimsorOverlayName[16];
};
static_assert(sizeof(NisScene) == 60);

// An entity record of the scene: its type (the payload's first word) and bytes.
struct CAnimEntityData : public bTNode<CAnimEntityData> {
    int mType = 0;
    const void *mData = nullptr;
    int mSize = 0;
};

class CAnimSceneData : public bTNode<CAnimSceneData> {
public:
    CAnimSceneData() { Next = Prev = this; }
    ~CAnimSceneData();

    static CAnimSceneData *FindAnimSceneData(unsigned int hash);
    // The description text after the header, within the header's child.
    const char *Description() const { return mDescription; }
    // The scene's name, at most 19 characters, always terminated.
    const char *SceneName() const { return mSceneName; }

    bChunk *mChunk = nullptr;
    const NisScene *mNisScene = nullptr;
    bTList<CAnimEntityData> mAnimEntityDataList;
    bTList<CAnimClipSegment> mAnimEntityClipList;
    const char *mDescription = "";
    char mSceneName[20] = {};
    char mOverlayName[16] = {};
};

extern bTList<CAnimSceneData> g_loadedAnimSceneDataList;

int LoaderAnimSceneData(bChunk *chunk);
int UnloaderAnimSceneData(bChunk *chunk);
