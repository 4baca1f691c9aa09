/*
 * Keeps the state of the card request in progress, named by mActiveTask and, for multi-step work,
 * mActiveSubtask. The _Process handlers react to one layer message, start the next step and
 * return, so whatever a later message needs lives in members rather than on the stack. File
 * contents move through WriteStep or ReadStep, a load is then judged by Verdict, and Complete
 * clears the task and passes the result to mTaskManager. User buffers and entry lists are held as
 * bare pointers, so the caller's memory must outlast the request.
 */
#pragma once
// The library's upper layer: each public request becomes one request of the
// console card layer; the layer's messages of every step come back to the
// request's handler, which moves the data file, shows or answers the
// required messages and ends the request through the task manager.

#include <cstdint>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace OvurmcIface {

class TaskManager;

// Tells WriteStep and ReadStep which transfer the next done message belongs to, and so which byte
// count to expect. SUBTASK_DELETE_MULTIPLE makes _ProcessDelete walk mEntryList instead of ending
// after one entry.
enum MemcardSubtask {
    SUBTASK_NONE = 0,
    SUBTASK_WRITE_FILE_HEADER = 1,
    SUBTASK_WRITE_USER_HEADER = 2,
    SUBTASK_WRITE_USER_BODY = 3,
    SUBTASK_READ_FILE_HEADER = 4,
    SUBTASK_READ_USER_HEADER = 5,
    SUBTASK_READ_USER_BODY = 6,
    SUBTASK_DELETE_SINGLE = 25,
    SUBTASK_DELETE_MULTIPLE = 26,
};

class MemcardInterfaceImpl {
public:
    // Counts the terminating zero, so a card name has at most 31 characters.
    static constexpr int kNameSize = 32;
    // Sizes mEntryName and mSaveTypeExist alike, because both are walked with the same pattern
    // index up to mNumEntryNamePattern.
    static constexpr unsigned kMaxPatterns = 16;

    MemcardInterfaceImpl(const Ovurmc::SystemInterface *system, IGameInterface *game, const GameInfo *info);
    ~MemcardInterfaceImpl();
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

