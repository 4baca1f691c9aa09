/*
 * Carries what passes between the game, the facade and the task manager: requests go down as
 * records, and outcomes come back through IGameInterface, mostly as a TaskResult with a
 * CardStatus. The records hold plain pointers and have no destructors, so they free nothing and
 * the memory stays with whoever supplied it. Card and message ids are bits that can be joined in
 * masks, while tasks and statuses are compared as single values.
 */
#pragma once
// The memory-card library's public records, enumerations and the interfaces
// it shares with the game: the system interface (allocator, thread, mutex,
// text callback) and the game's callbacks. Every record's constructor
// clears it.

#include <cstdint>

#include "Nokra/bAllocator.hpp"

namespace Ovurmc {

// A text id's zero-terminated text of 16-bit characters, typed as bytes.
using LocaleCallback = const char *(*)(int id);

class IThread {
public:
    enum Priority {
        IDLE_PRIORITY = -3,
        LOW_PRIORITY = -2,
        BELOW_PRIORITY = -1,
        NORM_PRIORITY = 0,
        ABOVE_PRIORITY = 1,
        HIGH_PRIORITY = 2,
        CRIT_PRIORITY = 3,
    };
    virtual IThread *CreateInstance() = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void SetStackSize(unsigned int size) = 0;
    virtual bool Begin(int (*entry)(void *)) = 0;
    virtual int WaitForEnd(int timeout) = 0;
    virtual void Sleep(int milliseconds) = 0;
    virtual void SetPriority(int priority) = 0;
    virtual ~IThread() = default;
};

class IMutex {
public:
    virtual IMutex *CreateInstance() = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~IMutex() = default;
};

// Filled in by the game before CreateInstance, which takes the allocator from it.
struct SystemInterface {
    Qiv::Allocator::IAllocator *mAllocator;
    IThread *mThread;
    IMutex *mMutex;
    LocaleCallback mGetStrCallback;

    SystemInterface() { Clear(); }
    void Clear() {
        mAllocator = nullptr;
        mThread = nullptr;
        mMutex = nullptr;
        mGetStrCallback = nullptr;
    }
};

// The library's allocations: the allocator installed, a name and an
// alignment passed as tags.
void SetMemAllocator(Qiv::Allocator::IAllocator *allocator);
Qiv::Allocator::IAllocator *GetMemAllocator();
// Returns null when no allocator is installed; the last two arguments are ignored.
void *AllocateMemSize(const char *name, unsigned int size, unsigned int alignment, int, int);
// A null block is ignored. The size goes on to the allocator, so callers have to remember what
// they asked for.
void FreeMemSize(void *block, unsigned int size);

} // namespace Ovurmc

