#pragma once
// The front end's career record. Only what the save files need is here so
// far: the record itself (registered first, then its race-day record) and
// the career's name; the career's fields come with the career.

#include "Database/RaceDaySettings.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"

namespace FE::Career {

class FECareer : public Qiv::Memcard::IMemcardSavable {
public:
    static constexpr int kCareerNameSize = 32;
    static FECareer *sInstance;
    // Makes the one career record (a second call keeps the first).
    static void CreateInstance();

    FECareer() : IMemcardSavable("FECareer", 1) {}
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}

    char mCareerName[kCareerNameSize] = {};
    CustomRaceDayMemcard mCustomRaceDayMemcard;
};

} // namespace FE::Career
