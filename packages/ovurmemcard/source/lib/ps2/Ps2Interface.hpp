/*
 * Declares the public card interface, the records behind its tasks and the concrete class that
 * runs them. An operation fills the record of its kind and makes it the current task;
 * UpdateCurrentTask then carries it forward through the UpdateTask steps, which share mCardStatus,
 * mSceAsyncResult and mMsg. The required flows are built from smaller tasks, such as the card
 * information, directory and space checks, which the Start helpers set going. Replies from the
 * user come in through SendMessage, while results and questions go out through GetMessage. Since
 * that state is shared, operations run one at a time: start one, call GetMessage until it is done,
 * then start the next.
 */
#pragma once
// The console card layer: one object that owns every card task, the three
// open-file descriptors and the message it exchanges with the library's
// implementation, and that turns the console card library's results into
// card statuses. Every operation only records its arguments and starts its
// task; GetMessage steps the current task once and returns what the step
// had to say.

#include <cstdint>

#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2MessageTables.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2Task.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"

namespace Ovurmc {

struct DateTime {
    uint16_t year;
    uint8_t month, day, hour, minute, second;
};

struct FileTime {
    DateTime created;
    DateTime lastModified;
};

struct StartGameInfo {
    FileInfo fileInfo;
    // This position mask has room for two ports of four slots. Port 1, slot 2 gives 1 * 4 + 2 = 6,
    // so its bit is 1 << 6, or 0x40.
    uint32_t totalBlocksNeeded;
    // Its port field holds the allowed positions, one bit per port * 4 + slot.
    CardID checkCardID;
    bool checkAllSlots;
    // Only the pointer is held, so the text has to outlive the use made of this structure.
    const char16_t *gameTitle;
    bool autoSave;
};

// The values are bits: FOM_READ | FOM_WRITE is 3, which is FOM_READ_WRITE, and FOM_CREATE is a bit
// apart that can be added to them. Combining two enumerators yields an int in C++, so the result
// needs a cast back to FileOpenMode.
enum FileOpenMode { FOM_UNKNOWN = 0, FOM_READ = 1, FOM_WRITE = 2, FOM_READ_WRITE = 3, FOM_CREATE = 512 };
enum FileAttribute {
    FA_NONE = 0,
    FA_READABLE = 1,
    FA_WRITABLE = 2,
    FA_EXECUTABLE = 4,
    FA_COPY_PROTECTED = 8,
};
enum SeekFrom { SF_SET = 0, SF_CUR = 1, SF_END = 2 };
enum SaveTaskType { SAVETASK_CHECK = 0, SAVETASK_SAVE = 1 };
enum ListTaskType { LISTTASK_ENTRIES = 0, LISTTASK_FILES = 1 };
enum McResult { MCR_UNKNOWN = 0, MCR_SUCCESS = 1, MCR_FAILED = 2, MCR_BUSY = 3 };

constexpr int MAX_FILES_PER_DIRECTORY = 18;
constexpr const char *ROOT_DIRECTORY_NAME = "..";
constexpr const char *PARENT_DIRECTORY_NAME = "..";
constexpr const char *CURRENT_DIRECTORY_NAME = ".";
constexpr const char *FILENAME_ALL_FILES = "*";
// Declared without a bound, so sizeof cannot be applied to it through this header; its length has
// to be found at run time.
extern const char gPs2IconSysFileName[];
extern const char gPs2DummyFileData[8];
extern const char16_t SLOT_PREFIX_NONE[];
// Console names hold at most 31 characters; a longer one is refused.
constexpr int kMaxNameLength = 31;
// Must stay above kMaxNameLength + 1: a name of 31 characters and its terminator take 32 of these
// 36 bytes. Raising the name limit past 35 without raising this one would overflow the name arrays
// in the task records.
constexpr int kNameField = 36;

// Multi-tap hooks: none is installed in this system.
extern int (*gMCMTapInit)();
extern int (*gMCMTapPortOpen)(int port);
extern int (*gMCMTapPortClose)(int port);
extern int (*gMCMTapGetConnection)(int port);
extern bool gMCMTapUsePort[2];

// The opaque handle the layer hands out for an open file.
class OpenFileDescriptor {
public:
    // The descriptors are members of the layer, not separate allocations, so a holder of a handle
    // gives it back with CloseFile and must not delete it.
    virtual ~OpenFileDescriptor() = default;
};

class CmnFileDescriptor : public OpenFileDescriptor {
public:
    // Set once by the member initializer and left alone by Clear and Init, so a descriptor keeps
    // its mark through reuse. A handle arrives as a plain base pointer, and this value is what
    // tells a descriptor of this layer from something else.
    static constexpr uint32_t kSignature = 0x54574644; // "TWFD"
    // Resets the file's details but keeps mSignature and mCardID, so the card of the last use
    // stays readable until the next Init.
    virtual void Clear() {
        mFileInfo = {};
        mMode = FOM_READ;
        mOpen = false;
    }
    virtual void Init(const CardID &card, const FileInfo &info, FileOpenMode mode) {
        mCardID = card;
        mFileInfo = info;
        mMode = mode;
        // Init only describes the file. mOpen stays false until the open has succeeded and the
        // code that did it sets the flag.
        mOpen = false;
    }
    // Reads a member of the object, so the pointer must already be known to be non-null and to
    // point at live memory.
    bool CheckSignature() const { return mSignature == kSignature; }