namespace OvurmcIface {

// One bit per slot and four bits per port, so ids can be joined in a mask. Port p, slot s is 2 to
// the power 4(p - 1) + (s - 1): port 3, slot 2 gives 2 to the power 9, or 512. Port 5 has a single
// slot.
enum CardId : uint32_t {
    PORT1_SLOT1 = 1,
    PORT1_SLOT2 = 2,
    PORT1_SLOT3 = 4,
    PORT1_SLOT4 = 8,
    PORT1_ALL = 15,
    PORT1_DEFAULT = 1,
    PORT2_SLOT1 = 16,
    PORT2_SLOT2 = 32,
    PORT2_SLOT3 = 64,
    PORT2_SLOT4 = 128,
    PORT2_ALL = 240,
    PORT2_DEFAULT = 16,
    PORT3_SLOT1 = 256,
    PORT3_SLOT2 = 512,
    PORT3_SLOT3 = 1024,
    PORT3_SLOT4 = 2048,
    PORT3_ALL = 3840,
    PORT3_DEFAULT = 256,
    PORT4_SLOT1 = 4096,
    PORT4_SLOT2 = 8192,
    PORT4_SLOT3 = 16384,
    PORT4_SLOT4 = 32768,
    PORT4_ALL = 61440,
    PORT4_DEFAULT = 4096,
    PORT5_SLOT1 = 65536,
    PORT5_DEFAULT = 65536,
    MAX_CARDID = 65536,
    // All bits set. The monitor passes it to CheckCard in place of one card, and mFirstGoodCard
    // holds it until a good card is known.
    CARD_UNKNOWN = 0xFFFFFFFF,
};

// Travels beside a TaskResult: the result says how the task ended, the status what was found on
// the card.
enum CardStatus : uint32_t {
    STATUS_OK = 0,
    STATUS_NO_CARD = 1,
    // A passing state: the monitor takes a STATUS_OK that follows it as the same event and does
    // not report it again.
    STATUS_CARD_CHANGED = 2,
    // Likewise a passing state, settled by a STATUS_NO_CARD that follows.
    STATUS_CARD_REMOVED = 3,
    STATUS_CARD_UNFORMATTED = 4,
    STATUS_CARD_DAMAGED = 5,
    STATUS_WRONG_DEVICE = 6,
    STATUS_CARD_ERROR = 7,
    STATUS_ENTRY_CORRUPTED = 8,
    STATUS_ENTRY_NOT_FOUND = 9,
    STATUS_ENTRY_DELETED = 10,
    STATUS_INSUFFICIENT_SPACE = 11,
    STATUS_CANNOTMOUNT = 12,
    STATUS_RETRY_BOOT_FLOW = 13,
    STATUS_EXIT_TO_CARD_MANAGER = 14,
    STATUS_UNKNOWN = 0xFFFFFFFF,
};

// A fixed width: the card layer's listing carries a byte count in this field.
enum TaskResult : int32_t {
    RESULT_SUCCESS = 0,
    RESULT_FAILED = 1,
    RESULT_CANCELLED = 2,
    // The step, or for a bootup load the search before it, runs again instead of giving way to the
    // next.
    RESULT_RETRY = 3,
    RESULT_UNKNOWN = 4,
};

// The values are powers of two, but the task manager does not join them: a slot holds one kind and
// is compared for equality.
enum MemcardTask {
    TASK_NONE = 0,
    TASK_CHECKCARD = 1,
    TASK_BOOTUPCHECK = 2,
    TASK_SAVECHECK = 4,
    TASK_SAVE = 8,
    TASK_LOAD = 16,
    TASK_DELETE = 32,
    TASK_FINDENTRIES = 64,
    TASK_SETAUTOSAVE = 128,
    TASK_MONITOR = 256,
};

enum MessageChoices {
    CHOICE_NONE = 0,
    CHOICE_OPTION1 = 1,
    CHOICE_OPTION2 = 2,
    CHOICE_OPTION3 = 3,
    CHOICE_OPTION4 = 4,
};

// Bits of a mask: FilterGuidelinesMessage joins the ones to hide, so ID_CHECKINGFORCARD with
// ID_LOAD_FAILED is 1 + 32768 = 32769.
enum MessageIds : uint32_t {
    ID_CHECKINGFORCARD = 1,
    ID_NOCARD = 2,
    ID_BADCARD = 4,
    ID_FILENOTFOUND = 8,
    ID_SAVE_READY = 256,
    ID_SAVE_WARNING = 512,
    ID_SAVE_COMPLETE = 1024,
    ID_SAVE_FAILED = 2048,
    ID_LOAD_READY = 4096,
    ID_LOAD_WARNING = 8192,
    ID_LOAD_COMPLETE = 16384,
    ID_LOAD_FAILED = 32768,
    ID_DELETE_READY = 65536,
    ID_DELETE_WARNING = 131072,
    ID_DELETE_COMPLETE = 262144,
    ID_DELETE_FAILED = 524288,
    ID_ALLMESSAGES = 0xFFFFFFFF,
};

enum MessageState { MESSAGE_SHOW = 0, MESSAGE_HIDE = 1, MESSAGE_FORCE = 2 };
// Fixed widths: a replayed log may carry any value of the field.
enum MonitorState : int32_t { MONITOR_OFF = 0, MONITOR_ON = 1, MONITOR_ON_USER_CANCELLED = 2 };
enum AutosaveState : int32_t { AUTOSAVE_DISABLE = 0, AUTOSAVE_ENABLE = 1 };
enum NameType { NAME_ENTRY = 0, NAME_PATH = 1, NAME_FILE = 2 };
enum DataFormat { FORMAT_LAYER2 = 0, FORMAT_RAW = 1 };
enum DataStatus { DATA_OK = 0, DATA_CORRUPT = 1 };
enum TaskStatus { TASK_CONTINUE = 0, TASK_CANCEL = 1 };
enum TitleType { TITLE_DEFAULT = 0, TITLE_ALTERNATE = 1 };

struct SaveInfo;

struct SaveReq {
    uint32_t mNumSaves;
    SaveInfo *mSaveInfo;

