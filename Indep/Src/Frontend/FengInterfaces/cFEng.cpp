/*
 * Turns the game's requests to show, replace, close and message interface packages into calls on
 * the engine in mpEngine, and feeds that engine its time and draw calls. Ordinary pushes, switches
 * and pops are queued there, while error packages and packages without control are pushed
 * directly. Around those calls it keeps pad input, the in-race displays and the pause of the
 * game's systems in step with what is on screen. A package's argument is stored before its push,
 * so it is in place when the engine acts. mpEngine may be null, and requests to it then do
 * nothing.
 */
#include "Frontend/FengInterfaces/cFEng.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectCallbacks.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Animation/NIS.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"

#include <cmath>
#include <cstring>

cFEng *cFEng::mInstance = nullptr;

cFEng::cFEng() {
    mInstance = this;
}

cFEng::~cFEng() {
    // A newer instance may have replaced this one, so the pointer is cleared only while it still
    // refers to this object.
    if (mInstance == this)
        mInstance = nullptr;
}

void cFEng::QueuePackageEntry(const char *package, int argument, bool switching) {
    if (!package)
        return;
    // These three steps run even without an engine: pad input goes on and the argument is stored
    // although nothing is then queued.
    PrepareToEnterAnyPackage(package);
    PrepareToEnterInGamePackage(package);
    FEPackageManager::SetPackageDataArg(package, argument);
    if (!mpEngine)
        return;
    bPrintf(switching ? "FEng: switch to %s\n" : "FEng: push %s\n", package);
    const unsigned int mask = MapCurrControllingPlayerJoyportToControlMask();
    if (switching)
        mpEngine->QueuePackageSwitch(package, mask);
    else
        mpEngine->QueuePackagePush(package, mask);
}

void cFEng::QueuePackagePush(const char *package, int argument) {
    QueuePackageEntry(package, argument, false);
}

void cFEng::QueuePackageSwitch(const char *package, int argument) {
    QueuePackageEntry(package, argument, true);
}

void cFEng::QueuePackagePop(int count) {
    if (mpEngine) {
        // A count outside 1..n pops every controlling package.
        const int controlling = mpEngine->GetNumPackagesBelowPriority(100);
        // With 3 controlling packages, a count of 2 pops 2, while 0, -1 or 5 pops all 3. With
        // none, n is 0 and the loop does not run.
        const int n = count < 1 || count > controlling ? controlling : count;
        for (int i = 0; i < n; ++i)
            mpEngine->QueuePackagePop();
        if (n > 0)
            bPrintf("FEng: pop %d\n", n);
        // Packages at priority 100 or above do not count here, so an overlay alone does not keep
        // pad input on.
        if (mpEngine->GetNumPackagesBelowPriority(100) <= 0) {
            PrepareToExitAnyPackage();
            PrepareToExitInGamePackage();
        }
    }
}

bool cFEng::IsPackagePushed(const char *package) const {
    if (!package || !mpEngine)
        return false;
    // A screen being built is not yet on the engine's list.
    if (FEPackageData::mInScreenConstructor >= 1)
        return FEPackageManager::mInstance && FEPackageManager::mInstance->FindPackage(package);
    return mpEngine->FindActivePackage(package) != nullptr;
}

bool cFEng::IsPackageInControl(const char *package) const {
    if (!package)
        return false;
    const FEPackage *control = FindPackageWithControl();
    return control && control->GetName() && std::strcmp(control->GetName(), package) == 0;
}

void cFEng::PushNoControlPackage(const char *package, int priority, int argument) {
    if (!package)
        return;
    // Pad input is left as it is, because a package without control has no use for it.
    FEPackageManager::SetPackageDataArg(package, argument);
    if (mpEngine && mpEngine->PushPackage(package, priority, 0, false))
        bPrintf("FEng: push %s (no control, %d)\n", package, priority);
}

void cFEng::PopNoControlPackage(const char *package) {
    FEPackage *pkg =
        package && FEPackageManager::mInstance ? FEPackageManager::mInstance->FindPackage(package) : nullptr;
    // The engine refuses a package that is not active.
    if (mpEngine && pkg && mpEngine->UnloadPackage(pkg))
        bPrintf("FEng: pop %s\n", package);
}

void cFEng::HackClearCache(FEPackage *package) {
    if (cFEngGameInterface::pInstance)
        cFEngGameInterface::pInstance->HackClearCache(package);
}

