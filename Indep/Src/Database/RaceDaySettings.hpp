#pragma once
// The settings of a custom race day, and the career-file record of the
// saved race days. Their fields come with the custom race days; the profile
// only holds one setting block, and the record holds no value yet.

#include "Frontend/MemoryCard/MemcardSavable.hpp"

struct RaceDaySettings {};

class CustomRaceDayMemcard : public Qiv::Memcard::IMemcardSavable {
public:
    // Registers as "CustomRaceDayMemcard" in the career file.
    CustomRaceDayMemcard() : IMemcardSavable("CustomRaceDayMemcard", 1) {}
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
};