    void TaskManagerBootupCheck(const BootupCheckParams *p, unsigned n, const char **names,
                                const char16_t *content);
    void TaskManagerSave(const char *entry, const char *header, const char *body, const SaveInfo *info,
                         const TitleInfo *title);
    void TaskManagerLoad(const char *entry, char *header, char *body, const char16_t *content,
                         const TitleInfo *title, const char16_t *type);
    void TaskManagerDelete(const char *entry, const char16_t *title);
    void TaskManagerFindEntries(const char *pattern, const TitleInfo *title);
    void TaskManagerCheckCard(CardId card);
    void TaskManagerSetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *entry,
                                CardId card);
    void TaskManagerSetMonitor(MonitorState state);

    // The operations the task manager starts. A name or pattern that does
    // not fit a card name, or more than 16 patterns, fail the request.
    void BootupCheck(const BootupCheckParams *params);
    void SaveCheck(const char *entry, unsigned n, SaveReq **reqs);
    void SaveCheckAlternate(const char *entry, unsigned n, SaveReq **reqs, const TitleInfo *title);
    void Save(const char *entry, const char *header, const char *body, const SaveInfo *info);
    void SaveAlternate(const char *entry, const char *header, const char *body, const SaveInfo *info,
                       const TitleInfo *title);
    void Load(const char *entry, char *header, char *body, const char16_t *title, const char16_t *content);
    void LoadAlternate(const char *entry, char *header, char *body, const char16_t *title,
                       const char16_t *content, const TitleInfo *info);
    void Delete(const char *entry, const char16_t *title);
    void DeleteMultiple(unsigned count, const char **entries, const char16_t *title);
    void FindEntries(const char *pattern);
    void FindEntriesAlternate(const char *pattern, const TitleInfo *title);
    void CheckCard(CardId id);
    void SetAutosave(AutosaveState state, unsigned n, SaveReq **reqs, const char *entry, CardId card);
    void SetActiveCard(CardId id);
    void ClearTask();
    void SetBootFlow(bool on);
    bool IsHyphenSeparatedName() const { return mIsHyphenSeparated; }
    bool HasActiveTask() const { return mActiveTask != TASK_NONE; }
    bool IsResettable() const { return mIsResettable; }

    MemcardTask Update(unsigned elapsed);
    void MessageDone(MessageChoices choice);
    void SetMessage(MessageState state, unsigned ids);
    uint32_t CalcSaveSize(const SaveInfo *info, DataFormat format);
    void ConvertAsciiToSjisString(const char *text, unsigned short *out, size_t capacity);
    static uint32_t _CalcSignature(const void *data, unsigned length);

    static Ovurmc::CardID _ChangeToOvurmcCardId(CardId id);
    static CardId _ChangeToOvurmcIfaceCardId(const Ovurmc::CardID &id);
    static TaskResult _TranslateTaskResult(TaskResult r);
    static CardStatus _TranslateCardStatus(Ovurmc::CardStatus s);
    static uint32_t _ChangeFileTime(const Ovurmc::DateTime &t);
    // Without a separator after the first character: no directory, the
    // whole path as the file.
    static void _SplitPath(const char *path, char *directory, char *file);

    TaskManager *GetTaskManager() { return mTaskManager; }
    // The cast is unchecked, so mIMemcard must be a PS2Interface or null. Null stays null through
    // it, and the handlers test for that before touching the layer's fields.
    Ovurmc::PS2Interface *GetCardLayer() { return static_cast<Ovurmc::PS2Interface *>(mIMemcard); }

    Ovurmc::SystemInterface mISystem;
    IGameInterface *mIGame;
    Ovurmc::Interface *mIMemcard = nullptr;
    TaskManager *mTaskManager = nullptr;
    GameInfo mGameInfo;
    Ovurmc::CardID mActiveCard{0, 0};
    Ovurmc::CardID mAutosaveCard{0, 0};
    bool mAutosaveEnabled = false;
    MemcardTask mActiveTask = TASK_NONE;
    MemcardSubtask mActiveSubtask = SUBTASK_NONE;
    // CHOICE_NONE while a shown message waits for MessageDone; the end of a multiple delete polls
    // it.
    MessageChoices mUserChoice = CHOICE_NONE;
    bool mMessageShowing = false;
    // Category bits that hold across messages until SetMessage changes them. A bit in
    // mForceMessages wins over every source of hiding.
    uint32_t mHiddenMessages = 0;
    uint32_t mForceMessages = 0;
    // Dropped to false by certain message ids of a save or delete, and raised again by their other
    // messages or the done message.
    bool mIsResettable = true;
    MonitorState mMonitorState = MONITOR_OFF;
    CardInfo mCardInfo;
    Ovurmc::StartGameInfo mStartGameInfo{};
    // Slot 0 holds the card name of the current entry in saves, loads and deletes; the start-up
    // check uses the first mNumEntryNamePattern slots as wildcard patterns.
    char mEntryName[kMaxPatterns][kNameSize] = {};
    uint32_t mNumEntryNamePattern = 0;
    uint32_t mFileSize = 0;
    EntryInfo mEntryInfo;
    uint32_t mBlockSize = 0;
    Ovurmc::FileInfo mFileInfo{};
    Ovurmc::OpenFileDescriptor *mFilehandle = nullptr;
    // Decoded counterpart of mFileHeaderBytes; its sizes tell the transfers how many bytes to ask
    // for and to expect back.
    FileHeader mFileHeader;
    uint8_t mFileHeaderBytes[FileHeader::kSize] = {};
    // Used only when the matching write step starts, after earlier steps have finished, so both
    // buffers must stay valid and unchanged until the save completes. Null skips that part.
    const char *mUserHeader = nullptr;
    const char *mUserBody = nullptr;
    // May start as null: LoadReady then supplies the buffers once the sizes are known.
    char *mLoadHeader = nullptr;
    char *mLoadBody = nullptr;
    // In the start-up check, some directory matched a pattern; in a multiple delete, at least one
    // entry was deleted.
    bool mEntryFound = false;
    DataFormat mDataFormat = FORMAT_LAYER2;
    // TASK_CANCEL, whether from the game or from a failed read, makes Verdict report the data as
    // corrupt.
    TaskStatus mTaskStatus = TASK_CONTINUE;
    uint32_t mBlocksNeeded = 0;
    const char **mEntryList = nullptr;
    uint32_t mNumEntries = 0;
    // Index of the next entry to delete, advanced before that delete starts; the run ends when it
    // reaches mNumEntries.
    uint32_t mCurEntry = 0;
    char mDirName[kNameSize] = {};
    char mFileName[kNameSize] = {};
    Ovurmc::DirectoryInfo mDirInfo{};
    NameType mNameType = NAME_ENTRY;
    bool mIsHyphenSeparated = true;
    // Kept by the handlers across calls.
    bool mSaveTypeExist[kMaxPatterns] = {};
    bool mDeleteStarted = false;
    // Set when a message was answered unseen during a multiple delete, so that a failure
    // afterwards is shown to the player once.
    bool mShowFailedMsg = false;
    // Backs mEntryInfo.mName, which points into it, so the next found file overwrites the name.
    char mFoundName[64] = {};
    Ovurmc::PS2Message mOwnMsg;
    // Says whether the three fields below count. NoteAutosaveCard sets it, and a single delete of
    // the entry with that name drops it.
    bool mTrustedValid = false;
    Ovurmc::CardID mTrustedCard{0, 0};
    uint32_t mTrustedSerial = 0;
    char mTrustedEntry[kNameSize] = {};

private:
    // "<title id>-<entry>" into out; false when it does not fit.
    bool CardName(const char *entry, char *out, const char *titleId = nullptr, bool hyphen = true) const;
    const char *EntryPart(const char *cardName) const;
    // The directory and file names of a load or find by the title's name
    // type; false when they do not fit.
    bool FormNames(const char *text, const TitleInfo *title, bool find);
    void StartDelete();
    void Refuse(CardStatus status);
    void Complete(const Ovurmc::Message *m, const void *data);
    // layerStatus travels apart from s because it alone decides whether autosave is turned off;
    // the translated status only goes to the task manager.
    void Complete(TaskResult r, CardStatus s, Ovurmc::CardStatus layerStatus, const void *data);
    void _ProcessCheckCard(const Ovurmc::Message *m);
    void _ProcessSave(const Ovurmc::Message *m);
    void _ProcessLoad(const Ovurmc::Message *m);
    void _ProcessDelete(const Ovurmc::Message *m);
    void _ProcessFindEntries(const Ovurmc::Message *m);
    void _ProcessBootupCheck(const Ovurmc::Message *m);
    void _ProcessSetAutosave(const Ovurmc::Message *m);
    void _ProcessGuidelinesMessage(const Ovurmc::Message *m);
    void _ShowGuidelinesMessage(const Ovurmc::Message *m);
    void _ClearMessage();
    void _CheckForCardRemoval();
    void _DisableAutosave();
    void ShowOwnMessage(uint32_t id);
    void WriteStep(const Ovurmc::Message *m);
    void ReadStep(const Ovurmc::Message *m);
    void FinishWrite();
    void FinishRead();
    void Verdict();
    void NoteAutosaveCard();
    bool IsTrustedCard() const;
    void FillDirectory(const char *name, const SaveInfo *info);
};

} // namespace OvurmcIface
