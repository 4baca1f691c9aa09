#pragma once
// The animation library's allocation hooks. Every allocation of the library
// goes through QivGL4Malloc and every release through QivGL4Free; they start
// as the defaults, which forward to the overrides the game installs before
// anything else of the library runs.

namespace QivGL4Internal {

typedef void *(*MallocOverride)(unsigned int size, const char *tag);
typedef void (*FreeOverride)(void *block, unsigned int size);

// Tags are for diagnostics only.
extern void *(*QivGL4Malloc)(unsigned int size, const char *tag);
extern void (*QivGL4Free)(void *block, unsigned int size);

extern MallocOverride gQivGL4ANIM_Malloc;
extern FreeOverride gQivGL4ANIM_Free;

void *DefaultMalloc(unsigned int size, const char *tag);
void DefaultFree(void *block, unsigned int size);

void SetMallocOverride(MallocOverride function);
void SetFreeOverride(FreeOverride function);

} // namespace QivGL4Internal
