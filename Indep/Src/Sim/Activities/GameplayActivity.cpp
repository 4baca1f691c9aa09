/*
 * Brings the gameplay systems up and down in a fixed order and drives them from a task. The
 * constructor sets up events, race status and the script runtime between two calls to the gameplay
 * manager, and the destructor takes them down again. The same binding helper serves a trial run
 * that finds out how large the script pool must be, which has to happen while no runtime exists.
 */
#include "Sim/Activities/GameplayActivity.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifySimTick.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Misc/Startup.hpp"
#include "eventsys/EventHash.hpp"

namespace {

// The script runtime with the game bound into it, its restore snapshot taken.
bool BindScriptRuntime(unsigned int pool, unsigned int reserve) {
    // The runtime comes first, since the bindery and the accessors below bind into its state.
    LuaRuntime::Init(pool, reserve);
    LuaPostOffice::Init();
    LuaBindery::Init();
    LuaAttributes::Init();
    LuaRuntimeBase *runtime = LuaRuntimeBase::mObj;
    if (!runtime)
        return false;
    if (LuaBindery::fObj)
        LuaBindery::fObj->BindToGameCode(runtime->GetState());
    if (LuaAttributes::fObj)
        LuaAttributes::fObj->BindAccessors(runtime->GetState());
    // MeasureScriptPool takes this result as whether the pool was large enough.
    return runtime->TakeResetSnapshot();
}

void ShutdownScriptRuntime() {
    // The helpers go down in reverse order of their Init. The runtime itself stays up, because the
    // two callers end it through different Shutdown calls.
    LuaAttributes::Shutdown();
    LuaBindery::Shutdown();
    LuaPostOffice::Shutdown();
}

} // namespace

unsigned int GameplayActivity::MeasureScriptPool() {
    // Each trial ends by shutting the runtime down, so none may start while a live one is in use.
    if (LuaRuntimeBase::mObj)
        return 0;
    const auto reserve = static_cast<unsigned int>(ScriptPoolResetReserve);
    unsigned int pool = static_cast<unsigned int>(ScriptPoolSize);
    // A pool the state spilled out of only estimates its need: the need is
    // tried until a pool holds it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const bool fits = BindScriptRuntime(pool, reserve);
        // Read before the shutdown below, which ends the runtime that reports it.
        const unsigned int need = LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetRequiredPoolSize() : 0;
        ShutdownScriptRuntime();
        // Quietly: the trial pool's restore count means nothing.
        LuaRuntimeBase::Shutdown();
        if (fits)
            return pool == static_cast<unsigned int>(ScriptPoolSize) ? 0 : pool;
        // Each retry is larger than the last: from 100000 with a need of 130000 the next trial
        // uses 130000, and with a need of 100000 or less it uses 104096.
        pool = need > pool ? need : pool + 4096;
    }
    return pool;
}

GameplayActivity::GameplayActivity() : Sim::Activity(0), mUpdateTask() {
    mUpdateTask = AddTask(Schedule::GamePlay, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mUpdateTask, "GameplayActivity");
    // The manager is called twice: here before events, race status and scripts are set up, and
    // again at the end when they are.
    if (GManagerBase::mObj)
        GManagerBase::mObj->PreBeginGameplay();
    GEvent::Init();
    GRaceStatus::Init();
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->SetupAIRaceLine();
    BindScriptRuntime(static_cast<unsigned int>(ScriptPoolSize),
                      static_cast<unsigned int>(ScriptPoolResetReserve));
    if (GManagerBase::mObj)
        GManagerBase::mObj->BeginGameplay();
}

GameplayActivity::~GameplayActivity() {
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->FreeCustomRaces();
    GEvent::Shutdown();
    // The manager ends gameplay while the script runtime and race status are still up.
    if (GManagerBase::mObj)
        GManagerBase::mObj->EndGameplay();
    ShutdownScriptRuntime();
    LuaRuntime::Shutdown();
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->ShutdownAIRaceLine();
    GRaceStatus::Shutdown();
    if (GOpponentManager::sOpponentManager)
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
    RemoveTask(mUpdateTask);
}

Sim::IActivity *GameplayActivity::Construct(Sim::Param) {
    GameplayActivity *activity = new GameplayActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

bool GameplayActivity::OnTask(HSIMTASK task, float dT) {
    if (task != mUpdateTask)
        return false;
    // The message carries the simulation's own time and step, while the manager is given the
    // task's dT.
    MNotifySimTick(Sim::GetTime(), Sim::GetTimeStep()).Post(EventSys::Hash32("Gameplay"));
    if (GManagerBase::mObj)
        GManagerBase::mObj->Update(dT);
    return true;
}
