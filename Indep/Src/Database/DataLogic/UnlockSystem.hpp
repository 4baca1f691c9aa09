#pragma once
// The career's unlocks. Only its career-file record is here so far; the
// unlock list comes with the career.

#include "Frontend/MemoryCard/MemcardSavable.hpp"

class UnlockSystem : public Qiv::Memcard::IMemcardSavable {
public:
    static UnlockSystem *sInstance;
    // Makes the one instance (registered as "UnlockSystem" in the career file).
    static void Init();

    UnlockSystem() : IMemcardSavable("UnlockSystem", 1) {}
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
};
