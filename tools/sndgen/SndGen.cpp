// Makes the game's sound-module wrappers from the class table:
//   tw_sndgen TABLE OUTDIR STAMP
// writes OUTDIR/SoundModuleClasses.hpp and .cpp, then touches STAMP.
#include "SoundModuleTable.hpp"

#include <cstdio>

// Reads the table, writes the two outputs and touches the stamp strictly in that order, returning
// 1 at the first failure, so a table that Read refuses stops the run before either output or the
// stamp is opened.
int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tw_sndgen TABLE OUTDIR STAMP\n");
        return 1;
    }
    std::vector<SoundModuleTable::Class> classes;
    std::string error;
    if (!SoundModuleTable::Read(argv[1], classes, error)) {
        std::fprintf(stderr, "tw_sndgen: %s\n", error.c_str());
        return 1;
    }
    const std::string out = argv[2];
    // The || stops at the first failure: a failed header means the source is not tried, while a
    // failed source leaves the header step already done.
    if (!SoundModuleTable::WriteIfChanged(out + "/SoundModuleClasses.hpp",
                                          SoundModuleTable::CppHeader(classes)) ||
        !SoundModuleTable::WriteIfChanged(out + "/SoundModuleClasses.cpp",
                                          SoundModuleTable::CppSource(classes))) {
        std::fprintf(stderr, "tw_sndgen: %s: cannot be written\n", out.c_str());
        return 1;
    }
    // Reached only once both writes report success, so a failed run keeps the old stamp time. Mode
    // "w" creates or empties the file.
    std::FILE *stamp = std::fopen(argv[3], "w");
    if (!stamp) {
        std::fprintf(stderr, "tw_sndgen: %s: cannot be written\n", argv[3]);
        return 1;
    }
    std::fclose(stamp);
    return 0;
}