void cFEng::UnloadPackage(FEPackage *package) {
    if (mpEngine && package)
        mpEngine->UnloadPackage(package);
}

FEPackage *cFEng::FindPackage(const char *package) const {
    if (!package || !*package)
        return nullptr;
    if (FEPackageManager::mInstance)
        if (FEPackage *p = FEPackageManager::mInstance->FindPackage(package))
            return p;
    if (!mpEngine)
        return nullptr;
    if (FEPackage *p = mpEngine->FindActivePackage(package))
        return p;
    return mpEngine->FindIdlePackage(package);
}

FEPackage *cFEng::FindPackageAtBase() const {
    if (mpEngine)
        for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
            if (p->Priority < 100)
                return p;
    return nullptr;
}

void cFEng::QueueMessage(unsigned int messageHash, const char *package, const FEMsgTarget &target,
                         unsigned int mask) {
    if (!mpEngine)
        return;
    // Only a null name means every active package. An empty or unknown name ends here with nothing
    // sent, and a known one may also be idle, since FindPackage looks there too.
    if (package) {
        if (FEPackage *pkg = FindPackage(package))
            mpEngine->QueueMessage(messageHash, nullptr, pkg, target, mask);
        return;
    }
    for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
        mpEngine->QueueMessage(messageHash, nullptr, p, target, 0);
}

void cFEng::QueuePackageMessage(unsigned int messageHash, const char *package, void *target) {
    // The pointer must have started as an FEObject pointer, because a cast back from void does no
    // adjustment for a derived type.
    QueueMessage(messageHash, package,
                 target ? FEMsgTarget::ToObject(static_cast<FEObject *>(target))
                        : FEMsgTarget::ToSpecial(FETarget_SenderAndTargets),
                 0xFF);
}

void cFEng::QueueGameMessage(unsigned int messageHash, const char *package, unsigned int mask) {
    QueueMessage(messageHash, package, FEMsgTarget::ToSpecial(FETarget_Game), mask);
}

void cFEng::PushErrorPackage(const char *package, int joyport, int argument) {
    if (!package || !mpEngine)
        return;
    PrepareToEnterAnyPackage(package);
    FEPackageManager::SetPackageDataArg(package, argument);
    // A refused push returns before the pause, so the game is not left frozen without an error
    // screen to dismiss.
    if (!mpEngine->PushErrorPackage(package, MapJoyportToControlMask(joyport)))
        return;
    bPrintf("FEng: push %s (error, port %d)\n", package, joyport);
    // The count already includes this package. Two pushes give 1 and then 2, and only the first
    // pauses the systems.
    if (mpEngine->NumErrorPackages == 1) {
        PauseAllSystems(package);
        bWasPaused = true;
    }
}

void cFEng::PopErrorPackage() {
    if (!mpEngine)
        return;
    mpEngine->PopErrorPackage();
    bPrintf("FEng: pop error package\n");
    // Popping from 2 to 1 keeps the pause and popping to 0 lifts it. The flag keeps a pop from
    // resuming systems that no error push had paused.
    if (mpEngine->NumErrorPackages <= 0 && bWasPaused) {
        ResumeAllSystems(true);
        bWasPaused = false;
    }
}

bool cFEng::IsErrorState() const {
    return mpEngine && mpEngine->bErrorScreenMode;
}

void cFEng::PauseAllSystems(const char *) {
    DALPauseStates::RequestPause(true);
    if (INIS::mInstance)
        INIS::mInstance->Pause();
    HideEverySingleHud();
    // ResumeAllSystems passes the same reason value and the same SNDSTATE_ERROR, so the two calls
    // pair up. Change them together.
    SoundPause(true, static_cast<eSNDPAUSE_REASON>(-1));
    SetSoundControlState(true, SNDSTATE_ERROR, "cFEng::PauseAllSystems");
}

void cFEng::ResumeAllSystems(bool flush) {
    SoundPause(false, static_cast<eSNDPAUSE_REASON>(-1));
    SetSoundControlState(false, SNDSTATE_ERROR, "cFEng::ResumeAllSystems");
    DALPauseStates::RequestUnPause();
    if (INIS::mInstance)
        INIS::mInstance->UnPause();
    // The flush comes before the manager hears that the pause is over, so its handler starts after
    // the old pad actions have been flushed.
    if (flush && cFEngJoyInput::mInstance)
        cFEngJoyInput::mInstance->FlushActions();
    if (FEManager::mInstance)
        FEManager::mInstance->OnEvent(FEEVENT_XENON_PAUSE_FINISHED);
}

