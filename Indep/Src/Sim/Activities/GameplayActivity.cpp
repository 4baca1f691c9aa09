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

GameplayActivity::GameplayActivity() : Sim::Activity(0), mUpdateTask() {
    mUpdateTask = AddTask(Schedule::GamePlay, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mUpdateTask, "GameplayActivity");
    if (GManagerBase::mObj)
        GManagerBase::mObj->PreBeginGameplay();
    GEvent::Init();
    GRaceStatus::Init();
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->SetupAIRaceLine();
    LuaRuntime::Init(static_cast<unsigned int>(ScriptPoolSize),
                     static_cast<unsigned int>(ScriptPoolResetReserve));
    LuaPostOffice::Init();
    LuaBindery::Init();
    LuaAttributes::Init();
    if (LuaRuntimeBase *runtime = LuaRuntimeBase::mObj) {
        if (LuaBindery::fObj)
            LuaBindery::fObj->BindToGameCode(runtime->GetState());
        if (LuaAttributes::fObj)
            LuaAttributes::fObj->BindAccessors(runtime->GetState());
        runtime->TakeResetSnapshot();
    }
    if (GManagerBase::mObj)
        GManagerBase::mObj->BeginGameplay();
}

GameplayActivity::~GameplayActivity() {
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->FreeCustomRaces();
    GEvent::Shutdown();
    if (GManagerBase::mObj)
        GManagerBase::mObj->EndGameplay();
    LuaAttributes::Shutdown();
    LuaBindery::Shutdown();
    LuaPostOffice::Shutdown();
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
    MNotifySimTick(Sim::GetTime(), Sim::GetTimeStep()).Post(EventSys::Hash32("Gameplay"));
    if (GManagerBase::mObj)
        GManagerBase::mObj->Update(dT);
    return true;
}