    uint32_t mSignature = kSignature;
    CardID mCardID{0, 0};
    FileInfo mFileInfo{};
    FileOpenMode mMode = FOM_READ;
    bool mOpen = false;
};

class Ps2FileDescriptor : public CmnFileDescriptor {
public:
    void Clear() override {
        // The base part is reset by a qualified call; an unqualified Clear() here would call this
        // override again without end. mPath is not touched, so the old path remains until a new
        // one is written.
        CmnFileDescriptor::Clear();
        mSceFileMode = mSceFileHandle = mBytesRead = mBytesWritten = 0;
        mSeekPosition = 0;
    }
    void Init(const CardID &card, const FileInfo &info, FileOpenMode mode) override {
        // Clearing has to come first. The base Init then fills in the card, file and mode; in the
        // other order Clear would wipe the file information and put the mode back to FOM_READ.
        Clear();
        CmnFileDescriptor::Init(card, info, mode);
    }

    int mSceFileMode = 0;
    int mSceFileHandle = 0;
    int mBytesRead = 0;
    int mBytesWritten = 0;
    uint32_t mSeekPosition = 0;
    char mPath[128] = {};
};

// The message of a step: a result, a notice or question, or a detail.
struct Message {
    struct Option {
        uint32_t mMsgId;
        const char16_t *mMsg;
    };
    // A plain structure and not a union, so each part has its own storage and filling one leaves
    // the others intact. The text and file name members are bare pointers: copying a message
    // copies the pointers, and what they point to must stay valid until the receiver has read it.
    struct DetailInfo {
        struct {
            uint32_t mMsgId;
            const char16_t *mMsg;
            uint32_t mNumOptions;
            Option mOptions[4];
        } trc;
        struct {
            CardID cardID;
            int freeSpace;
        } cardInfo;
        struct {
            const char *fileName;
            int fileSize;
            FileTime fileTime;
        } fileInfo;
        struct {
            OpenFileDescriptor *fileHandle;
            const char *fileName;
        } openResult;
        struct {
            int bytesRead;
        } readResult;
        struct {
            int bytesWritten;
        } writeResult;
        struct {
            uint32_t filePosition;
        } seekResult;
        struct {
            const char *name;
        } directoryInfo;
    };

