#pragma once
// A disc image mounted for the game's file layer (the drive on the host,
// the file system, the disc archive and the queued-file reader) for as long
// as the object lives; for tools that read the sample disc as the game does.

#include <chrono>
#include <cstdint>
#include <functional>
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

// The renderer's model, texture, solid and light tables and the animated
// texture pool that loads from the disc fill, started once.
void StartDiscRenderTables();
// Serves the streaming and resource loaders until done() or ten seconds
// have passed; false on the time-out.
bool ServeDiscLoads(const std::function<bool()> &done);
