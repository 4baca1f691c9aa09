#pragma once
// The base of long-lived audio objects: their storage comes from the audio
// pool (Nokra's header tells bFree which pool a block belongs to, so objects
// that had to be placed in the main pool are freed there too).

#include <cstddef>

class AudioMemBase {
public:
    virtual ~AudioMemBase() {}

    static void *operator new(std::size_t size, const char *name, bool top);
    static void *operator new(std::size_t size, const char *name);
    static void operator delete(void *p);
    // Matches the placement forms, for a constructor that throws.
    static void operator delete(void *p, const char *, bool) { operator delete(p); }
    static void operator delete(void *p, const char *) { operator delete(p); }
};