    LibMessage mMsg;
    TaskResult mTaskResult;
    CardStatus mCardStatus;
    DetailInfo info;
};

class PS2Message : public Message {
public:
    // Message gives its own members no initial values, so this call is what makes a new message
    // start as LMSG_NONE with a successful result.
    PS2Message() { Clear(); }
    virtual ~PS2Message() = default;
    void Init() { Clear(); }
    void Clear() {
        mMsg = LMSG_NONE;
        mTaskResult = RESULT_SUCCESS;
        mCardStatus = STATUS_OK;
        info = {};
    }
    // A required message: its id, its text, then the options packed one id
    // a byte, the first in the lowest.
    void SetTrc(uint32_t id, const char16_t *text, unsigned options) {
        // Only the kind and the trc part are written. mTaskResult, mCardStatus and the other
        // details keep what they held, so a caller that wants them neutral calls Clear first.
        mMsg = LMSG_TRC;
        info.trc.mMsgId = id;
        info.trc.mMsg = text;
        // With options 0x0201, the first option is id 1 and the second is id 2. An unsigned of 32
        // bits has four such bytes, which matches the four places in mOptions, and an id above 255
        // cannot be passed this way.
        _SetMsgOptions(options);
    }
    void _SetMsgOptions(unsigned packed);
};

// Task records. Each kind has one object in the layer.
struct TaskTrcStartGame : Ps2Task {
    StartGameInfo mInfo{};
    bool mEnableAutosave = false;
    int mSpaceNeeded = 0;
};
// Two public operations, TrcCardExists and TrcGetCardInfo, share this record and one step method;
// mTaskID tells which of them is running.
struct TaskTrcGetCardInfo : Ps2Task {
    TaskID mTaskID = TID_TRC_CARDEXISTS;
};
// Serves both the save check and the save itself, so the two cannot be under way together, and
// what one leaves here is seen by the other until SaveCardCheck resets it.
struct TaskTrcSaveFile : Ps2Task {
    FileInfo mFileInfo{};
    int mSpaceNeeded = 0;
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    bool mConfirmedByUser = false;
    bool mIsSaving = false;
};
struct TaskTrcLoadFile : Ps2Task {
    FileInfo mFileInfo{};
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    bool mIsLoading = false;
    uint8_t mIconSys[964] = {};
    unsigned mIconSysSize = 0;
};
struct TaskTrcDeleteFile : Ps2Task {
    FileInfo mFileInfo{};
    bool mDeleteDirectory = false;
    bool mCardFoundOnEntry = false;
    bool mIsDeleting = false;
};
struct TaskTrcList : Ps2Task {
    FileInfo mFileInfo{};
    ListTaskType mListType = LISTTASK_ENTRIES;
    bool mFileFound = false;
    uint32_t mCurEntry = 0;
    uint32_t mNumEntries = 0;
    // A table obtained through AllocTable and given back through FreeTable. It has to live across
    // steps, because the entries are walked with mCurEntry over several of them.
    sceMcTblGetDir *mEntries = nullptr;
};
struct TaskTrcListEntries : Ps2Task {};
struct TaskTrcListFiles : Ps2Task {
    bool mFindNext = false;
    char mPath[73] = {};
};
struct TaskStartGameCommon : Ps2Task {
    int mNewFileSpaceNeeded = 0;
    int mActualSpaceNeeded = 0;
    // Eight places, one for each position port * 4 + slot can give with two ports of four slots:
    // port 0, slot 0 is index 0 and port 1, slot 3 is index 7.
    CardStatus mSlotStatus[8] = {};
    bool mEntryFound[8] = {};
    CardID mFirstCardId{0, 0};
};
struct TaskGetCardInfo : Ps2Task {
    // The task on whose behalf the card is examined, as given to StartCardInfo. The same record
    // thus serves the public card queries and the inner checks of longer flows.
    TaskID mProxyTaskID = TID_CARD_EXISTS;
    int mType = 0, mFreeSpace = 0, mFormatted = 0, mRetry = 0;
    bool mCardFound = false;
};
struct TaskCreateDirectory : Ps2Task {
    char mDirectoryName[kNameField] = {};
};
struct TaskChangeDirectory : Ps2Task {
    char mDirectoryName[kNameField] = {};
};
struct TaskCheckDirectory : Ps2Task {
    char mDirectoryName[kNameField] = {};
};
struct TaskOpen : Ps2Task {
    // The names are held in arrays of the record's own, so the caller's strings need not outlast
    // the call that starts the task.
    char mDirectoryName[kNameField] = {};
    char mFileName[kNameField] = {};
    FileOpenMode mMode = FOM_READ;
    FileAttribute mAttribute = FA_NONE;
    Ps2FileDescriptor *mFileDescriptor = nullptr;
};
struct TaskClose : Ps2Task {
    Ps2FileDescriptor *mFileDescriptor = nullptr;
};
struct TaskFlush : Ps2Task {
    Ps2FileDescriptor *mFileDescriptor = nullptr;
};
struct TaskSeek : Ps2Task {
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    // Signed, so that a seek from the current position or from the end can go backwards: -16 with
    // SF_END means sixteen bytes before the end.
    int mOffset = 0;
    SeekFrom mSeekFrom = SF_SET;
};
struct TaskRead : Ps2Task {
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    // The caller's own buffer, not a copy. Read returns before the data has arrived, so the buffer
    // must stay valid and unused until the done message comes out of GetMessage.
    void *mBuffer = nullptr;
    int mBufferSize = 0;
    int mBytesRead = 0;
};
struct TaskWrite : Ps2Task {
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    // Points at the caller's data, which must stay valid and unchanged until the write is reported
    // as done.
    const void *mBuffer = nullptr;
    int mBufferSize = 0;
    int mBytesWritten = 0;
};
struct TaskDelete : Ps2Task {
    char mPath[80] = {};
    bool mDeleteDirectory = false;
};
struct TaskSetAttribute : Ps2Task {
    char mDirectoryName[kNameField] = {};
    char mFileName[kNameField] = {};
    FileAttribute mAttribute = FA_NONE;
};
struct TaskFind : Ps2Task {
    char mDirectoryName[kNameField] = {};
    char mFileName[kNameField] = {};
    char mPath[76] = {};
    int mFileSize = 0;
    int mNumFilesFound = 0;
};
struct TaskFormat : Ps2Task {};
struct TaskCheckSpace : Ps2Task {
    // Prepares the record for another run. mFreeCardSpace and the Ps2Task part are not reset here,
    // so the free space has to be set by whoever starts the check.
    void Clear() {
        mFileInfo = {};
        mTotalBlocksRequired = mFileBlockSizeFound = mExistingFileBlockSize = 0;
        mExtraBlocksNeeded = mSpaceNeeded = 0;
        mNumEntries = mCurEntry = 0;
        // Drops the pointer without freeing the table, so any table must have gone through
        // FreeTable before Clear is called, or its memory is lost.
        mEntries = nullptr;
        mEntryFound = mFileExists = false;
    }
    FileInfo mFileInfo{};
    uint32_t mTotalBlocksRequired = 0, mFreeCardSpace = 0, mFileBlockSizeFound = 0;
    uint32_t mExistingFileBlockSize = 0, mExtraBlocksNeeded = 0, mSpaceNeeded = 0;
    int mNumEntries = 0, mCurEntry = 0;
    sceMcTblGetDir *mEntries = nullptr;
    bool mEntryFound = false, mFileExists = false;
};
struct TaskSaveFile : Ps2Task {
    char mDirectoryName[kNameField] = {};
    char mFileName[kNameField] = {};
    // Like the buffer of a write, this remains the caller's memory and is read while the task
    // runs, after StartSaveFile has returned.
    const void *mData = nullptr;
    int mDataSize = 0;
    Ps2FileDescriptor *mFileDescriptor = nullptr;
    int mBytesWritten = 0;
};

class BaseInterface {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void TrcStartGame(const StartGameInfo &info) = 0;
    virtual void TrcCardExists(const CardID &card) = 0;
    virtual void TrcGetCardInfo(const CardID &card) = 0;
    virtual void TrcLoadFile(const CardID &card, const FileInfo &info) = 0;
    virtual void TrcSaveFile(const CardID &card, const FileInfo &info, SaveTaskType type,
                             unsigned spaceNeeded, unsigned) = 0;
    virtual void TrcDeleteFile(const CardID &card, const FileInfo &info) = 0;
    virtual void TrcListFiles(const CardID &card, const FileInfo &info, ListTaskType type) = 0;
    virtual void CardExists(const CardID &card) = 0;
    virtual void GetCardInfo(const CardID &card) = 0;
    virtual void OpenFile(const CardID &card, const FileInfo &info, FileOpenMode mode) = 0;
    virtual void CloseFile(OpenFileDescriptor *fd) = 0;
    virtual void DeleteFile(const CardID &card, const char *directory, const char *file) = 0;
    virtual void Read(OpenFileDescriptor *fd, void *buffer, int size) = 0;
    virtual void Write(OpenFileDescriptor *fd, const void *buffer, int size) = 0;
    virtual void Seek(OpenFileDescriptor *fd, int offset, SeekFrom from) = 0;
    virtual void Flush(OpenFileDescriptor *fd) = 0;
    virtual void SetFileAttribute(const CardID &card, const char *directory, const char *file,
                                  FileAttribute attribute) = 0;
    virtual void FindFile(const CardID &card, const char *directory, const char *file) = 0;
    virtual const Message *GetMessage(int elapsed) = 0;
    virtual void SendMessage(UserMessage msg, int param) = 0;
    virtual bool IsBusy() = 0;
    virtual const char16_t *GetCardName(const CardID &card) = 0;
    virtual uint32_t GetBlockSize(const CardID &card) = 0;
    virtual BlockCalculator *GetBlockCalculator() = 0;
    // Virtual so that an object held through any of the interfaces is destroyed as the concrete
    // class.
    virtual ~BaseInterface() = default;
};

class Interface : public BaseInterface {
public:
    virtual void CreateDirectory(const CardID &card, const char *name) = 0;
    virtual void DeleteDirectory(const CardID &card, const char *name) = 0;
    virtual Sjis *GetSjisInterface() = 0;
    virtual void Format(const CardID &card) = 0;

