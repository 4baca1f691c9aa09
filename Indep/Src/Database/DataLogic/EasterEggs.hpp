#pragma once
// Easter eggs: rewards unlocked by a code typed on the code-entry screen.
// An activated egg is one bit of a mask kept in both the career record and
// the profile, so every new career of the profile gets the rewards again.

#include <cstdint>

class ActionQueue;

#include "Database/DataLogic/EasterEggsTable.inc"

using EasterEggsItem = int;

struct EasterEggsData {
    // Kept inside the row so its short last name stays out of every scope.
    enum EasterEggGroups { EASTER_EGG_NO_GROUP = 0, EASTER_EGG_RENDERING_GROUP = 1, v = 2 };
    char buttons[32];
    EasterEggsType type;
    EasterEggsItem item;
    EasterEggGroups group;
    uint32_t unlock_message;
    bool unlocked;
    bool persistent;
    bool enabled;
};

class EasterEggs {
public:
    static constexpr int kNumControllers = 2;
    // Eggs that keep a bit of the masks, and those whose rewards a new
    // career gets again.
    static constexpr int kLastMaskEgg = 15;
    static constexpr int kFirstRewardEgg = 2;
    static constexpr int kLastRewardEgg = 16;
    static constexpr int kFreeRepairsPerEgg = 5;

    EasterEggs();
    ~EasterEggs();
    EasterEggs(const EasterEggs &) = delete;
    EasterEggs &operator=(const EasterEggs &) = delete;

    // Once a run: the code-entry queues, and the rows of eggs 2-15 from the
    // career's mask.
    void Activate();
    bool IsEasterEggUnlocked(EasterEggsItem egg) const;
    int GetEasterEggIndex(EasterEggsItem egg) const;
    void SetUnlockedField(EasterEggsItem egg, bool unlocked);
    void ClearNonPersistent();
    void ClearGroup(uint32_t group);
    void ClearButtons() { NumberOfCurrentButtons = 0; }
    void TriggerSpecial(uint32_t) {}
    bool NewActivateEasterEgg(int egg);
    void AwardEasterEggActivated(int egg);
    // A new career: the profile's eggs back into the career, with rewards.
    void RestoreEntitledEggs();
    // Back to the rows' starting state (locked), for a fresh run.
    void ResetTable();

    bool GetHaveUnlockMessage() const { return HaveUnlockMessage; }
    uint32_t GetUnlockMessage() const { return UnlockMessage; }
    const EasterEggsData *GetRow(int index) const {
        return index >= 0 && index < static_cast<int>(NumberOfEasterEggs) ? &EasterEggsTable[index] : nullptr;
    }
    uint32_t GetNumberOfEasterEggs() const { return NumberOfEasterEggs; }

private:
    ActionQueue *EasterEggActionQ[kNumControllers] = {};
    bool ButtonsEnabled = false;
    bool HaveUnlockMessage = false;
    uint32_t UnlockMessage = 0;
    EasterEggsData *EasterEggsTable;
    uint32_t NumberOfEasterEggs;
    char ButtonBuffer[32] = {};
    uint32_t NumberOfCurrentButtons = 0;
    uint32_t CurrentStartButton = 0;
    bool Activated = false;
};

extern EasterEggs gEasterEggs;
