#include "Frontend/FengInterfaces/cFEng.hpp"

#include "FEng/FEngine.hpp"
#include "Frontend/FEObjectCallbacks.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Misc/Timer.hpp"

#include <cmath>
#include <strings.h>

cFEng *cFEng::mInstance = nullptr;

cFEng::cFEng() {
    mInstance = this;
    // The records are made at start-up, not in a race's memory.
    mPushed.reserve(kRecordCapacity);
    mNoControl.reserve(kRecordCapacity);
    mMessages.reserve(kRecordCapacity);
    mGameMessages.reserve(kRecordCapacity);
}

cFEng::~cFEng() {
    if (mInstance == this)
        mInstance = nullptr;
}

void cFEng::QueuePackagePush(const char *package, int) {
    if (!package)
        return;
    mPushed.push_back(package);
    if (mpEngine) {
        bPrintf("FEng: push %s\n", package);
        mpEngine->QueuePackagePush(package, 0xFF);
    }
}

void cFEng::QueuePackagePop(int count) {
    if (mpEngine) {
        const int n = count <= 0 ? mpEngine->GetNumPackagesBelowPriority(100) : count;
        for (int i = 0; i < n; ++i)
            mpEngine->QueuePackagePop();
        if (n > 0)
            bPrintf("FEng: pop %d\n", n);
    }
    if (count <= 0) {
        mPushed.clear();
        return;
    }
    for (; count > 0 && !mPushed.empty(); --count)
        mPushed.pop_back();
}

namespace {
bool Contains(const std::vector<std::string> &list, const char *package) {
    if (!package)
        return false;
    for (const std::string &p : list)
        if (strcasecmp(p.c_str(), package) == 0)
            return true;
    return false;
}
} // namespace

bool cFEng::IsPackagePushed(const char *package) const {
    return Contains(mPushed, package) || Contains(mNoControl, package);
}

bool cFEng::IsPackageInControl(const char *package) const {
    return !mPushed.empty() && package && strcasecmp(mPushed.back().c_str(), package) == 0;
}

void cFEng::PushNoControlPackage(const char *package, int priority, int argument) {
    if (!package)
        return;
    if (!Contains(mNoControl, package))
        mNoControl.push_back(package);
    FEPackageManager::SetPackageDataArg(package, argument);
    if (mpEngine && !mpEngine->FindActivePackage(package)) {
        bPrintf("FEng: push %s\n", package);
        mpEngine->PushPackage(package, priority, 0, false);
    }
}

void cFEng::PopNoControlPackage(const char *package) {
    for (auto it = mNoControl.begin(); it != mNoControl.end(); ++it)
        if (package && strcasecmp(it->c_str(), package) == 0) {
            mNoControl.erase(it);
            break;
        }
    FEPackage *active = FindPackage(package);
    if (mpEngine && active && mpEngine->UnloadPackage(active))
        bPrintf("FEng: pop %s\n", package);
}

void cFEng::MakeLoadedPackagesDirty() {
    if (!mpEngine)
        return;
    ObjectDirtySetter dirty;
    for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
        p->ForAllObjects(&dirty);
}

void cFEng::PopErrorPackage() {
    if (mpEngine)
        mpEngine->PopErrorPackage();
}

int cFEng::MapControlMaskToJoyport(unsigned int mask) {
    for (int port = 0; port < 4; ++port)
        if (mask & (1u << port))
            return port;
    return 4;
}

unsigned int cFEng::MapJoyportToControlMask(int port) {
    return port >= 0 && port < 4 ? 1u << port : 255u;
}

FEPackage *cFEng::FindPackage(const char *package) const {
    return package && mpEngine ? mpEngine->FindActivePackage(package) : nullptr;
}

FEPackage *cFEng::FindPackageWithControl() const {
    return mpEngine ? mpEngine->FindPackageWithControl() : nullptr;
}

int cFEng::GetNumErrorScreenPackages() const {
    int n = 0;
    if (mpEngine)
        for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
            n += p->bErrorScreen ? 1 : 0;
    return n;
}

int cFEng::TicksForSeconds(float seconds) {
    if (!(seconds > 0.0f))
        return 0;
    const double exact = static_cast<double>(seconds) * 1200.0 + mTickRemainder;
    const double whole = std::floor(exact + 1e-9);
    mTickRemainder = exact - whole;
    if (mTickRemainder < 0.0)
        mTickRemainder = 0.0;
    return static_cast<int>(whole);
}

void cFEng::Service() {
    const int ticks = TicksForSeconds(RealTimeElapsed);
    if (mpEngine)
        mpEngine->Update(ticks, 0);
}

void cFEng::Render() {
    if (mpEngine)
        mpEngine->Render();
}