    static Interface *CreateInstance(const SystemInterface &system);
    static void InitMultitap(bool port1, bool port2);
};

class InterfaceImp : public Interface {
public:
    explicit InterfaceImp(const SystemInterface &system);
    ~InterfaceImp() override;
    // The count starts at 1 for the creator, so the first AddRef returns 2 and the object then
    // needs two calls of Release. The count is a plain int and AddRef takes no lock of its own.
    int AddRef() override { return ++mRefcount; }
    int Release() override;
    virtual void ClearTask() = 0;
    // Does nothing when there is no mutex. mMutex must not change between this call and the
    // matching UnlockInterfaceMutex, or one of the two would act without the other.
    void LockInterfaceMutex() {
        if (mMutex)
            mMutex->Lock();
    }
    void UnlockInterfaceMutex() {
        if (mMutex)
            mMutex->Unlock();
    }
    // Inherited by the derived classes, so a PS2Interface made with new takes its memory here too.
    // As the destructor is virtual, the matching delete receives the size of the whole derived
    // object even through a base pointer.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

    SystemInterface mISystem;
    IMutex *mMutex = nullptr;
    int mRefcount = 1;
};

class PS2Interface : public InterfaceImp, public TaskManager {
public:
    explicit PS2Interface(const SystemInterface &system);
    ~PS2Interface() override;

