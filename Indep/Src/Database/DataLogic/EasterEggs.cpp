/*
 * Keeps the run-time state of the eggs and hands out what they give. The constructor fills one row
 * per entry of kEasterEggRows; Activate later sets rows from the career's mask, and
 * NewActivateEasterEgg unlocks a row and records its bit in career and profile. Rewards are a
 * separate step, AwardEasterEggActivated, which reaches the career cash, the car stable and the
 * marker manager. RestoreEntitledEggs runs both steps for the unlocked reward eggs. The rows, not
 * the mask, answer IsEasterEggUnlocked.
 */
#include "Database/DataLogic/EasterEggs.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"

#include <cstring>
#include <iterator>

namespace {

constexpr int kNumRows = static_cast<int>(std::size(kEasterEggRows));
EasterEggsData gTable[kNumRows];

// The front-end sound of an activated egg.
constexpr eMenuSoundTriggers kActivatedSoundTrigger = UISND_COMMON_SELECT;

} // namespace

EasterEggs gEasterEggs;

EasterEggs::EasterEggs() : EasterEggsTable(gTable), NumberOfEasterEggs(kNumRows) {
    ResetTable();
}

EasterEggs::~EasterEggs() {
    // The queues belong to the run and die with it.
    for (ActionQueue *&q : EasterEggActionQ) {
        delete q;
        q = nullptr;
    }
}

void EasterEggs::ResetTable() {
    for (int i = 0; i < kNumRows; ++i) {
        EasterEggsData &row = EasterEggsTable[i];
        // The buffer is cleared and one byte held back because strncpy writes no terminator when
        // the source fills the count: a code of 40 characters would keep its first 31 and still
        // end in zero.
        std::memset(row.buttons, 0, sizeof row.buttons);
        std::strncpy(row.buttons, kEasterEggRows[i].mButtons, sizeof row.buttons - 1);
        row.type = kEasterEggRows[i].mType;
        row.item = kEasterEggRows[i].mItem;
        row.group = EasterEggsData::EASTER_EGG_NO_GROUP;
        row.unlock_message = 0;
        row.unlocked = false;
        row.persistent = true;
        row.enabled = true;
    }
    HaveUnlockMessage = false;
    UnlockMessage = 0;
}

void EasterEggs::Activate() {
    if (Activated)
        return;
    Activated = true;
    const unsigned int map =
        bEnableRightStickInFrontend ? cFEngJoyInput::kActionMapRightStick : cFEngJoyInput::kActionMap;
    for (int port = 0; port < kNumControllers; ++port) {
        if (!EasterEggActionQ[port])
            EasterEggActionQ[port] = new ActionQueue(port, map, "EasterEggs", false);
        EasterEggActionQ[port]->Enable(true);
    }
    ButtonsEnabled = true;
    HaveUnlockMessage = false;
    std::memset(ButtonBuffer, 0, sizeof ButtonBuffer);
    const FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    // With no career the mask is 0, so the loop locks eggs 2 to 15. A mask of 0x24 unlocks eggs 2
    // and 5 alone; eggs 0, 1 and 16 keep the state they had.
    const uint32_t mask = career ? career->mEasterEggs : 0;
    for (int egg = kFirstRewardEgg; egg <= kLastMaskEgg; ++egg)
        SetUnlockedField(egg, (mask & (1u << egg)) != 0);
}

// The result is a row position, not an egg number, and the first match wins if an egg is listed
// twice. Test for -1 before indexing with it.
int EasterEggs::GetEasterEggIndex(EasterEggsItem egg) const {
    for (uint32_t i = 0; i < NumberOfEasterEggs; ++i)
        if (EasterEggsTable[i].item == egg)
            return static_cast<int>(i);
    return -1;
}

bool EasterEggs::IsEasterEggUnlocked(EasterEggsItem egg) const {
    const int i = GetEasterEggIndex(egg);
    return i >= 0 && EasterEggsTable[i].unlocked;
}

void EasterEggs::SetUnlockedField(EasterEggsItem egg, bool unlocked) {
    const int i = GetEasterEggIndex(egg);
    if (i >= 0)
        EasterEggsTable[i].unlocked = unlocked;
}

void EasterEggs::ClearNonPersistent() {
    for (uint32_t i = 0; i < NumberOfEasterEggs; ++i)
        if (!EasterEggsTable[i].persistent)
            EasterEggsTable[i].unlocked = false;
}