    SaveReq() { Clear(); }
    void Clear() {
        mNumSaves = 0;
        mSaveInfo = nullptr;
    }
};

struct BootupCheckParams {
    // Room for 16 patterns, which also bounds mNumEntryNamePattern.
    const char *mEntryNamePattern[16];
    uint32_t mNumEntryNamePattern;
    uint32_t mNumSaveTypes;
    SaveReq **mSaveReqs;
    uint32_t mValidCardIds;

    BootupCheckParams() { Clear(); }
    void Clear();
};

struct BootupCheckResults {
    // Goes to SetActiveCard as soon as the bootup check reports.
    CardId mFirstGoodCard;
    bool mEntryFound;
    uint32_t mNumBlocksNeeded;

    BootupCheckResults() { Clear(); }
    void Clear() {
        mFirstGoodCard = CARD_UNKNOWN;
        mEntryFound = false;
        mNumBlocksNeeded = 0;
    }
};

// The task manager keeps the latest one and answers CheckCard from it while another task is in
// charge.
struct CardInfo {
    CardId mCardId;
    CardStatus mStatus;
    uint32_t mFreeSpace;
    uint32_t mFreeFiles;
    uint32_t mTotalSpace;
    bool mFreeSpaceOverLimit;
    bool mTotalSpaceOverLimit;

    CardInfo() { Clear(); }
    void Clear();
};

struct TimeInfo {
    uint32_t mCreated;
    uint32_t mLastModified;
    uint32_t mLastAccessed;

    TimeInfo() { Clear(); }
    void Clear() { mCreated = mLastModified = mLastAccessed = 0; }
};

struct EntryInfo {
    // Not owned. During bootup its first eight characters, ignoring case, are matched against the
    // names to load.
    char *mName;
    CardStatus mStatus;
    uint32_t mEntryBlocks;
    uint32_t mUserDataSize;
    TimeInfo mTime;
    char mCompanyCode[2];
    char mGameCode[4];

    EntryInfo() { Clear(); }
    void Clear();
};

// The title and id are copied in at construction, so the caller's strings need not last.
struct GameInfo {
    static constexpr int kMaxTitle = 32;
    char16_t mGameTitle[33];
    char mTitleId[13];
    bool mMultipleSaveTypesUsed;
    bool mMultitapSupported;

    // A title beyond 32 characters is cut there, so a zero always follows.
    GameInfo(const char16_t *title, const char *titleId, bool multipleSaveTypes, bool multitap);
};

struct Ps2SaveInfo {
    char *mIconSysData;
    uint32_t mIconSysDataSize;
    char *mStaticIconData;
    uint32_t mStaticIconDataSize;
    const char *mStaticIconFilename;
    char *mCopyIconData;
    uint32_t mCopyIconDataSize;
    const char *mCopyIconFilename;
    char *mDeleteIconData;
    uint32_t mDeleteIconDataSize;
    const char *mDeleteIconFilename;