    void TrcStartGame(const StartGameInfo &info) override;
    void TrcCardExists(const CardID &card) override;
    void TrcGetCardInfo(const CardID &card) override;
    void TrcLoadFile(const CardID &card, const FileInfo &info) override;
    void TrcSaveFile(const CardID &card, const FileInfo &info, SaveTaskType type, unsigned spaceNeeded,
                     unsigned) override;
    void TrcDeleteFile(const CardID &card, const FileInfo &info) override;
    void TrcListFiles(const CardID &card, const FileInfo &info, ListTaskType type) override;
    void CardExists(const CardID &card) override;
    void GetCardInfo(const CardID &card) override;
    void OpenFile(const CardID &card, const FileInfo &info, FileOpenMode mode) override;
    void CloseFile(OpenFileDescriptor *fd) override;
    void DeleteFile(const CardID &card, const char *directory, const char *file) override;
    void Read(OpenFileDescriptor *fd, void *buffer, int size) override;
    void Write(OpenFileDescriptor *fd, const void *buffer, int size) override;
    void Seek(OpenFileDescriptor *fd, int offset, SeekFrom from) override;
    void Flush(OpenFileDescriptor *fd) override;
    void SetFileAttribute(const CardID &card, const char *directory, const char *file,
                          FileAttribute attribute) override;
    void FindFile(const CardID &card, const char *directory, const char *file) override;
    const Message *GetMessage(int elapsed) override;
    void SendMessage(UserMessage msg, int param) override;
    // Looks at the current task alone. A result that is waiting in mResultMsg does not make the
    // layer busy, so callers should go on calling GetMessage to collect it.
    bool IsBusy() override { return GetCurrentTask() != nullptr; }
    const char16_t *GetCardName(const CardID &card) override;
    // The block size is the same for every card, so the argument goes unused and no card need be
    // present.
    uint32_t GetBlockSize(const CardID &) override { return PS2_CLUSTER_SIZE; }
    BlockCalculator *GetBlockCalculator() override { return &mBlockCalculator; }
    void CreateDirectory(const CardID &card, const char *name) override;
    void DeleteDirectory(const CardID &card, const char *name) override;
    Sjis *GetSjisInterface() override { return &mSjis; }
    void Format(const CardID &card) override;
    void ClearTask() override;
    void UpdateCurrentTask() override;

