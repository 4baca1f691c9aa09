// Makes the game's speech event interface from the event table:
//   tw_spchgen TABLE OUTDIR STAMP
// writes OUTDIR/SpeechEvents.hpp and .cpp, then touches STAMP.
#include "SpeechEventTable.hpp"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tw_spchgen TABLE OUTDIR STAMP\n");
        return 1;
    }
    SpeechEventTable::Table table;
    std::string error;
    if (!SpeechEventTable::Read(argv[1], table, error)) {
        std::fprintf(stderr, "tw_spchgen: %s\n", error.c_str());
        return 1;
    }
    const std::string out = argv[2];
    if (!SpeechEventTable::WriteIfChanged(out + "/SpeechEvents.hpp", SpeechEventTable::CppHeader(table)) ||
        !SpeechEventTable::WriteIfChanged(out + "/SpeechEvents.cpp", SpeechEventTable::CppSource(table))) {
        std::fprintf(stderr, "tw_spchgen: %s: cannot be written\n", out.c_str());
        return 1;
    }
    std::FILE *stamp = std::fopen(argv[3], "w");
    if (!stamp) {
        std::fprintf(stderr, "tw_spchgen: %s: cannot be written\n", argv[3]);
        return 1;
    }
    std::fclose(stamp);
    return 0;
}
