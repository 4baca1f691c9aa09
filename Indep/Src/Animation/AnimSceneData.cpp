/*
 * Turns a scene container into CAnimSceneData objects on g_loadedAnimSceneDataList and removes
 * them again when the container is unloaded. The loader walks the children once: a header starts a
 * new scene, and the entity and clip records after it attach to that scene. Nothing joins the list
 * until the whole container has parsed, so a lookup cannot meet a half-built scene. Header,
 * description and entity bytes stay pointers into the chunk, so the unloader has to run before
 * that memory is released.
 */
#include "Animation/AnimSceneData.hpp"

#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

bTList<CAnimSceneData> g_loadedAnimSceneDataList;

namespace {

void Refuse(const char *scene, const char *why) {
    const char *file = GetCurrentChunkFileName();
    bReleasePrintf("LoaderAnimSceneData: scene chunk \"%s\" of \"%s\" refused: %s\n", scene,
                   file ? file : "(no file)", why);
}

// A name field copied whole and always terminated.
template <size_t N, size_t M> void CopyName(char (&to)[N], const char (&from)[M]) {
    static_assert(N == M);
    // Only N - 1 bytes are copied and the last is set to zero, so a 20-byte field filled to its
    // end loses its final character instead of running on.
    std::memcpy(to, from, N - 1);
    to[N - 1] = 0;
}

// Keeps the list ascending by linking before the first later segment: 45 added to 0, 30, 60 stops
// at 60. When none is later, `at` ends as EndOfList(), and adding before that appends.
void Insert(CAnimSceneData *data, CAnimClipSegment *segment) {
    // After every segment that does not start later (file order for equal starts).
    const float start = static_cast<float>(segment->mSceneStartIndex) / 30.0f;
    bTList<CAnimClipSegment> &list = data->mAnimEntityClipList;
    bNode *at = list.GetHead();
    while (at != list.EndOfList() &&
           static_cast<float>(static_cast<CAnimClipSegment *>(at)->mSceneStartIndex) / 30.0f <= start)
        at = at->GetNext();
    list.AddBefore(at, segment);
}

} // namespace

CAnimSceneData::~CAnimSceneData() {
    while (!mAnimEntityDataList.IsEmpty())
        delete mAnimEntityDataList.RemoveHead();
    while (!mAnimEntityClipList.IsEmpty())
        delete mAnimEntityClipList.RemoveHead();
    // The constructor links a node to itself, so a different Next means it is on a list. Data
    // dropped by a failed load was never added and skips the removal.
    if (Next != this)
        Remove();
}

// If two loaded scenes share a hash, the one loaded first is found, since the loader appends at
// the tail.
CAnimSceneData *CAnimSceneData::FindAnimSceneData(unsigned int hash) {
    for (CAnimSceneData *d = g_loadedAnimSceneDataList.GetHead(); d != g_loadedAnimSceneDataList.EndOfList();
         d = d->GetNext())
        if (d->mNisScene && d->mNisScene->mSceneNameHash == hash)
            return d;
    return nullptr;
}

// Returns 1 for a container of its type even when the content is refused; 0 means a null chunk or
// another type.
int LoaderAnimSceneData(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_ANIM_SCENE)
        return 0;
    // What this container made, dropped together when it turns out bad.
    CAnimSceneData *made[16];
    int numMade = 0;
    CAnimSceneData *current = nullptr;
    const char *fault = nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (!fault) {
        bChunk *child = walker.Next();
        if (!child)
            break;
        // Children are read in place.
        if (!bChunkIsAligned(child, 4)) {
            fault = "a child is not on a 4-byte boundary";
            break;
        }
        const unsigned int id = child->GetID();
        if (id == BCHUNK_ANIM_SCENE_HEADER) {
            if (child->GetSize() < static_cast<int>(sizeof(NisScene))) {
                fault = "a header is shorter than 60 bytes";
                break;
            }
            if (!bChunkIsAligned(child->GetData(), 4)) {
                fault = "a header is not on a 4-byte boundary";
                break;
            }
            // Tested before the allocation, so each object created has a place in made[] and can
            // be deleted on failure.
            if (numMade == static_cast<int>(sizeof(made) / sizeof(made[0]))) {
                fault = "it holds more than 16 headers";
                break;
            }
            current = new CAnimSceneData;
            if (!current) {
                fault = "no memory for its data";
                break;
            }
            made[numMade++] = current;
            current->mChunk = chunk;
            current->mNisScene = reinterpret_cast<const NisScene *>(child->GetData());
            CopyName(current->mSceneName, current->mNisScene->mSceneName);
            CopyName(current->mOverlayName, current->mNisScene->PlimsorOverlayName);
            // The description runs to the child's end; unterminated, there is none.
            const char *text = child->GetData() + sizeof(NisScene);
            // A 72-byte child leaves 12 bytes for text, and a zero byte must lie within those 12
            // for the text to be used.
            const size_t room = static_cast<size_t>(child->GetSize()) - sizeof(NisScene);
            current->mDescription = room && std::memchr(text, 0, room) ? text : "";
        } else if (id == BCHUNK_ANIM_SCENE_ENTITY && current) {
            const int size = child->GetAlignedSize(16);
            if (size < 4) {
                fault = "an entity record is shorter than its type";
                break;
            }
            CAnimEntityData *entity = new CAnimEntityData;
            if (!entity) {
                fault = "no memory for an entity";
                break;
            }
            entity->Next = entity->Prev = entity;
            entity->mData = child->GetAlignedData(16);
            entity->mSize = size;
            std::memcpy(&entity->mType, entity->mData, sizeof(int));
            current->mAnimEntityDataList.AddTail(entity);
        } else if (id == BCHUNK_ANIM_SCENE_CLIP && current) {
            if (child->GetAlignedSize(16) < kAnimClipRecordSize) {
                fault = "a clip record is shorter than 10 bytes";
                break;
            }
            CAnimClipRecord record{};
            std::memcpy(&record, child->GetAlignedData(16), kAnimClipRecordSize);
            CAnimClipSegment *segment = new CAnimClipSegment(record);
            if (!segment) {
                fault = "no memory for a clip";
                break;
            }
            Insert(current, segment);
        }
    }
    // A null child ends the loop after a complete walk and after a broken one alike; Failed()
    // tells them apart.
    if (!fault && walker.Failed())
        fault = "a child does not fit inside the container";
    if (fault) {
        // The message reads the first scene's name, so it has to come before the deletes.
        Refuse(numMade ? made[0]->mSceneName : "(no header)", fault);
        for (int i = 0; i < numMade; ++i)
            delete made[i];
        return 1;
    }
    for (int i = 0; i < numMade; ++i)
        g_loadedAnimSceneDataList.AddTail(made[i]);
    return 1;
}

int UnloaderAnimSceneData(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_ANIM_SCENE)
        return 0;
    for (CAnimSceneData *d = g_loadedAnimSceneDataList.GetHead();
         d != g_loadedAnimSceneDataList.EndOfList();) {
        // Deleting d unlinks it, so its successor is fetched first. The loop goes on after a match
        // because one container can yield several scenes.
        CAnimSceneData *next = d->GetNext();
        if (d->mChunk == chunk)
            delete d;
        d = next;
    }
    return 1;
}
