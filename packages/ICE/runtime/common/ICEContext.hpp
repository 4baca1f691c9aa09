/*
 * Models a kind of shot as a context that owns camera groups, plus a manager that finds contexts
 * by ID or chunk ID. Both are intrusive list nodes, so a context or group sits in one list at a
 * time.
 */
#pragma once
// Shot contexts: the kinds of cinematic, each holding its camera groups.

#include "ICE/runtime/common/ICEData.hpp"

#include <cstddef>

enum ICEContextIDs {
// Expands each table row to one enumerator and ignores the other columns; the undef lets the table
// be read again with another macro.
#define ICE_CONTEXT(id, name, text, chunk, scene, internal) name = id,
#include "ICE/runtime/user/plugins/ICEContextTable.inc"
#undef ICE_CONTEXT
};

struct ICEContext : ICETNode<ICEContext> {
    int mID;
    // The pointer is stored, not the text, so the string must outlive the context.
    const char *mName;
    uint32_t mChunkID;
    bool mSceneBased;
    bool mInternal;
    // Kept in step with mCameraGroups by the add and remove methods; editing the list directly
    // would break the count.
    int mNumGroups = 0;
    ICETList<ICEGroup> mCameraGroups;

    ICEContext(int id, const char *name, uint32_t chunkID, bool sceneBased, bool internal)
        : mID(id), mName(name), mChunkID(chunkID), mSceneBased(sceneBased), mInternal(internal) {}
    ~ICEContext() { RemoveAll(); }

    ICEGroup *GetCameraGroup(uint32_t handle) const;
    ICEGroup *GetCameraGroupByIndex(int i) const { return mCameraGroups.GetNode(i); }
    ICEGroup *AddCameraGroup(uint32_t handle);
    void RemoveCameraGroup(uint32_t handle);
    void RemoveAll();

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

class ICEContextManager {
public:
    ICEContextManager();
    ~ICEContextManager();

    void RegisterContext(ICEContext *context);
    ICEContext *GetContextByID(int id) const;
    ICEContext *GetContextByChunkID(uint32_t chunkID) const;
    ICEGroup *GetCameraGroup(int context, uint32_t handle) const;
    ICEGroup *AddCameraGroup(int context, uint32_t handle);
    void RemoveCameraGroup(int context, uint32_t handle);
    void RemoveAll(int context);

    int mNumContexts = 0;
    ICETList<ICEContext> mContexts;
};

extern ICEContextManager TheICEContextManager;

namespace ICE {
void RegisterContext();
} // namespace ICE
