/*
 * Finds the SDL2 shared library at run time and hands out a table of its functions. Load and
 * LoadForInput both go through Open, which fills the single shared State; after one success every
 * later call gets the same table. A failed real load is remembered too, so Load does not try twice
 * in a run.
 */
#include "Host/sdl/SdlLibrary.hpp"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace Host::Sdl {

namespace {

constexpr const char *kSoname = "libSDL2-2.0.so.0";

struct State {
    Library library;
    bool tried = false;
    bool loaded = false;
    char problem[256] = {};
};

// Never deleted, so the table stays usable by code that runs during program exit.
State &TheState() {
    static State *s = new State();
    return *s;
}

// Fills the table from an open handle; false when a function is missing.
bool Bind(void *handle, Library &lib, char *problem, size_t room) {
// For PumpEvents this looks up SDL_PumpEvents and stores it in lib.PumpEvents with the type from
// SDL's header. It returns at the first name not found, which leaves the table partly filled for
// the caller to clear.
#define TW_SDL_BIND(name)                                                                                    \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, "SDL_" #name));                            \
    if (!lib.name) {                                                                                         \
        std::snprintf(problem, room, "%s has no SDL_%s", kSoname, #name);                                    \
        return false;                                                                                        \
    }
    TW_SDL_FUNCTIONS(TW_SDL_BIND)
#undef TW_SDL_BIND
    return true;
}

const Library *Open(int mode) {
    State &s = TheState();
    if (s.loaded)
        return &s.library;
    void *handle = dlopen(kSoname, mode);
    if (!handle) {
        // With RTLD_NOLOAD a null handle only says that the library is not in the process yet, so
        // nothing is recorded and a later Load can still try.
        if (!(mode & RTLD_NOLOAD)) {
            const char *e = dlerror();
            std::snprintf(s.problem, sizeof(s.problem), "%s", e ? e : "cannot be loaded");
            s.tried = true;
        }
        return nullptr;
    }
    if (!Bind(handle, s.library, s.problem, sizeof(s.problem))) {
        s.library = Library{};
        s.tried = true;
        dlclose(handle);
        return nullptr;
    }
    // Kept for the rest of the run: SDL is not made to be unloaded.
    s.loaded = true;
    return &s.library;
}

// Joysticks, pads and wheels reach SDL as event, joystick or raw HID nodes.
bool AnyReadableNode(const char *dir, const char *const *prefixes, int numPrefixes) {
    DIR *d = opendir(dir);
    if (!d)
        return false;
    bool found = false;
    while (dirent *e = readdir(d)) {
        for (int i = 0; i < numPrefixes && !found; ++i) {
            size_t n = std::strlen(prefixes[i]);
            if (std::strncmp(e->d_name, prefixes[i], n) != 0)
                continue;
            std::string path = std::string(dir) + "/" + e->d_name;
            // A node counts only if this user may read it.
            found = access(path.c_str(), R_OK) == 0;
        }
        if (found)
            break;
    }
    closedir(d);
    return found;
}

} // namespace

bool InputDevicesPresent() {
    static const char *const kInput[] = {"event", "js"};
    static const char *const kRaw[] = {"hidraw"};
    return AnyReadableNode("/dev/input", kInput, 2) || AnyReadableNode("/dev", kRaw, 1);
}

const Library *Load() {
    State &s = TheState();
    if (s.loaded)
        return &s.library;
    if (s.tried)
        return nullptr;
    return Open(RTLD_NOW | RTLD_LOCAL);
}

const Library *LoadForInput() {
    // Asked first because it loads nothing; the device directories are scanned only when this
    // gives null.
    if (const Library *lib = Open(RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        return lib;
    return InputDevicesPresent() ? Load() : nullptr;
}

const Library *Loaded() {
    State &s = TheState();
    return s.loaded ? &s.library : nullptr;
}

const char *LoadProblem() {
    return TheState().problem;
}

} // namespace Host::Sdl
