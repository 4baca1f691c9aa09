#pragma once
// What every generated sound-module wrapper shares: the created instance,
// allocation from the registry's memory, creation with one retry after the
// class handle is bound, committing member data and the release.

#include "ruri/source/library/cmn/ruri.hpp"

#include <cstddef>

namespace Ruri {

// The kinds of one-shot FX_SHIFTING_01 plays (its member `type`).
enum FXSHIFTING01TypeType {
    FXSHIFTING01TYPETYPE_SHIFT = 0,
    FXSHIFTING01TYPETYPE_ATTACK_ = 1,
};

// A class's interface id, made on first use with its name in audio memory
// (the registry reads the name through an arena offset); it stays for the run.
struct SoundModuleId {
    const char *mName;
    InterfaceId *mId = nullptr;
    const InterfaceId *Get();
};

class SoundModuleWrapper {
public:
    static void *operator new(std::size_t size) noexcept { return System::Alloc(static_cast<int>(size)); }
    static void operator delete(void *p) { System::Free(p); }
    SoundModuleWrapper() = default;
    SoundModuleWrapper(const SoundModuleWrapper &) = delete;
    SoundModuleWrapper &operator=(const SoundModuleWrapper &) = delete;
    ~SoundModuleWrapper();
    int GetRefCount() const;

    Class *mpClass = nullptr;

protected:
    // The instance of the handle's class from `data` (`numMembers` values);
    // when that fails the handle is bound to the class's id and creation
    // tried once more.
    void Create(ClassHandle *handle, SoundModuleId &id, void *data, int numMembers);
    void Commit(void *data, int numMembers);
};

// The generated classes by name, for the asset manager's binding.
struct SoundModuleClassRecord {
    const char *name;
    ClassHandle *handle;
    SoundModuleId *id;
    int dataSize;
};
extern const SoundModuleClassRecord kSoundModuleClasses[];
extern const int kNumSoundModuleClasses;
const SoundModuleClassRecord *FindSoundModuleClass(const char *name);

} // namespace Ruri