void cFEng::PrepareToEnterAnyPackage(const char *) {
    // Port 4 stands for every port. Testing first means input is switched only when it is off, so
    // several pushes in a row enable it once and need no matching number of exits.
    if (cFEngJoyInput::mInstance && !cFEngJoyInput::mInstance->IsJoyEnabled(4))
        cFEngJoyInput::mInstance->JoyEnable(4, true);
}

void cFEng::PrepareToEnterInGamePackage(const char *) {
    // The in-race displays hide behind a package while racing.
    if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING)
        HideEverySingleHud();
}

void cFEng::PrepareToExitAnyPackage() {
    if (cFEngJoyInput::mInstance && cFEngJoyInput::mInstance->IsJoyEnabled(4))
        cFEngJoyInput::mInstance->JoyDisable(4, true);
}

int cFEng::MapControlMaskToJoyport(unsigned int mask) {
    // The lowest set bit wins: mask 6 gives port 1. Bits above 3 are ignored, so 0 and 0xF0 both
    // give 4. The mapping does not reverse the full mask, as 0xFF gives port 0.
    for (int port = 0; port < 4; ++port)
        if (mask & (1u << port))
            return port;
    return 4;
}

unsigned int cFEng::MapJoyportToControlMask(int port) {
    // Port 2 gives 4, while -1 and 4 give 255. The range test also keeps a negative or too large
    // port out of the shift, where the result would be undefined.
    return port >= 0 && port < 4 ? 1u << port : 0xFFu;
}

unsigned int cFEng::MapCurrControllingPlayerJoyportToControlMask() {
    const FEManager *fe = FEManager::mInstance;
    if (!fe)
        return 0xFFu;
    // A value of 4 or more means that no single player is in charge, so the ports of all four are
    // joined. Ports 0 to 3 give 15, but one player without a valid port contributes 255 and opens
    // the mask to every port.
    if (fe->mCurrControllingPlayer >= 4) {
        unsigned int mask = 0;
        for (int player = 0; player < 4; ++player)
            mask |= MapJoyportToControlMask(fe->GetPlayersJoystickPort(player));
        return mask;
    }
    return MapJoyportToControlMask(fe->GetCurrControllingPlayerJoyPort());
}

void cFEng::MakeLoadedPackagesDirty() {
    if (!mpEngine)
        return;
    ObjectDirtySetter dirty;
    for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
        p->ForAllObjects(&dirty);
}

void cFEng::ServiceFengOnly() {
    // Zero ticks let queued work run without moving animation time, and mTickRemainder stays
    // untouched.
    if (mpEngine)
        mpEngine->Update(0, 0);
}

FEPackage *cFEng::FindPackageWithControl() const {
    return mpEngine ? mpEngine->FindPackageWithControl() : nullptr;
}

int cFEng::GetNumErrorScreenPackages() const {
    int n = 0;
    // Counts flagged packages on the active list, independently of the engine's NumErrorPackages,
    // which decides when to pause and resume.
    if (mpEngine)
        for (FEPackage *p = mpEngine->PackList.GetFirstPackage(); p; p = p->GetNext())
            n += p->bErrorScreen ? 1 : 0;
    return n;
}

int cFEng::TicksForSeconds(float seconds) {
    // Written as a negated test so that a NaN also returns 0, along with zero and negative times.
    // The remainder is kept for the next valid pass.
    if (!(seconds > 0.0f))
        return 0;
    // Passes of 0.0005 s are worth 0.6 ticks each: the first returns 0 and keeps 0.6, the second
    // reaches 1.2, returns 1 and keeps 0.2.
    const double exact = static_cast<double>(seconds) * 1200.0 + mTickRemainder;
    // The small allowance lets a sum that rounding left just under a whole number, such as
    // 19.9999999999, count as 20. The difference below is then slightly negative, which is why it
    // is raised to 0.
    const double whole = std::floor(exact + 1e-9);
    mTickRemainder = exact - whole;
    if (mTickRemainder < 0.0)
        mTickRemainder = 0.0;
    return static_cast<int>(whole);
}

void cFEng::Service() {
    // Computed even without an engine, so time that passes before one exists is dropped and does
    // not arrive later as one large step.
    const int ticks = TicksForSeconds(RealTimeElapsed);
    if (mpEngine)
        mpEngine->Update(ticks, 0);
}

void cFEng::Render() {
    if (mpEngine)
        mpEngine->Render();
}