    // Card positions.
    bool MultitapConnected(int port);
    const char *PortStrAscii(const CardID &card);
    const char16_t *PortStr(const CardID &card, bool);
    // The card is passed by reference because it is both the position to go on from and the place
    // for the next one.
    bool GetNextCardId(CardID &card, bool fromStart);
    // The three output pointers may be null, as they are by default when a caller wants only the
    // status, so each has to be tested before it is written.
    CardStatus CheckCard(const CardID &card, int *type = nullptr, int *free = nullptr, int *format = nullptr);
    void CheckIopModule(const char *name);

    // Console requests.
    // Steps one update may run when no frame paces them (no screen).
    static constexpr int kUnpacedSteps = 64;
    // Console card requests finish some time after they are issued, so a step issues one and later
    // steps ask here whether it has ended before they use mSceAsyncResult.
    bool CheckSyncResult();
    // The command is needed beside the result, because the console library gives the same number
    // different meanings for different commands.
    void SceResultToStatus(int command, int result);
    Ps2FileDescriptor *SceOpenFile(const CardID &card, const char *path, int flags);
    void SceCloseFile(Ps2FileDescriptor *fd);
    Ps2FileDescriptor *FindFreeFileDescriptor();
    Ps2FileDescriptor *ConvertFileHandleToDescriptor(OpenFileDescriptor *fd);
    static void SetFileTime(FileTime &out, const sceMcTblGetDir &entry);

    // Task steps.
    void UpdateTaskTrcStartGame();
    void UpdateTaskTrcGetCardInfo();
    void UpdateTaskTrcLoadFile();
    void UpdateTaskTrcSaveCheck();
    void UpdateTaskTrcSaveFile();
    void UpdateTaskTrcDeleteFile();
    void UpdateTaskTrcList();
    void UpdateTaskTrcListEntries();
    void UpdateTaskTrcListFiles();
    void UpdateTaskStartGameCommon();
    void UpdateTaskGetCardInfo();
    void UpdateTaskCreateDirectory();
    void UpdateTaskDelete();
    void UpdateTaskOpen();
    void UpdateTaskClose();
    void UpdateTaskSeek();
    void UpdateTaskRead();
    void UpdateTaskWrite();
    void UpdateTaskFlush();
    void UpdateTaskSetAttribute();
    void UpdateTaskFormat();
    void UpdateTaskFind();
    void UpdateTaskSaveFile();
    void UpdateTaskCheckDirectory();
    void UpdateTaskChangeDirectory();
    void UpdateTaskCheckSpace();

    // Shared steps of the required flows.
    bool TimerGate() { return mMsgTimer.IsHolding(); }
    // Called ahead of a request so that a status left by the previous one cannot be taken for the
    // answer to this one.
    void BeginRequest() { mCardStatus = STATUS_UNKNOWN; }
    template <typename... A> void PostTrc(uint32_t id, unsigned options, const char *types, A... args);
    void PostQuestion(uint32_t id, unsigned options, const char16_t *port);
    // The checking-card notice, or, when suppressed, nothing: true when the
    // step must end here.
    bool CheckingCardNotice(Ps2Task &t);
    // The save check's and the save's card check, their fields reset first:
    // true while it goes on, else the card's status is the flow's.
    bool SaveCardCheck(TaskTrcSaveFile &t);
    void StartCardInfo(const CardID &card, TaskID proxy, bool notify);
    void StartChangeDirectory(const CardID &card, const char *name);
    void StartCheckDirectory(const CardID &card, const char *name);
    void StartSaveFile(const CardID &card, const char *dir, const char *file, const void *data, int size);
    void StartFind(const CardID &card, const char *dir, const char *file);
    void StartCheckSpace(const CardID &card, const FileInfo &info, uint32_t required, uint32_t freeSpace,
                         bool notify);
    // The status after the final card check, by the flow's rule.
    enum FinalRule { kSaveRule, kLoadRule, kListRule };
    CardStatus FinalCardCheck(const CardID &card, CardStatus s, FinalRule rule);
    // The end of a flow's TS_DONE: in TS_WAIT_FOR_USER_REPLY it waits for
    // the first option; then the final card check and the done message.
    void FinishFlow(Ps2Task &t, FinalRule rule, LibMessage done);
    void PostDone(LibMessage kind, const Ps2Task &t);
    void PostCardDone(LibMessage kind, const Ps2Task &t, const CardID &card, int freeSpace);
    void *AllocTable(const char *name, int count);
    // Takes the pointer by reference so that the record's own copy can be cleared along with the
    // memory.
    void FreeTable(sceMcTblGetDir *&table);
    // An operation refused before it starts (a name too long for the card):
    // its done message comes out of the next GetMessage.
    void Refuse(LibMessage done, CardStatus status);
    void StartPublic(Ps2Task &t, const CardID &card);

