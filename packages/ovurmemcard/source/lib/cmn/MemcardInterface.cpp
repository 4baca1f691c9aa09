/*
 * Builds the library's single instance and hands the game's requests on to the implementation
 * object it owns. CreateInstance has to run first: it installs the allocator that operator new
 * here draws on, and until then GetInstance returns null. The game then makes its requests and
 * calls Update to move them along. DestroyInstance deletes the instance and, through its
 * destructor, the implementation.
 */
#include "ovurmemcard/source/lib/cmn/MemcardInterface.hpp"

#include <new>

#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

namespace OvurmcIface {

MemcardInterface *gInstance = nullptr;

// AllocateMemSize reports failure with null, but an operator new of this form may not return null,
// so a failed allocation becomes bad_alloc before the constructor could run.
void *MemcardInterface::operator new(size_t size) {
    void *p = Ovurmc::AllocateMemSize(nullptr, static_cast<unsigned>(size), 0, 0, 0);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The sized form, because the allocator's Free takes the block's size as well as its address.
void MemcardInterface::operator delete(void *p, size_t size) {
    Ovurmc::FreeMemSize(p, static_cast<unsigned>(size));
}

MemcardInterface::MemcardInterface(Ovurmc::SystemInterface *system, IGameInterface *game, GameInfo *info)
    : mImpl(new MemcardInterfaceImpl(system, game, info)) {}

MemcardInterface::~MemcardInterface() {
    delete mImpl;
}

// With an instance already there, that one is returned and none is built; a null argument on the
// first call yields null.
MemcardInterface *MemcardInterface::CreateInstance(Ovurmc::SystemInterface *system, IGameInterface *game,
                                                   GameInfo *info) {
    // Has to precede the new below, which takes its memory from this allocator.
    if (system)
        Ovurmc::SetMemAllocator(system->mAllocator);
    if (gInstance || !system || !game || !info)
        return gInstance;
    gInstance = new MemcardInterface(system, game, info);
    return gInstance;
}

// Deleting null does nothing, so a second call has no effect; the reset lets CreateInstance build
// afresh.
void MemcardInterface::DestroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

MemcardInterface *MemcardInterface::GetInstance() {
    return gInstance;
}

void MemcardInterface::BootupCheck(BootupCheckParams *params, unsigned numNames, const char **names,
                                   const char16_t *content) {
    mImpl->TaskManagerBootupCheck(params, numNames, names, content);
}
void MemcardInterface::Save(const char *entry, const char *header, const char *body, const SaveInfo *info,
                            const TitleInfo *title) {
    mImpl->TaskManagerSave(entry, header, body, info, title);
}
void MemcardInterface::Load(const char *entry, char *header, char *body, const char16_t *content,
                            const TitleInfo *title, const char16_t *type) {
    // A title goes on only when it calls for the alternate load: a default title with layer-2 data
    // and an entry name becomes null.
    mImpl->TaskManagerLoad(entry, header, body, content, title && title->IsAlternate(true) ? title : nullptr,
                           type);
}
void MemcardInterface::Delete(const char *entry, const char16_t *content) {
    mImpl->TaskManagerDelete(entry, content);
}
void MemcardInterface::FindEntries(const char *pattern, const TitleInfo *title) {
    mImpl->TaskManagerFindEntries(pattern, title && title->IsAlternate(true) ? title : nullptr);
}
void MemcardInterface::MessageDone(MessageChoices choice) {
    mImpl->MessageDone(choice);
}
void MemcardInterface::CheckCard(CardId card) {
    mImpl->TaskManagerCheckCard(card);
}
void MemcardInterface::SetActiveCard(CardId card) {
    mImpl->SetActiveCard(card);
}
void MemcardInterface::SetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *entry,
                                   CardId card) {
    mImpl->TaskManagerSetAutosave(state, n, reqs, entry, card);
}
void MemcardInterface::SetMonitor(MonitorState state) {
    mImpl->TaskManagerSetMonitor(state);
}
void MemcardInterface::SetMessage(MessageState state, unsigned ids) {
    mImpl->SetMessage(state, ids);
}
MemcardTask MemcardInterface::Update(unsigned elapsed) {
    return mImpl->Update(elapsed);
}
void MemcardInterface::ConvertAsciiToSjisString(const char *text, unsigned short *out, size_t capacity) {
    mImpl->ConvertAsciiToSjisString(text, out, capacity);
}
bool MemcardInterface::IsResettable() const {
    return mImpl->IsResettable();
}

} // namespace OvurmcIface
