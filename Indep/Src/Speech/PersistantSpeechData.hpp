#pragma once
// The announcer's memory across races, kept in the career file. The speech
// manager that fills it is not there yet: its record holds no value.

#include "Frontend/MemoryCard/MemcardSavable.hpp"

namespace Speech {

class PersistantSpeechData : public Qiv::Memcard::IMemcardSavable {
public:
    // Registers as "SPEECH DATA" in the career file.
    PersistantSpeechData() : IMemcardSavable("SPEECH DATA", 1) {}
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override { Default(); }
    // Back to a new career's history (nothing is kept yet).
    void Default() {}

    static PersistantSpeechData sInstance;
};

} // namespace Speech
