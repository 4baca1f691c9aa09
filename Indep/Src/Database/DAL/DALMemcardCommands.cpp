/*
 * Runs memory-card tasks one at a time from a queue and carries out the small commands that need
 * no queue. HandleCommand adds a task and ProcessCommand starts the front one, which stays in the
 * queue while the flow works on it. CancelCommand removes it and moves on to the next. Several
 * commands act on singletons that may be absent, and then do nothing.
 */
#include "Database/DAL/DALMemcardCommands.hpp"

#include <cmath>

#include "Database/DAL/DALManager.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bString.hpp"

using Qiv::Memcard::JyxMemcardInterface;
using Qiv::Memcard::MemcardManager;

// ---- The task queue

DALMemcardTaskInterface::~DALMemcardTaskInterface() {
    for (DLCommandObject *task : mQueue)
        delete task;
}

void DALMemcardTaskInterface::HandleCommand(DLCommandObject *task) {
    if (!task)
        return;
    if (IsMemcardEnabledForDAL())
        mQueue.push_back(task);
    else
        delete task; // never run, so never ended: nobody else would free it
    ProcessCommand();
}

// Pops the front before deleting it, so the queue never holds a dangling pointer when
// ProcessCommand looks at it next.
void DALMemcardTaskInterface::CancelCommand(DLCommandObject *) {
    if (mQueue.empty())
        return;
    DLCommandObject *front = mQueue.front();
    mQueue.pop_front();
    delete front;
    ProcessCommand();
}

void DALMemcardTaskInterface::ProcessCommand() {
    if (mProcessing)
        return;
    mProcessing = true;
    // Tasks still queued when cards are switched off stay there, and a later call picks them up
    // once cards are on again.
    while (!mQueue.empty() && IsMemcardEnabledForDAL()) {
        DLCommandObject *front = mQueue.front();
        // An executing front task is waiting for its flow. Running it again would call its handler
        // twice, so the loop stops until CancelCommand removes it.
        if (!front || front->GetState() == DLCommandObject::EXECUTING)
            break;
        Run(front);
    }
    mProcessing = false;
}

namespace Qiv::Memcard {

void MemcardTask::Execute() {
    // The state must be set before the handler runs. The handler may end the task at once, which
    // deletes this object, so no member may be touched after Handle or TaskDone.
    mState = EXECUTING;
    MCStateManager *flow =
        JyxMemcardInterface::sInstance ? JyxMemcardInterface::sInstance->GetMCStateManager() : nullptr;
    if (flow)
        Handle(*flow);
    else
        JyxMemcardInterface::TaskDone();
}

NamedTask::NamedTask(const char *name) {
    bStrNCpy(mEntryName, name ? name : "", kNameSize);
    // Names of 64 characters or more are cut to 63, and this line makes sure the text is
    // terminated.
    mEntryName[kNameSize - 1] = '\0';
}

void OnShowMessageTask::Handle(MCStateManager &flow) {
    if (LocalMsg)
        flow.OnShowMessage(LocalMsg->mpMsg, LocalMsg->mnButtons, LocalMsg->mpButtonMsgs);
    else
        flow.OnShowMessage(nullptr, 0, nullptr);
}

} // namespace Qiv::Memcard

// ---- Commands run at once

void LoadMemcardLanguage::Execute() {
    if (MemcardManager::spInstance)
        MemcardManager::spInstance->LoadOvurmcMessages(mLanguageID);
}

void SetDoNotDafaultData::Execute() {
    if (MemcardManager::spInstance)
        MemcardManager::spInstance->mDoNotDefaultData = moDoNotDefault;
}

void DL_GetShadowScore::Execute() {
    // The race the current event runs (its first heat's).
    const GRaceParameters *race = GEvent::Exists() ? GEvent::Get()->GetRace() : nullptr;
    if (!race || !mString || mStringLeng <= 0)
        return;
    switch (race->GetScoreUnitType()) {
    case kScore_Speed: {
        const int imperial = DALInt(INT_DISTANCE_UNITS) == 0;
        // The factors turn metres per second into miles or kilometres per hour, and the result is
        // rounded up: 10 becomes 22.37 and prints as 23 in imperial units.
        mScore *= imperial ? 2.23699f : 3.6f;
        FE::String::LocSNPrintf(mString, mStringLeng, "{0:d}", static_cast<int>(std::ceil(mScore)));
        break;
    }
    case kScore_Points:
        FE::String::LocSNPrintf(mString, mStringLeng, "{0:d}", static_cast<int>(mScore));
        break;
    case kScore_Time: {
        Timer t;
        t.SetTime(mScore);
        t.PrintToString(mString, mStringLeng, 4);
        break;
    }
    default:
        break;
    }
}

void DL_DefaultProfile::Execute() {
    if (JyxMemcardInterface::sInstance)
        JyxMemcardInterface::sInstance->GetCurrentlyActiveProfile()->ResetToDefault();
}

void DL_DefaultCareer::Execute() {
    if (JyxMemcardInterface::sInstance)
        JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer()->ResetToDefault();
}
