/*
 * Offers the game one object whose constructor and destructor are private, so CreateInstance and
 * DestroyInstance control its lifetime. Requests are passed to the MemcardInterfaceImpl it holds,
 * for which a forward declaration is enough here. Callers reach the object through the pointer
 * from CreateInstance or GetInstance, which is null until the instance is made.
 */
#pragma once
// The memory-card library's facade: one instance per program; every
// request returns at once and its outcome comes back through the game's
// callbacks from inside Update.

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace OvurmcIface {

class MemcardInterfaceImpl;

class MemcardInterface {
public:
    // Returns null when no instance exists and one of the arguments is null, otherwise the
    // existing or newly made instance.
    static MemcardInterface *CreateInstance(Ovurmc::SystemInterface *system, IGameInterface *game,
                                            GameInfo *info);
    // Releases the one instance (the program's end and the tests).
    static void DestroyInstance();
    static MemcardInterface *GetInstance();
    static const char *GetFilterForAllEntries() { return ALL_ENTRIES; }

    void BootupCheck(BootupCheckParams *params, unsigned numNames, const char **names,
                     const char16_t *content);
    void Save(const char *entry, const char *header, const char *body, const SaveInfo *info,
              const TitleInfo *title);
    void Load(const char *entry, char *header, char *body, const char16_t *content, const TitleInfo *title,
              const char16_t *type);
    void Delete(const char *entry, const char16_t *content);
    void FindEntries(const char *pattern, const TitleInfo *title);
    void MessageDone(MessageChoices choice);
    void CheckCard(CardId card);
    void SetActiveCard(CardId card);
    void SetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *entry, CardId card);
    void SetMonitor(MonitorState state);
    void SetMessage(MessageState state, unsigned ids);
    MemcardTask Update(unsigned elapsed);
    void ConvertAsciiToSjisString(const char *text, unsigned short *out, size_t capacity);
    bool IsResettable() const;

    MemcardInterfaceImpl *GetImpl() { return mImpl; }

    // Memory comes from the installed allocator, so one must be in place before the instance is
    // made.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

private:
    MemcardInterface(Ovurmc::SystemInterface *system, IGameInterface *game, GameInfo *info);
    ~MemcardInterface();
    // Owned: made in the constructor and deleted in the destructor.
    MemcardInterfaceImpl *mImpl = nullptr;
};

extern MemcardInterface *gInstance;

} // namespace OvurmcIface
