/*
 * Runs the card library as one reference-counted object that the game polls. Each GetMessage call
 * first collects the result of the console call in progress, which SceResultToStatus turns into
 * mCardStatus and fields of the current file descriptor. It then gives the current task a step,
 * and that step may start the next call or fill mMsg for the game. Because results arrive later,
 * mCurrentFileDescriptor has to name the right file before a file call starts. Locale supplies the
 * texts for card names and message options.
 */
#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "Host/display/Display.hpp"
#include "Host/iop/sif.hpp"

namespace Ovurmc {

const char gPs2IconSysFileName[] = "icon.sys";
const char gPs2DummyFileData[8] = {'d', 'u', 'm', 'm', 'y', ' ', 0, 0};
const char16_t SLOT_PREFIX_NONE[] = u"None";
// Hooks into the multitap library. While they are null no tap is opened and MultitapConnected is
// false, which leaves slot 0 of each port.
int (*gMCMTapInit)() = nullptr;
int (*gMCMTapPortOpen)(int) = nullptr;
int (*gMCMTapPortClose)(int) = nullptr;
int (*gMCMTapGetConnection)(int) = nullptr;
bool gMCMTapUsePort[2] = {true, true};
PS2Interface *gInterface = nullptr;
sceMcTblGetDir PS2Interface::mPs2FileTableEntry[7];

namespace {
char16_t gPs2CardName[64];
constexpr int kCardNameText = 35;
constexpr int kSlotPrefix = 36, kSlotPrefixMultitap = 37;
} // namespace

// Unpacks up to four message ids, one per byte, lowest first: 0x0201 gives option 0 the id 1 and
// option 1 the id 2. Unpacking stops once the remaining bits are all zero. Four options fill four
// of the five text buffers, so they don't overwrite each other.
void PS2Message::_SetMsgOptions(unsigned packed) {
    info.trc.mNumOptions = 0;
    while (packed && info.trc.mNumOptions < 4) {
        Option &o = info.trc.mOptions[info.trc.mNumOptions++];
        o.mMsgId = packed & 0xFF;
        o.mMsg = Locale::GetString(static_cast<int>(o.mMsgId), nullptr);
        packed >>= 8;
    }
}

// ---- Creation and reference counting ----

Interface *Interface::CreateInstance(const SystemInterface &system) {
    // Must come before the new below, whose operator new takes its memory through this allocator.
    SetMemAllocator(system.mAllocator);
    // A later caller shares the existing object: apart from the allocator its system settings are
    // ignored, and it owes a Release of its own.
    if (gInterface) {
        gInterface->AddRef();
        return gInterface;
    }
    gInterface = new PS2Interface(system);
    return gInterface;
}

void Interface::InitMultitap(bool port1, bool port2) {
    // Passing false for both leaves the current choice as it is. The constructor opens the tap
    // ports, so a choice made after CreateInstance opens no further port.
    if (port1 || port2) {
        gMCMTapUsePort[0] = port1;
        gMCMTapUsePort[1] = port2;
    }
}

void *InterfaceImp::operator new(size_t size) {
    // Falls back to the global heap when this gives no memory.
    void *p = AllocateMemSize("Ovurmc::PS2Interface", static_cast<unsigned>(size), 16, 0, 0);
    if (!p)
        p = ::operator new(size);
    return p;
}

void InterfaceImp::operator delete(void *p, size_t size) {
    if (GetMemAllocator())
        FreeMemSize(p, static_cast<unsigned>(size));
    else
        ::operator delete(p);
}

InterfaceImp::InterfaceImp(const SystemInterface &system) : mISystem(system) {
    if (mISystem.mAllocator)
        mISystem.mAllocator->AddRef();
    if (mISystem.mMutex)
        mISystem.mMutex->AddRef();
    if (mISystem.mThread)
        mISystem.mThread->AddRef();
    Locale::SetLocaleGetStrCallback(mISystem.mGetStrCallback);
    // The caller's mutex object serves to create another one, which the interface owns and locks.
    // Without it mMutex stays null.
    mMutex = mISystem.mMutex ? mISystem.mMutex->CreateInstance() : nullptr;
}

// Gives back what the constructor took, in reverse order.
InterfaceImp::~InterfaceImp() {
    if (mMutex)
        mMutex->Release();
    if (mISystem.mThread)
        mISystem.mThread->Release();
    if (mISystem.mMutex)
        mISystem.mMutex->Release();
    if (mISystem.mAllocator)
        mISystem.mAllocator->Release();
}

int InterfaceImp::Release() {
    // Happens on every release, not just the last: running tasks end and waiting messages are
    // dropped for the other holders as well.
    ClearTask();
    const int n = --mRefcount;
    if (n == 0) {
        // Cleared before the delete, so that the next CreateInstance builds a new object.
        if (gInterface == this)
            gInterface = nullptr;
        delete this;
    }
    // The count was copied to n because the object may be gone by now.
    return n;
}

PS2Interface::PS2Interface(const SystemInterface &system) : InterfaceImp(system) {
    struct Entry {
        Ps2Task *task;
        TaskID id;
    };
    // Gives each task object its id and parent. A new task needs a row here and a case in
    // UpdateCurrentTask, or it is never stepped.
    const Entry tasks[] = {
        {&mTaskTrcStartGame, TID_TRC_STARTGAME},
        {&mTaskTrcGetCardInfo, TID_TRC_CARDEXISTS},
        {&mTaskTrcSaveFile, TID_TRC_SAVEFILE},
        {&mTaskTrcLoadFile, TID_TRC_LOADFILE},
        {&mTaskTrcDeleteFile, TID_TRC_DELETEFILE},
        {&mTaskTrcList, TID_TRC_LIST},
        {&mTaskTrcListEntries, TID_TRC_LISTENTRIES},
        {&mTaskTrcListFiles, TID_TRC_LISTFILES},
        {&mTaskStartGameCommon, TID_STARTGAME_COMMON},
        {&mTaskGetCardInfo, TID_GET_CARD_INFO},
        {&mTaskCreateDirectory, TID_CREATE_DIRECTORY},
        {&mTaskChangeDirectory, TID_CHANGE_DIRECTORY},
        {&mTaskOpen, TID_OPEN},
        {&mTaskClose, TID_CLOSE},
        {&mTaskDelete, TID_DELETE},
        {&mTaskSeek, TID_SEEK},
        {&mTaskRead, TID_READ},
        {&mTaskWrite, TID_WRITE},
        {&mTaskFlush, TID_FLUSH},
        {&mTaskSetAttribute, TID_SET_ATTRIBUTES},
        {&mTaskFind, TID_FIND},
        {&mTaskFormat, TID_FORMAT},
        {&mTaskCheckSpace, TID_CHECK_SPACE},
        {&mTaskSaveFile, TID_SAVE_FILE},
        {&mTaskCheckDirectory, TID_CHECK_DIRECTORY},
    };
    for (const Entry &e : tasks) {
        e.task->mParent = this;
        e.task->mID = e.id;
        e.task->Init(false);
    }
    for (Ps2FileDescriptor &d : mFileDescriptors) {
        d.mCardID = {0, 0};
        d.mSignature = CmnFileDescriptor::kSignature;
        d.Clear();
    }
    mMsgTimer.Init();
    mMsgTimer.mNumSecondsDefaultDelay = 3;
    mBlockCalculator.SetBlockSize(PS2_CLUSTER_SIZE);
    // A missing module is only reported on stderr; the setup goes on regardless.
    CheckIopModule("sio2man");
    CheckIopModule("mcman");
    CheckIopModule("mcserv");
    sceMcInit();
    if (gMCMTapInit) {
        CheckIopModule("multitap_manager");
        gMCMTapInit();
        // The multitap library numbers the taps of card ports 0 and 1 as 2 and 3.
        if (gMCMTapPortOpen && gMCMTapUsePort[0])
            gMCMTapPortOpen(2);
        if (gMCMTapPortOpen && gMCMTapUsePort[1])
            gMCMTapPortOpen(3);
    }
}

// Runs before the InterfaceImp destructor, so the allocator, mutex and thread are still held while
// the console side shuts down.
PS2Interface::~PS2Interface() {
    if (gMCMTapPortClose) {
        gMCMTapPortClose(2);
        gMCMTapPortClose(3);
    }
    sceMcEnd();
}

void PS2Interface::CheckIopModule(const char *name) {
    // A negative result means that no module of that name is loaded.
    if (sceSifSearchModuleByName(name) < 0)
        std::fprintf(
            stderr,
            "Error: IOP module missing: %s. You must load this module before initilizing the memcard "
            "library.\n",
            name);
}

// ---- Card positions ----

bool PS2Interface::MultitapConnected(int port) {
    // The range test comes before the array access, so an odd port number gives false. Card port 1
    // is asked about as tap port 3.
    return gMCMTapGetConnection && port >= 0 && port < 2 && gMCMTapUsePort[port] &&
           gMCMTapGetConnection(port + 2) == 1;
}

// Port 1, slot 2 gives "2-C" with a multitap and "2" without. The text is static, so the next call
// overwrites it. The connection found is also remembered for the port.
const char *PS2Interface::PortStrAscii(const CardID &card) {
    static char text[4];
    std::memset(text, 0, sizeof(text));
    const int port = card.port ? 1 : 0;
    text[0] = static_cast<char>('1' + port);
    if (MultitapConnected(port)) {
        text[1] = '-';
        text[2] = static_cast<char>('A' + (card.slot & 3));
        mMTapLastConnected[port] = true;
    } else {
        mMTapLastConnected[port] = false;
    }
    return text;
}

const char16_t *PS2Interface::PortStr(const CardID &card, bool) {
    // Room for a prefix of four characters, three of port text and the terminator.
    static char16_t text[8];
    std::memset(text, 0, sizeof(text));
    const int port = card.port ? 1 : 0;
    const char16_t *prefix =
        Locale::GetString(MultitapConnected(port) ? kSlotPrefixMultitap : kSlotPrefix, nullptr);
    int n = 0;
    // A prefix text of "None" stands for no prefix. The comparison covers its terminator too, so
    // "Nonesuch" would still count as a prefix. Reading a fixed length is fine because GetString
    // returns a full-size buffer.
    if (prefix && std::memcmp(prefix, SLOT_PREFIX_NONE, sizeof(SLOT_PREFIX_NONE)) != 0)
        for (; n < 4 && prefix[n]; ++n)
            text[n] = prefix[n];
    unsigned short digits[4] = {};
    Locale::ConvertAsciiToUnicode(PortStrAscii(card), digits);
    for (int i = 0; i < 3 && digits[i] && n < 7; ++i)
        text[n++] = static_cast<char16_t>(digits[i]);
    return text;
}

// Walks the card positions, numbered port * 4 + slot, and leaves card unchanged when none is left.
bool PS2Interface::GetNextCardId(CardID &card, bool fromStart) {
    // The port field holds a bit mask of positions here, not a port number. With 0x11 (bits 0 and
    // 4) the first search gives port 0, slot 0, the next gives port 1, slot 0, and a third returns
    // false.
    uint32_t allowed = mTaskTrcStartGame.mInfo.checkCardID.port;
    int first = 0;
    if (!fromStart) {
        const int own = card.port * 4 + card.slot;
        allowed &= ~(1u << own);
        first = own + 1;
    }
    for (int pos = first; pos < 8; ++pos) {
        if (!(allowed & (1u << pos)))
            continue;
        const int port = pos / 4, slot = pos % 4;
        // A position that needs a multitap is passed over while none is connected, even if its bit
        // is set.
        if (slot != 0 && !MultitapConnected(port)) {
            allowed &= ~(1u << pos);
            continue;
        }
        card = {static_cast<uint16_t>(port), static_cast<uint16_t>(slot)};
        return true;
    }
    return false;
}

// The one query here that waits for its answer instead of leaving it to a later step.
CardStatus PS2Interface::CheckCard(const CardID &card, int *type, int *free, int *format) {
    mCardStatus = STATUS_UNKNOWN;
    // A local, so that the type can be tested even when the caller passes no pointer for it.
    int t = 0;
    sceMcGetInfo(card.port, card.slot, &t, free, format);
    // The host finishes every call at its next sync; the bound only keeps a
    // lost call from holding the game.
    for (int i = 0; CheckSyncResult() && i < 10000; ++i)
        if (mISystem.mThread)
            mISystem.mThread->Sleep(1);
    if (type)
        *type = t;
    // Overrides the status of the call: anything but a PS2 card counts as none. The member
    // mCardStatus keeps what the call reported.
    if (t != sceMcTypePS2)
        return STATUS_NO_CARD;
    return mCardStatus;
}

// ---- Console requests ----

bool PS2Interface::CheckSyncResult() {
    int cmd = 0;
    // Mode 1 asks without waiting: 1 means a call has finished, 0 that it is still running.
    const int r = sceMcSync(1, &cmd, &mSceAsyncResult);
    if (r == 1) {
        SceResultToStatus(cmd, mSceAsyncResult);
        return false;
    }
    if (r == 0) {
        mCardStatus = STATUS_UNKNOWN;
        return true;
    }
    // Nothing was pending. mCardStatus is left alone, which lets a status set without a console
    // call, such as the one from SceOpenFile with no free descriptor, reach the task.
    return false;
}

// Starts from the general meaning of the result, then refines it by command, because the same
// number differs between them: -4 is a missing file for open, an unopened one for read and an
// existing entry for mkdir.
void PS2Interface::SceResultToStatus(int command, int r) {
    CardStatus s = SceGeneralStatus(r);
    Ps2FileDescriptor *fd = mCurrentFileDescriptor;
    switch (command) {
    case sceMcFuncNoOpen:
        // Zero and above is the new file handle. Only now does the descriptor count as open.
        if (r >= 0) {
            if (fd) {
                fd->mSceFileHandle = r;
                fd->mOpen = true;
            }
            break;
        }
        // A failed open puts the descriptor back among the free ones.
        if (fd) {
            fd->mSceFileHandle = 0;
            fd->mOpen = false;
        }
        // -5 depends on how the file was opened: with the create bit 0x200 the entry already
        // exists, without it access was denied.
        s = r == -7   ? STATUS_TOO_MANY_OPENED_FILES
            : r == -6 ? STATUS_NO_CARD
            : r == -5
                ? (fd && (fd->mSceFileMode & 0x200) ? STATUS_ENTRY_ALREADY_EXISTS : STATUS_ACCESS_DENIED)
            : r == -4 ? STATUS_FILE_NOT_FOUND
            : r == -3 ? STATUS_CARD_FULL
            : r == -2 ? STATUS_CARD_UNFORMATTED
                      : STATUS_NO_CARD;
        break;
    case sceMcFuncNoClose:
        if (r == -4)
            s = STATUS_FILE_NOT_OPENED;
        break;
    case sceMcFuncNoSeek:
        if (fd)
            fd->mSeekPosition = r >= 0 ? static_cast<uint32_t>(r) : 0;
        if (r == -4)
            s = STATUS_FILE_NOT_OPENED;
        break;
    case sceMcFuncNoRead:
        // A negative result is an error code, so it is stored as 0 bytes and can't be mistaken for
        // a count.
        if (fd)
            fd->mBytesRead = r >= 0 ? r : 0;
        if (r == -4)
            s = STATUS_FILE_NOT_OPENED;
        else if (r == -3)
            s = STATUS_FILE_CORRUPTED;
        break;
    case sceMcFuncNoWrite:
        if (fd)
            fd->mBytesWritten = r >= 0 ? r : 0;
        if (r == -4)
            s = STATUS_FILE_NOT_OPENED;
        else if (r == -5)
            s = STATUS_NO_CARD;
        else if (r == -3)
            s = STATUS_INSUFFICIENT_SPACE;
        break;
    case sceMcFuncNoFlush:
        if (r == -5)
            s = STATUS_ACCESS_DENIED;
        else if (r == -4)
            s = STATUS_FILE_NOT_OPENED;
        break;
    case sceMcFuncNoMkdir:
        if (r == -4)
            s = STATUS_ENTRY_ALREADY_EXISTS;
        else if (r == -5)
            s = STATUS_ACCESS_DENIED;
        else if (r == -3)
            s = STATUS_INSUFFICIENT_SPACE;
        break;
    case sceMcFuncNoGetDir:
        // An error counts as no entries, which ends a listing just as an empty answer does.
        mNumFilesFound = r >= 0 ? r : 0;
        break;
    default:
        break;
    }
    mCardStatus = s;
}

// mOpen turns true only when the open has finished, so a second open must not start before the
// first has been synced, or both would get the same descriptor.
Ps2FileDescriptor *PS2Interface::FindFreeFileDescriptor() {
    for (Ps2FileDescriptor &d : mFileDescriptors)
        if (!d.mOpen)
            return &d;
    return nullptr;
}

Ps2FileDescriptor *PS2Interface::SceOpenFile(const CardID &card, const char *path, int flags) {
    Ps2FileDescriptor *fd = FindFreeFileDescriptor();
    if (!fd) {
        // All three are open: no call starts, and the open fails as the
        // console would fail a fourth.
        mCardStatus = STATUS_TOO_MANY_OPENED_FILES;
        return nullptr;
    }
    // Set before the call, because its result is written through this pointer. Clear comes ahead
    // of the card, mode and path so that it can't wipe them.
    mCurrentFileDescriptor = fd;
    fd->Clear();
    fd->mCardID = card;
    fd->mSceFileMode = flags;
    // The call gets the descriptor's own copy of the path, which outlives the caller's local
    // buffer. A null path becomes an empty one.
    std::snprintf(fd->mPath, sizeof(fd->mPath), "%s", path ? path : "");
    sceMcOpen(card.port, card.slot, fd->mPath, flags);
    return fd;
}

void PS2Interface::SceCloseFile(Ps2FileDescriptor *fd) {
    if (!fd)
        return;
    // Marked closed when the request is made, whatever its result, so the descriptor can be reused
    // straight away.
    fd->mOpen = false;
    sceMcClose(fd->mSceFileHandle);
    if (mCurrentFileDescriptor == fd)
        mCurrentFileDescriptor = nullptr;
}

// Accepts only a pointer to one of the interface's own descriptors. It compares addresses without
// reading through fd, so null or a foreign pointer just gives null.
Ps2FileDescriptor *PS2Interface::ConvertFileHandleToDescriptor(OpenFileDescriptor *fd) {
    for (Ps2FileDescriptor &d : mFileDescriptors)
        if (fd == &d)
            return &d;
    return nullptr;
}

void PS2Interface::SetFileTime(FileTime &out, const sceMcTblGetDir &e) {
    out.created = {e._Create.Year, e._Create.Month, e._Create.Day,
                   e._Create.Hour, e._Create.Min,   e._Create.Sec};
    out.lastModified = {e._Modify.Year, e._Modify.Month, e._Modify.Day,
                        e._Modify.Hour, e._Modify.Min,   e._Modify.Sec};
}

// Returns zeroed memory for count entries, or null if there is no allocator or it has no memory;
// callers have to test for that. FreeTable gives it back.
void *PS2Interface::AllocTable(const char *name, int count) {
    Qiv::Allocator::IAllocator *a = mISystem.mAllocator;
    const size_t bytes = static_cast<size_t>(count) * sizeof(sceMcTblGetDir);
    void *p = nullptr;
    if (a) {
        Qiv::Allocator::TagValuePair tags[2];
        // The tags form a linked list: the name leads to the alignment, and the null link ends it.
        tags[0].mTag = Qiv::Allocator::ATT_NAME;
        tags[0].mValue.mPointer = name;
        tags[0].mNext = &tags[1];
        tags[1].mTag = Qiv::Allocator::ATT_ALIGNMENT;
        tags[1].mValue.mSize = 64;
        tags[1].mNext = nullptr;
        p = a->Alloc(bytes, tags);
    }
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void PS2Interface::FreeTable(sceMcTblGetDir *&table) {
    if (table && mISystem.mAllocator)
        mISystem.mAllocator->Free(table, 0);
    // The caller's own pointer is cleared, so freeing the same table twice does nothing the second
    // time.
    table = nullptr;
}

// ---- The task engine's dispatcher and the message exchange ----

void PS2Interface::UpdateCurrentTask() {
    Task *t = GetCurrentTask();
    if (!t)
        return;
    // Chosen by id rather than by object, because one step function can serve several ids, such as
    // the two deletes.
    switch (t->mID) {
    case TID_TRC_STARTGAME:
        UpdateTaskTrcStartGame();
        break;
    case TID_TRC_CARDEXISTS:
    case TID_TRC_GETCARDINFO:
        UpdateTaskTrcGetCardInfo();
        break;
    case TID_TRC_LOADFILE:
        UpdateTaskTrcLoadFile();
        break;
    case TID_TRC_SAVECHECK:
        UpdateTaskTrcSaveCheck();
        break;
    case TID_TRC_SAVEFILE:
        UpdateTaskTrcSaveFile();
        break;
    case TID_TRC_DELETEFILE:
        UpdateTaskTrcDeleteFile();
        break;
    case TID_TRC_LIST:
        UpdateTaskTrcList();
        break;
    case TID_TRC_LISTENTRIES:
        UpdateTaskTrcListEntries();
        break;
    case TID_TRC_LISTFILES:
        UpdateTaskTrcListFiles();
        break;
    case TID_STARTGAME_COMMON:
        UpdateTaskStartGameCommon();
        break;
    case TID_CARD_EXISTS:
    case TID_GET_CARD_INFO:
        UpdateTaskGetCardInfo();
        break;
    case TID_CREATE_DIRECTORY:
        UpdateTaskCreateDirectory();
        break;
    case TID_DELETE_DIRECTORY:
    case TID_DELETE:
        UpdateTaskDelete();
        break;
    case TID_OPEN:
        UpdateTaskOpen();
        break;
    case TID_CLOSE:
        UpdateTaskClose();
        break;
    case TID_SEEK:
        UpdateTaskSeek();
        break;
    case TID_READ:
        UpdateTaskRead();
        break;
    case TID_WRITE:
        UpdateTaskWrite();
        break;
    case TID_FLUSH:
        UpdateTaskFlush();
        break;
    case TID_SET_ATTRIBUTES:
        UpdateTaskSetAttribute();
        break;
    case TID_FORMAT:
        UpdateTaskFormat();
        break;
    case TID_FIND:
        UpdateTaskFind();
        break;
    case TID_SAVE_FILE:
        UpdateTaskSaveFile();
        break;
    case TID_CHECK_DIRECTORY:
        UpdateTaskCheckDirectory();
        break;
    case TID_CHANGE_DIRECTORY:
        UpdateTaskChangeDirectory();
        break;
    case TID_CHECK_SPACE:
        UpdateTaskCheckSpace();
        break;
    default:
        break;
    }
    // A step has something to say if it filled mMsg. This relies on GetMessage having cleared mMsg
    // beforehand.
    mNewMsg = mMsg.mMsg != LMSG_NONE;
}

void PS2Interface::ClearTask() {
    mNewMsg = false;
    mResultPending = false;
    mMsg.Clear();
    // Ends tasks until none is current, so it relies on EndTask removing the one it is given.
    while (GetCurrentTask())
        EndTask(GetCurrentTask());
}

// Returns null when there is nothing to report. The message belongs to the interface and lasts
// until the next call clears it.
const Message *PS2Interface::GetMessage(int elapsed) {
    LockInterfaceMutex();
    if (mMsgTimer.mIsActive)
        mMsgTimer.AddElapsedTime(static_cast<uint32_t>(elapsed));
    mMsg.Clear();
    // A refusal stored by Refuse goes out first, and no task is stepped in that call.
    if (mResultPending) {
        mResultPending = false;
        static_cast<Message &>(mMsg) = mResultMsg;
        mNewMsg = true;
    } else {
        // With no screen there is no frame to pace the card's steps by, and
        // no notice to keep up for its least time: steps that post nothing
        // run on at once, in their order, up to the next message for the
        // user or a wait on the user or the game.
        const bool unpaced = Host::Display::IsHeadless();
        for (int step = 0; step < (unpaced ? kUnpacedSteps : 1) && !mNewMsg && !mResultPending; ++step) {
            if (unpaced)
                mMsgTimer.Stop();
            // A console call still running ends the loop even without a screen, so no task sees a
            // result before it is there.
            if (CheckSyncResult())
                break;
            UpdateCurrentTask();
        }
    }
    UnlockInterfaceMutex();
    if (!mNewMsg)
        return nullptr;
    // Reset so that the same message is not delivered twice.
    mNewMsg = false;
    return &mMsg;
}

void PS2Interface::SendMessage(UserMessage msg, int param) {
    LockInterfaceMutex();
    // Only the latest answer is kept; one that no task has read yet is overwritten.
    mUserMsg = msg;
    if (msg == UMSG_EXPIRE_DELAY)
        mMsgTimer.Stop();
    else if (msg == UMSG_SHOW_CARD_CHECKING_MSG)
        mNoCheckingCardWarning = param == 0;
    UnlockInterfaceMutex();
}

// The name is built in one static buffer, so a second call replaces the text the first one
// returned.
const char16_t *PS2Interface::GetCardName(const CardID &card) {
    LockInterfaceMutex();
    std::memset(gPs2CardName, 0, sizeof(gPs2CardName));
    const char16_t *text = Locale::GetString(kCardNameText, "s", PortStr(card, false));
    // A name that does not fit is left empty rather than cut.
    if (text && Locale::GetWstrLength(text) < 64)
        for (int i = 0; text[i]; ++i)
            gPs2CardName[i] = text[i];
    UnlockInterfaceMutex();
    return gPs2CardName;
}

// Stores a failed result outside the task flow for the next GetMessage to deliver. There is room
// for one, so a second refusal before that replaces the first.
void PS2Interface::Refuse(LibMessage done, CardStatus status) {
    mResultMsg.Clear();
    mResultMsg.mMsg = done;
    mResultMsg.mTaskResult = RESULT_FAILED;
    mResultMsg.mCardStatus = status;
    mResultPending = true;
}

} // namespace Ovurmc
