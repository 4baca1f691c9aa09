/*
 * Routes each read, write and command of the data layer to the interface that owns its id, found
 * by dividing the id by 1000. Init fills the slot table; until then, and for slots it leaves
 * empty, a routed value call answers false and writes nothing. The base class supplies the
 * refusing defaults, so an interface overrides just the operations it serves. Commands take the
 * same route, except that id -1 runs them directly.
 */
#include "Database/DAL/DALManager.hpp"

#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/DAL/DALCareer.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALExample.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALOpponent.hpp"
#include "Database/DAL/DALVehicle.hpp"

DALManager gTheDALManager;
int DALOnline::mCarSelectAccepted = 0;

// ---- The base: serves nothing, runs commands at once

bool DALInterface::IsInterfaceValid(int, int, int, int) {
    // Accepts any id. An interface that does not override this, such as DALLangHash, passes its
    // own validity checks every time.
    return true;
}
bool DALInterface::GetFloat(int, float &, int, int, int) {
    return false;
}
bool DALInterface::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALInterface::IncrementFloat(int, float, int, int, int) {
    return false;
}
bool DALInterface::DecrementFloat(int, float, int, int, int) {
    return false;
}
bool DALInterface::GetInt(int, int &, int, int, int) {
    return false;
}
bool DALInterface::SetInt(int, int, int, int, int) {
    return false;
}
bool DALInterface::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALInterface::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALInterface::GetString(int, char *, int, int, int, int) {
    return false;
}
bool DALInterface::SetString(int, const char *, int, int, int, int) {
    return false;
}
bool DALInterface::GetDefaultInt(int, int &, int, int, int) {
    return false;
}
bool DALInterface::GetDefaultFloat(int, float &, int, int, int) {
    return false;
}
// Runs synchronously, so results can be read from the command on return. mState is not changed
// here; a command whose state matters has to set it in its own Execute. The command is not deleted
// and stays with the caller.
void DALInterface::HandleCommand(DLCommandObject *command) {
    if (command)
        command->Execute();
}
// Nothing to do: HandleCommand above has already finished the command when it returns. Interfaces
// that queue commands need their own version.
void DALInterface::CancelCommand(DLCommandObject *) {}

// ---- Slot 0

bool DALTemplate::IsInterfaceValid(int, int, int, int) {
    return true;
}
// The usual shape of a getter: check validity, switch on the id, leave the value to a helper, and
// answer false for unknown ids without touching out.
bool DALTemplate::GetFloat(int id, float &out, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1))
        return false;
    switch (id) {
    case DAL_TEMPLATE_TYPE:
        return GetTemplateTypeValue(out, i1);
    default:
        return false;
    }
}
bool DALTemplate::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALTemplate::GetInt(int, int &, int, int, int) {
    return false;
}
bool DALTemplate::SetInt(int, int, int, int, int) {
    return false;
}
bool DALTemplate::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALTemplate::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALTemplate::GetString(int, char *, int, int, int, int) {
    return false;
}
bool DALTemplate::SetString(int, const char *, int, int, int, int) {
    return false;
}
bool DALTemplate::GetTemplateTypeValue(float &out, int) {
    out = 0.0f;
    return true;
}

// ---- The manager: routes by id / 1000

DALInterface *DALManager::GetInterfacePtr(int id) const {
    // For example, 14026 / 1000 is 14, the hub interface, and 5052 gives 5, the options. Because
    // of the truncation, ids from -999 to -1 land in slot 0 and not below it; -1000 gives -1 and
    // is rejected, as is 21000 at the upper end.
    const int slot = id / mDALEnumInterval; // truncates toward zero
    if (slot < 0 || slot >= DAL_INTERFACE_TOTAL)
        return nullptr;
    return mInterfaces[slot];
}

