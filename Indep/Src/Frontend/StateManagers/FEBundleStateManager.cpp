/*
 * Carries a bundle from load to unload around a child flow. Start enters STATE_LOADING_BUNDLE,
 * HandleStateChange begins the load, and BundleLoaderCallback leads to BundleLoaded, which pushes
 * the child or waits while error screens are up. mpNextStateManager has to be set before the load
 * ends, as BundleLoaded takes it then.
 */
#include "Frontend/StateManagers/FEBundleStateManager.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/ResourceFile.hpp"
#include "World/TrackStreamer.hpp"

#include <cstring>

FEBundleStateManager *FEBundleStateManager::spInstance = nullptr;

FEBundleStateManager::FEBundleStateManager(FEStateManager *parent, const char *bundleFileName,
                                           int trackStreamingSize)
    : FEStateManager(parent), mTrackStreamingSize(trackStreamingSize) {
    // Keeps its own copy, terminator included, so the caller's string need not outlive the
    // constructor; null becomes an empty name.
    const char *name = bundleFileName ? bundleFileName : "";
    const size_t n = std::strlen(name);
    mpBundleFileName = new char[n + 1];
    std::memcpy(mpBundleFileName, name, n + 1);
    spInstance = this;
}

FEBundleStateManager::~FEBundleStateManager() {
    if (spInstance == this)
        spInstance = nullptr;
    // Must come before the unload, because BundleLoaderCallback tests it.
    mDestroying = true;
    if (mpBundle) {
        // Waits for a load in progress; its callback then finds this manager going.
        UnloadResourceFile(mpBundle);
        mpBundle = nullptr;
        if (cFEng::mInstance)
            cFEng::mInstance->MakeLoadedPackagesDirty();
    }
    delete[] mpBundleFileName;
    // A flow that never started belongs to no one else.
    delete mpNextStateManager;
}

void FEBundleStateManager::HandleStateChange() {
    // The name is freed once a load has been requested, so its null pointer also stops a second
    // load.
    if (mCurState != STATE_LOADING_BUNDLE || !mpBundleFileName)
        return;
    if (mTrackStreamingSize != 0) {
        // Pool space is made before the resource is created, and the allocation parameters are set
        // before loading begins.
        TheTrackStreamer.MakeSpaceInPool(mTrackStreamingSize, true, FORCE_DEFRAG_TOP);
        mpBundle = CreateResourceFile(mpBundleFileName, RESOURCE_FILE_TRACK, 0, 0, 0);
        if (mpBundle) {
            mpBundle->SetAllocationParams(0x2047, mpBundleFileName);
            mpBundle->BeginLoading(BundleLoaderCallback, this);
        }
    } else {
        mpBundle =
            LoadResourceFile(mpBundleFileName, RESOURCE_FILE_INGAME, 0, BundleLoaderCallback, this, 0, 0);
    }
    delete[] mpBundleFileName;
    mpBundleFileName = nullptr;
}

void FEBundleStateManager::BundleLoaderCallback(void *param) {
    auto *manager = static_cast<FEBundleStateManager *>(param);
    if (manager && !manager->mDestroying)
        manager->BundleLoaded();
}

void FEBundleStateManager::BundleLoaded() {
    if (!cFEng::mInstance || cFEng::mInstance->GetNumErrorScreenPackages() < 1) {
        // A repeated callback must stop here, since the flow pointer is already null.
        if (mCurState == STATE_BUNDLE_LOADED)
            return;
        // Cleared before the push; otherwise the destructor would delete a flow the framework
        // owns.
        FEStateManager *flow = mpNextStateManager;
        // The framework owns the flow from here on.
        mpNextStateManager = nullptr;
        PushChildManager(flow, STATE_BUNDLE_LOADED);
        return;
    }
    // If already waiting, nothing changes and the next matching event tries again.
    if (mCurState != STATE_WAITING_FOR_ERROR)
        ChangeState(STATE_WAITING_FOR_ERROR);
}

void FEBundleStateManager::HandleEvent(int event) {
    if (mCurState == STATE_WAITING_FOR_ERROR &&
        (event == FEEVENT_CONTROLLER_ERROR_CLEARED || event == FEEVENT_XENON_PAUSE_FINISHED))
        BundleLoaderCallback(this);
}

void FEBundleStateManager::HandleChildFlowDone(int exitPoint) {
    // The child's exit point is passed on unchanged.
    if (mCurState == STATE_BUNDLE_LOADED)
        Exit(exitPoint, false);
}
