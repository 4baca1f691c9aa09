#pragma once
// A disc image mounted for the game's file layer (the drive on the host,
// the file system, the disc archive and the queued-file reader) for as long
// as the object lives; for tools that read the sample disc as the game does.

#include <cstdint>
#include <string>
#include <vector>

#include "ovurcore/filesys/filesysopts.hpp"

class DiscMount {
public:
    // False with a message (after "tool: ") when the image cannot be used.
    bool Mount(const std::string &image, const char *tool);
    // A whole file of the disc; false when there is none.
    bool Read(const char *name, std::vector<uint8_t> &bytes);
    ~DiscMount();

private:
    FILESYSOPTS mSavedOpts{};
    bool mInserted = false;
    bool mMounted = false;
    bool mArchive = false;
};
