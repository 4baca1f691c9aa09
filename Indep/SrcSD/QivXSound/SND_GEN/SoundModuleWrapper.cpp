/*
 * Manages the lifetime of a module instance, from creation through data updates to release, and
 * supplies the interface ids and class records needed to bind handles. An absent instance is a
 * null mpClass, which counts as zero references and makes Commit do nothing.
 */
#include "QivXSound/SND_GEN/SoundModuleWrapper.hpp"

#include "QivXSound/memory/AudioMemoryManager.hpp"

#include <cstring>

namespace Ruri {

// Id and name share one block, the text directly behind the struct; the length includes the
// terminator, so a 3-letter name takes 4 bytes. Success is cached, while a failed allocation
// returns null and is tried again on the next call.
const InterfaceId *SoundModuleId::Get() {
    if (mId)
        return mId;
    const int length = static_cast<int>(std::strlen(mName)) + 1;
    auto *id = static_cast<InterfaceId *>(
        gAudioMemoryManager.AllocateMemory(static_cast<int>(sizeof(InterfaceId)) + length, mName, false));
    if (!id)
        return nullptr;
    char *text = reinterpret_cast<char *>(id + 1);
    std::memcpy(text, mName, static_cast<size_t>(length));
    id->pString.set(text);
    id->systemCrc = 0;
    id->interfaceCrc = NameCrc(mName);
    mId = id;
    return mId;
}

SoundModuleWrapper::~SoundModuleWrapper() {
    if (mpClass)
        mpClass->Release();
    mpClass = nullptr;
}

int SoundModuleWrapper::GetRefCount() const {
    int count = 0;
    if (mpClass)
        mpClass->GetRefCount(&count);
    return count;
}

void SoundModuleWrapper::Create(ClassHandle *handle, SoundModuleId &id, void *data, int numMembers) {
    if (!System::IsInited())
        return;
    // A negative result means failure.
    if (Class::CreateInstance(handle, data, numMembers, &mpClass) < 0) {
        mpClass = nullptr;
        if (const InterfaceId *i = id.Get())
            handle->Set(i);
        if (Class::CreateInstance(handle, data, numMembers, &mpClass) < 0)
            mpClass = nullptr;
    }
}

void SoundModuleWrapper::Commit(void *data, int numMembers) {
    if (mpClass)
        mpClass->SetMemberData(data, numMembers);
}

// Linear, case-sensitive search; null when no name matches.
const SoundModuleClassRecord *FindSoundModuleClass(const char *name) {
    for (int i = 0; i < kNumSoundModuleClasses; ++i)
        if (std::strcmp(kSoundModuleClasses[i].name, name) == 0)
            return &kSoundModuleClasses[i];
    return nullptr;
}

} // namespace Ruri