void EasterEggs::ClearGroup(uint32_t group) {
    // Without this return, a row outside any group would lock every other ungrouped row when it is
    // activated.
    if (group == EasterEggsData::EASTER_EGG_NO_GROUP)
        return;
    for (uint32_t i = 0; i < NumberOfEasterEggs; ++i)
        if (static_cast<uint32_t>(EasterEggsTable[i].group) == group)
            EasterEggsTable[i].unlocked = false;
}

// False means the egg has no row or a disabled one, and nothing has changed. A repeat activation
// also returns true: it renews the mask bit, the message and the front-end notice, but skips the
// sound.
bool EasterEggs::NewActivateEasterEgg(int egg) {
    const int i = GetEasterEggIndex(egg);
    if (i < 0 || !EasterEggsTable[i].enabled)
        return false;
    EasterEggsData &row = EasterEggsTable[i];
    // Eggs 0 to 15 own a mask bit: egg 5 sets 0x20. Egg 16 is unlocked in its row alone and leaves
    // no bit in career or profile.
    if (egg >= 0 && egg <= kLastMaskEgg) {
        FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
        if (career) {
            career->mEasterEggs |= 1u << egg;
            if (UserProfile *profile = UserProfile::Get(0))
                profile->SetEasterEggs(career->mEasterEggs);
        }
    }
    HaveUnlockMessage = true;
    UnlockMessage = row.unlock_message;
    if (FEManager::mInstance)
        FEManager::mInstance->OnEasterEggActivated(egg);
    // Must come before the row is set, since the row belongs to its own group and would be locked
    // again.
    ClearGroup(row.group);
    const bool already = row.unlocked;
    row.unlocked = true;
    if (row.type == EASTER_EGG_SPECIAL)
        TriggerSpecial(static_cast<uint32_t>(egg));
    if (already)
        return true;
    if (g_pQivXSound)
        g_pQivXSound->PlayUISoundFX(kActivatedSoundTrigger);
    // AllContentUnlocked makes UnlockSystem::IsUnlocked answer true for any id without adding to
    // its list.
    if (egg == 0)
        AllContentUnlocked = 1;
    return true;
}

// Nothing here records that a reward was paid, so each call pays it again; the caller decides when
// it is due.
void EasterEggs::AwardEasterEggActivated(int egg) {
    if (egg < kFirstRewardEgg || egg > kLastRewardEgg)
        return;
    for (const auto &reward : kEasterEggRewards) {
        if (reward.mItem != egg)
            continue;
        if (reward.mCash)
            gTheDALManager.IncrementInt(DAL_CAREER_CASH, reward.mCash);
        // A car is given as a customisable copy of the preset or stock
        // record the stable finds; none found gives nothing.
        if (reward.mCarKind != kEggCar_None)
            if (FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable()) {
                const FECarRecord *source = reward.mCarKind == kEggCar_Preset
                                                ? stable->GetPresetCarRecord(reward.mCarKey)
                                                : stable->GetStockCarRecord(reward.mCarKey);
                if (source && !source->IsFree()) {
                    DALVehicleCommands::CreateCustomizableCar copy(source->Handle);
                    gTheDALManager.HandleCommand(&copy, -1);
                }
            }
        // Repairs go in one at a time so that AddPlayerMarker can apply its cap of 25: with 23
        // held, a reward of five adds two.
        if (FEMarkerManager *markers = FEMarkerManager::sInstance)
            for (int r = 0; r < reward.mFreeRepairs; ++r)
                markers->AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                         FEMarkerManager::BASKET_GENERAL);
        return;
    }
}

void EasterEggs::RestoreEntitledEggs() {
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    const UserProfile *profile = UserProfile::Get(0);
    // The career takes the profile's mask before the loop, because NewActivateEasterEgg writes the
    // career's mask back to the profile and would otherwise overwrite the profile's bits with the
    // new career's.
    if (career && profile)
        career->mEasterEggs = profile->GetEasterEggs();
    for (int egg = kFirstRewardEgg; egg <= kLastRewardEgg; ++egg)
        if (IsEasterEggUnlocked(egg)) {
            // The row is already unlocked, so this plays no sound; the reward below is still paid.
            NewActivateEasterEgg(egg);
            AwardEasterEggActivated(egg);
        }
}
