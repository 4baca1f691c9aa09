// A custom race-day record as the memory card hands it over: any counts,
// keys, names and modes. The checks answer without reading past the record,
// every edit stays inside its eight event slots, and texts stay terminated.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Gameplay/GHubRecord.hpp"

namespace {

uint32_t Word(const uint8_t *&p, const uint8_t *end) {
    uint32_t w = 0;
    for (int i = 0; i < 4 && p < end; ++i)
        w |= static_cast<uint32_t>(*p++) << (8 * i);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using Gameplay::GHubRecord;
    const uint8_t *p = data, *end = data + size;
    GHubRecord r;
    r.SetTrack(Word(p, end));
    r.SetDifficulty(Word(p, end));
    r.SetRepairMarkerCount(Word(p, end));
    r.SetEventCount(Word(p, end));
    for (GHubRecord::GEventRecord &e : r.mEvents) {
        e.Key = Word(p, end);
        e.Laps = Word(p, end);
        e.Heats = Word(p, end);
    }
    char text[48] = {};
    for (size_t i = 0; i + 1 < sizeof text && p < end; ++i)
        text[i] = static_cast<char>(*p++);
    r.SetSaveName(text);
    r.SetGUID(text);
    // Modes come as the game's readers pass them: a number outside the enum
    // is dropped before it becomes one.
    if (const uint32_t play = Word(p, end) & 0xFF; play <= PLAY_MODE_MULTIPLAYER)
        r.SetPlayMode(static_cast<ePlayMode>(play));
    r.SetIsShared(static_cast<int>(Word(p, end)));
    for (int m = CARMODE_GRIP; m < NUM_CARMODES; ++m)
        r.SetCarForMode(static_cast<eCarMode>(m), Word(p, end));
    if (const uint32_t backup = Word(p, end) & 0xFF; backup <= CARMODE_INVALID)
        r.SetBackupCarMode(static_cast<eCarMode>(backup));
    if (std::strlen(r.GetSaveName()) > 30 || std::strlen(r.GetGUID()) > 20)
        __builtin_trap();
    if (r.GetBackupCarMode() == CARMODE_BACKUP)
        __builtin_trap();
    const bool header = r.IsValid(GHubRecord::kValidType_Header);
    const bool complete = r.IsValid(GHubRecord::kValidType_Complete);
    if (complete && !header)
        __builtin_trap();
    // Edits driven by the rest of the input.
    while (p < end) {
        const uint32_t op = *p++;
        const int index = static_cast<int>(Word(p, end));
        GHubRecord::GEventRecord &e = r.GetCustomRaceDayEvent(index);
        if (&e < r.mEvents || &e >= r.mEvents + GHubRecord::kMaxEvents)
            __builtin_trap();
        const uint32_t before = r.GetEventCount();
        if (op & 1) {
            r.RemoveEventByIndex(static_cast<uint32_t>(index));
            if (before && r.GetEventCount() != before - 1)
                __builtin_trap();
        } else {
            r.AddEvent(static_cast<uint32_t>(index) | 1u, op, 0);
        }
    }
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // A plain record of two events, one of nine, and one with a count near
    // the top of its range, each followed by a few edits.
    for (uint32_t count : {2u, 9u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> s;
        auto put = [&](uint32_t w) {
            for (int i = 0; i < 4; ++i)
                s.push_back(static_cast<uint8_t>(w >> (8 * i)));
        };
        put(0x1234u), put(2), put(3), put(count);
        for (int i = 0; i < 8; ++i)
            put(i < 2 ? 0x100u + static_cast<uint32_t>(i) : 0), put(3), put(1);
        const char name[48] = "a race day of mine, named at length";
        s.insert(s.end(), name, name + 47);
        put(0), put(1);
        for (int m = 0; m < 5; ++m)
            put(0);
        put(3);
        for (uint8_t op : {1, 0, 1, 1})
            s.push_back(op), put(op);
        add(s.data(), s.size());
    }
}
