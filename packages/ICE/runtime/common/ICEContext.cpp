/*
 * Holds the registry of contexts, each owning camera groups found by handle, and forwards group
 * calls to the context with the given ID. The global manager registers contexts from its
 * constructor, during static initialisation. Lookups walk the lists and return null when nothing
 * matches.
 */
#include "ICE/runtime/common/ICEContext.hpp"

#include "Nokra/FastMem.hpp"

ICEContextManager TheICEContextManager;

void *ICEContext::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ICEContext");
}
void ICEContext::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICEContext");
}

ICEGroup *ICEContext::GetCameraGroup(uint32_t handle) const {
    for (ICEGroup *g = mCameraGroups.GetHead(); g; g = mCameraGroups.GetNext(g))
        if (g->Handle == handle)
            return g;
    return nullptr;
}

// Returns the existing group if the handle is already present, so a handle stays unique within its
// context. Null means the allocation failed.
ICEGroup *ICEContext::AddCameraGroup(uint32_t handle) {
    if (ICEGroup *g = GetCameraGroup(handle))
        return g;
    ICEGroup *g = new ICEGroup;
    if (!g)
        return nullptr;
    g->Handle = handle;
    // The group keeps the context's ID, not a pointer to it.
    g->Context = mID;
    mCameraGroups.AddTail(g);
    ++mNumGroups;
    return g;
}

void ICEContext::RemoveCameraGroup(uint32_t handle) {
    ICEGroup *g = GetCameraGroup(handle);
    if (!g)
        return;
    // Both flushes clear the takes' back pointers while the group still exists. Its destructor
    // flushes again and then finds empty lists.
    g->FlushTakes();
    g->FlushAssemblyTakes();
    g->Remove();
    --mNumGroups;
    delete g;
}

void ICEContext::RemoveAll() {
    while (!mCameraGroups.IsEmpty()) {
        ICEGroup *g = mCameraGroups.GetHead();
        g->FlushTakes();
        g->FlushAssemblyTakes();
        g->Remove();
        delete g;
    }
    mNumGroups = 0;
}

ICEContextManager::ICEContextManager() {
    ICE::RegisterContext();
    // Allocated with new because the manager later deletes it; a failed allocation arrives as null
    // and is skipped.
    RegisterContext(new ICEContext(eICE_SHAKE_DATA, "Shake", 0x80000002u, false, true));
}

ICEContextManager::~ICEContextManager() {
    // At exit the small-block allocator may be gone before this.
    if (!gFastMem.IsInited())
        return;
    // Deleting a context also releases its groups, because its destructor calls RemoveAll.
    while (!mContexts.IsEmpty()) {
        ICEContext *c = mContexts.GetHead();
        c->Remove();
        delete c;
    }
    mNumContexts = 0;
}

void ICEContextManager::RegisterContext(ICEContext *context) {
    if (!context)
        return;
    mContexts.AddTail(context);
    ++mNumContexts;
}

// The first match in registration order wins, so IDs are expected to be unique.
ICEContext *ICEContextManager::GetContextByID(int id) const {
    for (ICEContext *c = mContexts.GetHead(); c; c = mContexts.GetNext(c))
        if (c->mID == id)
            return c;
    return nullptr;
}

ICEContext *ICEContextManager::GetContextByChunkID(uint32_t chunkID) const {
    for (ICEContext *c = mContexts.GetHead(); c; c = mContexts.GetNext(c))
        if (c->mChunkID == chunkID)
            return c;
    return nullptr;
}

ICEGroup *ICEContextManager::GetCameraGroup(int context, uint32_t handle) const {
    const ICEContext *c = GetContextByID(context);
    return c ? c->GetCameraGroup(handle) : nullptr;
}

ICEGroup *ICEContextManager::AddCameraGroup(int context, uint32_t handle) {
    ICEContext *c = GetContextByID(context);
    return c ? c->AddCameraGroup(handle) : nullptr;
}

// Unlike the lookups, this visits each context with the ID. An unknown ID or handle changes
// nothing.
void ICEContextManager::RemoveCameraGroup(int context, uint32_t handle) {
    for (ICEContext *c = mContexts.GetHead(); c; c = mContexts.GetNext(c))
        if (c->mID == context)
            c->RemoveCameraGroup(handle);
}

void ICEContextManager::RemoveAll(int context) {
    for (ICEContext *c = mContexts.GetHead(); c; c = mContexts.GetNext(c))
        if (c->mID == context)
            c->RemoveAll();
}
