/*
 * Keeps registered handlers in one list and passes each broadcast to them in registration order.
 * The manager owns them, so its destructor deletes whatever is still listed. The two frame updates
 * do nothing without a take, while the other broadcasts run regardless.
 */
#include "ICE/runtime/common/ICEChannels.hpp"

#include "Nokra/FastMem.hpp"

FASTMEM_CLASS_OPERATORS(ICEChannelMain)
FASTMEM_CLASS_OPERATORS(ICEChannelAssembly)
FASTMEM_CLASS_OPERATORS(ICEChannelSim)
FASTMEM_CLASS_OPERATORS(ICEChannelShake)
FASTMEM_CLASS_OPERATORS(ICEChannelManager)

ICEChannelManager::~ICEChannelManager() {
    while (!mChannels.IsEmpty()) {
        // Unlink before the delete, so the head moves on and the loop never reads a freed node.
        ICEChannelHandler *h = mChannels.GetHead();
        h->Remove();
        delete h;
    }
    mNumChannels = 0;
}

void ICEChannelManager::RegisterChannel(ICEChannelHandler *handler) {
    if (!handler)
        return;
    mChannels.AddTail(handler);
    ++mNumChannels;
}

#define ICE_FOR_EACH_HANDLER(h) for (ICEChannelHandler *h = mChannels.GetHead(); h; h = mChannels.GetNext(h))

void ICEChannelManager::Init() {
    // Runs after registration: a handler added later gets no Init from here, and an empty list
    // leaves mCurrentChannel null.
    mCurrentChannel = mChannels.IsEmpty() ? nullptr : mChannels.GetHead();
    ICE_FOR_EACH_HANDLER(h) h->Init();
}

void ICEChannelManager::OnTakeSetup() {
    ICE_FOR_EACH_HANDLER(h) h->OnTakeSetup();
}

void ICEChannelManager::OnTakeChange() {
    ICE_FOR_EACH_HANDLER(h) h->OnTakeChange();
}

void ICEChannelManager::OnRelease() {
    ICE_FOR_EACH_HANDLER(h) h->OnRelease();
}

void ICEChannelManager::UpdateFrameBegin(ICETake *take, float dt) {
    if (take)
        ICE_FOR_EACH_HANDLER(h) h->UpdateFrameBegin(take, dt);
}

void ICEChannelManager::UpdateFrameEnd(ICETake *take, float dt) {
    if (take)
        ICE_FOR_EACH_HANDLER(h) h->UpdateFrameEnd(take, dt);
}
