#include "Frontend/MenuScreens/Hub/FEMapHub.hpp"

#include <cstdio>

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bString.hpp"

void *FEFastMemObject::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "FEMapScreen");
}

void FEFastMemObject::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "FEMapScreen");
}

void FEMapHubData::SetHubName(const char *name) {
    bSafeStrCpy(mHubName, name ? name : "");
}

FEMapHub::FEMapHub(const char *packageName, int state, const FEMapHubData &data)
    : mPkgName(packageName), mMapHubData(data), mHubState(state) {
    if (mPkgName) {
        char name[24];
        std::snprintf(name, sizeof(name), "HUB_%02u", static_cast<unsigned>(mMapHubData.mHubId % 1000));
        mHub = FE::Object::FindObject(mPkgName, FEHashUpper(name));
    }
}

FEMapHub::~FEMapHub() {
    ClearAllEvents();
}

bool FEMapHub::IsHubSelectable() const {
    return IsOnMap() && (mHubState & (kHub_Unlocked | kHub_Won | kHub_Dominated | kHub_PreviewOnly)) != 0;
}

bool FEMapHub::AddEvent(uint32_t eventKey, const EventDisplayData &data) {
    if (mLastEvent >= kMaxEventsInHub)
        return false;
    FEMapEvent *event = new FEMapEvent;
    event->mKey = eventKey;
    event->mDisplayData = data;
    mEventList[mLastEvent++] = event;
    return true;
}

void FEMapHub::ClearAllEvents() {
    for (FEMapEvent *&event : mEventList) {
        delete event;
        event = nullptr;
    }
    mLastEvent = 0;
}

void FEMapHub::SetUnlockState() {
    if (!IsOnMap() || !(mHubState & kHub_Unlocked))
        return;
    const bool locked = (mHubState & kHub_PreviewOnly) && !(mHubState & kHub_GarageIcon);
    FE::Object::SetScript(mHub, FEHashUpper(locked ? "LOCK" : "UNLOCK"), true);
}

FEMapTier::~FEMapTier() {
    for (FEMapHub *hub : mHubList)
        KillFEMapScreenHub(hub);
}

void KillFEMapScreenHub(FEMapHub *hub) {
    delete hub;
}

void KillFEMapScreenTier(FEMapTier *tier) {
    delete tier;
}