    // One object for each kind of task, so a kind cannot be nested inside itself: starting it
    // again while it runs would overwrite the fields the first run still needs.
    TaskTrcStartGame mTaskTrcStartGame;
    TaskTrcGetCardInfo mTaskTrcGetCardInfo;
    TaskTrcSaveFile mTaskTrcSaveFile;
    TaskTrcLoadFile mTaskTrcLoadFile;
    TaskTrcDeleteFile mTaskTrcDeleteFile;
    TaskTrcList mTaskTrcList;
    TaskTrcListEntries mTaskTrcListEntries;
    TaskTrcListFiles mTaskTrcListFiles;
    TaskStartGameCommon mTaskStartGameCommon;
    TaskGetCardInfo mTaskGetCardInfo;
    TaskCreateDirectory mTaskCreateDirectory;
    TaskChangeDirectory mTaskChangeDirectory;
    TaskOpen mTaskOpen;
    TaskClose mTaskClose;
    TaskDelete mTaskDelete;
    TaskSeek mTaskSeek;
    TaskRead mTaskRead;
    TaskWrite mTaskWrite;
    TaskFlush mTaskFlush;
    TaskSetAttribute mTaskSetAttribute;
    TaskFind mTaskFind;
    TaskFormat mTaskFormat;
    TaskCheckSpace mTaskCheckSpace;
    TaskSaveFile mTaskSaveFile;
    TaskCheckDirectory mTaskCheckDirectory;
    // Being members, these limit the layer to three open files at a time, and they go away with
    // the layer itself.
    Ps2FileDescriptor mFileDescriptors[3];
    Ps2FileDescriptor *mCurrentFileDescriptor = nullptr;
    Sjis mSjis;
    UserMessage mUserMsg = UMSG_NONE;
    PS2Message mMsg;
    bool mNewMsg = false;
    // Kept apart from mMsg, so that clearing or filling mMsg during a step does not disturb a done
    // message that is still to be delivered; mResultPending marks that one is waiting.
    PS2Message mResultMsg;
    bool mResultPending = false;
    BlockCalculatorImp mBlockCalculator;
    MessageTimer mMsgTimer;
    int mSceAsyncResult = 0;
    CardStatus mCardStatus = STATUS_OK;
    int mNumFilesFound = 0;
    bool mNoCheckingCardWarning = false;
    // A pointer to the caller's text, not a copy, so the title must stay valid for as long as
    // messages may be built with it.
    const char16_t *mGameTitle = nullptr;
    bool mIsAutosaveEnabled = false;
    bool mIsBootFlow = false;
    bool mMTapLastConnected[2] = {};

    // Static, so this one table is shared by the whole program and its contents last only until
    // the next directory request that uses it.
    static sceMcTblGetDir mPs2FileTableEntry[7];
};

extern PS2Interface *gInterface;

// Defined in the header because each set of argument types needs its own instance wherever it is
// used. The types string has to describe args in number, kind and order, since the locale code can
// know them only through it.
template <typename... A>
void PS2Interface::PostTrc(uint32_t id, unsigned options, const char *types, A... args) {
    // The id serves twice, as the number of the message and as the index of its text. SetTrc keeps
    // only the pointer that GetString returns.
    mMsg.SetTrc(id, Locale::GetString(static_cast<int>(id), types, args...), options);
}

} // namespace Ovurmc