    Ps2SaveInfo() { Clear(); }
    void Clear();
};

struct XboxSaveInfo {
    char *mImageData;
    uint32_t mImageDataSize;
    bool mIsTransferable;

    XboxSaveInfo() { Clear(); }
    void Clear() {
        mImageData = nullptr;
        mImageDataSize = 0;
        mIsTransferable = true;
    }
};

struct GcSaveInfo {
    char *mComment1;
    uint32_t mComment1Size;
    char *mComment2;
    uint32_t mComment2Size;
    const void *mIconDataInfo;
    const void *mBannerDataInfo;

    GcSaveInfo() { Clear(); }
    void Clear();
};

struct SaveInfo {
    Ps2SaveInfo mPs2Info;
    XboxSaveInfo mXboxInfo;
    GcSaveInfo mGcInfo;
    uint32_t mHeaderSize;
    uint32_t mBodySize;
    const char16_t *mTypeName;
    const char16_t *mContentName;

    SaveInfo() { Clear(); }
    void Clear();
};

struct TitleInfo {
    TitleType mTitleType;
    char mTitleId[13];
    NameType mNameType;
    DataFormat mDataFormat;

    TitleInfo() { Clear(); }
    void Clear();
    void Init(TitleType type, const char *titleId, NameType nameType, DataFormat format);
    // Served by the alternate operations: an alternate title, raw data, or
    // (for loads and finds) a file name.
    bool IsAlternate(bool loadOrFind) const;
};

// The game's side: every result, message and card event comes back here.
class IGameInterface {
public:
    virtual void ShowMessage(const char16_t *text, unsigned int numOptions,
                             const char16_t *const *options) = 0;
    virtual void ClearMessage() = 0;
    virtual void BootupCheckDone(CardStatus status, BootupCheckResults results) = 0;
    virtual void SaveCheckDone(TaskResult result, CardStatus status) = 0;
    virtual void SaveDone(const char *name) = 0;
    // The buffers are references to pointers, so the game can supply its own by assigning them;
    // the return value continues or cancels the load.
    virtual TaskStatus LoadReady(const char *name, unsigned int headerSize, unsigned int bodySize,
                                 char *&header, char *&body) = 0;
    virtual DataStatus CheckLoadedData(const char *body) = 0;
    virtual void LoadDone(const char *name) = 0;
    virtual void DeleteDone(const char *name) = 0;
    // Passed on only while a find is the main task, not for one run in bootup or behind the
    // monitor.
    virtual void ClearEntries() = 0;
    // Not called during bootup, when the entries found are matched against the names to load
    // instead.
    virtual void FoundEntry(const EntryInfo *entry) = 0;
    virtual void FindEntriesDone(CardStatus status) = 0;
    virtual void Retry(CardStatus status) = 0;
    // Also the answer to a request that is refused, with RESULT_FAILED and STATUS_CARD_ERROR; it
    // then comes from inside the request call itself.
    virtual void Failed(TaskResult result, CardStatus status) = 0;
    virtual void CardChecked(const CardInfo *info) = 0;
    virtual void SetAutosaveDone(TaskResult result, CardStatus status, AutosaveState state) = 0;
    virtual void CardRemoved() = 0;
    // When monitoring is turned on from idle, this waits for the first check that does not end in
    // a retry.
    virtual void SetMonitorDone(CardStatus status, MonitorState state) = 0;
    virtual void CardChanged(CardStatus status) = 0;
    // The form the task manager calls when the monitor sees the status change or a check
    // cancelled.
    virtual void CardChanged(TaskResult result, CardStatus status) = 0;
    virtual ~IGameInterface() = default;
};

// The entry-name pattern of every entry.
inline constexpr const char *ALL_ENTRIES = "*";

} // namespace OvurmcIface