// Slots 7, 9, 10, 11 and 13 are not filled and stay null, so ids in those thousands answer false.
// A second call would overwrite the pointers and lose the first set of objects.
void DALManager::Init() {
    // Set before the interfaces are built, so Exists() is already true while their constructors
    // run, though later slots are still null.
    mInited = true;
    mInterfaces[DAL_INTERFACE_TEMPLATE] = new DALTemplate();
    // The options object is reachable both through mInstance and through its slot. Both must point
    // to the same object, or the two paths would see different settings.
    DALOptions::mInstance = new DALOptions();
    mInterfaces[DAL_INTERFACE_OPTIONS] = DALOptions::mInstance;
    mInterfaces[DAL_INTERFACE_ONLINE] = new DALOnline();
    mInterfaces[DAL_INTERFACE_MEMCARD] = new DALMemcard();
    mInterfaces[DAL_INTERFACE_MEMCARD_TASKS] = new DALMemcardTaskInterface();
    mInterfaces[DAL_INTERFACE_EVENT] = new DALEvent();
    mInterfaces[DAL_INTERFACE_LANGHASH] = new DALLangHash();
    mInterfaces[DAL_INTERFACE_CAREER] = new DALCareer();
    mInterfaces[DAL_INTERFACE_HUB] = new DALHub();
    mInterfaces[DAL_INTERFACE_RACE_DAY] = new DALRaceDay();
    mInterfaces[DAL_INTERFACE_PAUSE_STATES] = new DALPauseStates();
    mInterfaces[DAL_INTERFACE_ASYNC] = new DALAsyncInterface();
    mInterfaces[DAL_INTERFACE_REWARDS] = new DALRewards();
    mInterfaces[DAL_INTERFACE_RACER] = new DALRacer();
    mInterfaces[DAL_INTERFACE_OPPONENT] = new DALOpponent();
    mInterfaces[DAL_INTERFACE_VEHICLE] = new DALVehicle();
}

// Tells only whether Init has run. The id is ignored, so true does not mean that its slot is
// filled.
bool DALManager::IsInterfaceValid(int, int, int, int) {
    return mInited;
}

// Expands to a declaration and a return, so it has to be the whole body of a function. It reads
// the parameter named id from that function, and the caller adds the final semicolon.
#define TW_DAL_ROUTE(call)                                                                                   \
    DALInterface *iface = GetInterfacePtr(id);                                                               \
    return iface ? iface->call : false

bool DALManager::GetFloat(int id, float &out, int i1, int i2, int i3) {
    TW_DAL_ROUTE(GetFloat(id, out, i1, i2, i3));
}
bool DALManager::SetFloat(int id, float value, int i1, int i2, int i3) {
    TW_DAL_ROUTE(SetFloat(id, value, i1, i2, i3));
}
bool DALManager::IncrementFloat(int id, float amount, int i1, int i2, int i3) {
    TW_DAL_ROUTE(IncrementFloat(id, amount, i1, i2, i3));
}
bool DALManager::DecrementFloat(int id, float amount, int i1, int i2, int i3) {
    TW_DAL_ROUTE(DecrementFloat(id, amount, i1, i2, i3));
}
bool DALManager::GetInt(int id, int &out, int i1, int i2, int i3) {
    TW_DAL_ROUTE(GetInt(id, out, i1, i2, i3));
}
bool DALManager::SetInt(int id, int value, int i1, int i2, int i3) {
    TW_DAL_ROUTE(SetInt(id, value, i1, i2, i3));
}
bool DALManager::IncrementInt(int id, int amount, int i1, int i2, int i3) {
    TW_DAL_ROUTE(IncrementInt(id, amount, i1, i2, i3));
}
bool DALManager::DecrementInt(int id, int amount, int i1, int i2, int i3) {
    TW_DAL_ROUTE(DecrementInt(id, amount, i1, i2, i3));
}
bool DALManager::GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) {
    TW_DAL_ROUTE(GetString(id, buffer, bufferSize, i1, i2, i3));
}
bool DALManager::SetString(int id, const char *text, int length, int i1, int i2, int i3) {
    TW_DAL_ROUTE(SetString(id, text, length, i1, i2, i3));
}
bool DALManager::GetDefaultInt(int id, int &out, int i1, int i2, int i3) {
    TW_DAL_ROUTE(GetDefaultInt(id, out, i1, i2, i3));
}
bool DALManager::GetDefaultFloat(int id, float &out, int i1, int i2, int i3) {
    TW_DAL_ROUTE(GetDefaultFloat(id, out, i1, i2, i3));
}

#undef TW_DAL_ROUTE

// A command whose id finds no interface is dropped without a sign: it is not executed and its
// state stays as it was, so a caller waiting for a change would wait forever.
void DALManager::HandleCommand(DLCommandObject *command, int id) {
    if (!command)
        return;
    // Tested before routing because -1 / 1000 is 0 and would select slot 0. It also lets such
    // commands run before Init.
    if (id == -1) {
        command->Execute();
        return;
    }
    if (DALInterface *iface = GetInterfacePtr(id))
        iface->HandleCommand(command);
}

void DALManager::CancelCommand(DLCommandObject *command, int id) {
    // A command given with -1 ran to its end inside HandleCommand, so nothing is left to cancel.
    if (id == -1)
        return;
    if (DALInterface *iface = GetInterfacePtr(id))
        iface->CancelCommand(command);
}
