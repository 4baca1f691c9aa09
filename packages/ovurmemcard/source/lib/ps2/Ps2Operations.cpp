// The layer's operations: each records its arguments in its task's record
// and starts the task; the work happens in GetMessage.
#include <cstdio>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace Ovurmc {

namespace {

// The layer's mutex held for an operation's whole body.
struct Locked {
    // The destructor unlocks on every way out, including the early returns through Refuse, which
    // therefore runs with the mutex still held.
    explicit Locked(PS2Interface &i) : mI(i) { mI.LockInterfaceMutex(); }
    ~Locked() { mI.UnlockInterfaceMutex(); }
    PS2Interface &mI;
};

// A null name passes, as the operations treat it as empty. A name of exactly kMaxNameLength
// characters still fits. Longer ones are refused up front because CopyName would cut them and the
// task would then work on a different name.
bool NameFits(const char *name) {
    return !name || std::strlen(name) <= static_cast<size_t>(kMaxNameLength);
}

bool FileInfoFits(const FileInfo &info) {
    return NameFits(info.fileName) && (!info.directoryInfo || NameFits(info.directoryInfo->directoryName));
}

void CopyName(char (&field)[kNameField], const char *name) {
    std::snprintf(field, sizeof(field), "%s", name ? name : "");
}

} // namespace

void PS2Interface::StartPublic(Ps2Task &t, const CardID &card) {
    // Puts a reused record back to its first state with user notice on, where the internal
    // starters choose the notice through Init. It must come before the operation's own fields and
    // StartTask.
    t.mTaskResult = RESULT_UNKNOWN;
    t.mCardStatus = STATUS_UNKNOWN;
    t.mCardID = card;
    t.mNotifyUser = true;
    t.mState = TS_START;
}

void PS2Interface::TrcStartGame(const StartGameInfo &info) {
    Locked l(*this);
    TaskTrcStartGame &t = mTaskTrcStartGame;
    StartPublic(t, {0, 0});
    // The common start-up task reads its settings from this copy on each turn. No card is chosen
    // yet, so {0, 0} is passed and the search picks one.
    t.mInfo = info;
    t.mEnableAutosave = info.autoSave;
    t.mSpaceNeeded = static_cast<int>(info.totalBlocksNeeded);
    StartTask(&t);
}

void PS2Interface::TrcCardExists(const CardID &card) {
    Locked l(*this);
    StartPublic(mTaskTrcGetCardInfo, card);
    // TrcCardExists and TrcGetCardInfo share one record and differ in these two IDs, so both must
    // be set on each call or the last caller's kind would remain.
    mTaskTrcGetCardInfo.mID = TID_TRC_CARDEXISTS;
    mTaskTrcGetCardInfo.mTaskID = TID_TRC_CARDEXISTS;
    StartTask(&mTaskTrcGetCardInfo);
}

void PS2Interface::TrcGetCardInfo(const CardID &card) {
    Locked l(*this);
    StartPublic(mTaskTrcGetCardInfo, card);
    mTaskTrcGetCardInfo.mID = TID_TRC_GETCARDINFO;
    mTaskTrcGetCardInfo.mTaskID = TID_TRC_GETCARDINFO;
    StartTask(&mTaskTrcGetCardInfo);
}

void PS2Interface::TrcLoadFile(const CardID &card, const FileInfo &info) {
    Locked l(*this);
    if (!FileInfoFits(info))
        return Refuse(LMSG_TRC_LOADFILE_DONE, STATUS_ACCESS_DENIED);
    TaskTrcLoadFile &t = mTaskTrcLoadFile;
    StartPublic(t, card);
    // Copies the structure, but directoryInfo remains a pointer. The directory record it leads to
    // must stay valid until the task is done, since the work happens after this call has returned.
    t.mFileInfo = info;
    t.mFileDescriptor = nullptr;
    t.mIsLoading = false;
    std::memset(t.mIconSys, 0, sizeof(t.mIconSys));
    t.mIconSysSize = 0;
    StartTask(&t);
}

void PS2Interface::TrcSaveFile(const CardID &card, const FileInfo &info, SaveTaskType type,
                               unsigned spaceNeeded, unsigned) {
    Locked l(*this);
    if (!FileInfoFits(info))
        return Refuse(type == SAVETASK_SAVE ? LMSG_TRC_SAVEFILE_DONE : LMSG_TRC_SAVECHECK_DONE,
                      STATUS_ACCESS_DENIED);
    TaskTrcSaveFile &t = mTaskTrcSaveFile;
    StartPublic(t, card);
    // One record serves both the save and the check before it; the type picks the ID here and the
    // matching message when a name is refused.
    t.mID = type == SAVETASK_SAVE ? TID_TRC_SAVEFILE : TID_TRC_SAVECHECK;
    t.mFileInfo = info;
    t.mSpaceNeeded = static_cast<int>(spaceNeeded);
    t.mFileDescriptor = nullptr;
    t.mConfirmedByUser = false;
    t.mIsSaving = false;
    StartTask(&t);
}

void PS2Interface::TrcDeleteFile(const CardID &card, const FileInfo &info) {
    Locked l(*this);
    if (!FileInfoFits(info))
        return Refuse(LMSG_TRC_DELETEFILE_DONE, STATUS_ACCESS_DENIED);
    TaskTrcDeleteFile &t = mTaskTrcDeleteFile;
    StartPublic(t, card);
    t.mFileInfo = info;
    // Flags from an earlier deletion are cleared so that the new one starts with nothing found and
    // nothing under way.
    t.mDeleteDirectory = t.mCardFoundOnEntry = t.mIsDeleting = false;
    StartTask(&t);
}

void PS2Interface::TrcListFiles(const CardID &card, const FileInfo &info, ListTaskType type) {
    Locked l(*this);
    if (!FileInfoFits(info))
        return Refuse(LMSG_TRC_LIST_DONE, STATUS_ACCESS_DENIED);
    TaskTrcList &t = mTaskTrcList;
    StartPublic(t, card);
    t.mFileInfo = info;
    t.mListType = type;
    t.mFileFound = false;
    // The entry index, count and table start empty, so the new listing does not pick up at the
    // position or in the table of an earlier one.
    t.mCurEntry = t.mNumEntries = 0;
    t.mEntries = nullptr;
    StartTask(&t);
}

void PS2Interface::CardExists(const CardID &card) {
    Locked l(*this);
    TaskGetCardInfo &t = mTaskGetCardInfo;
    StartPublic(t, card);
    // CardExists, GetCardInfo and the internal StartCardInfo all fill this record. Both IDs are
    // set here, since the last user may have left the other kind in them.
    t.mID = TID_CARD_EXISTS;
    t.mProxyTaskID = TID_CARD_EXISTS;
    t.mType = t.mFreeSpace = t.mFormatted = t.mRetry = 0;
    t.mCardFound = false;
    StartTask(&t);
}

void PS2Interface::GetCardInfo(const CardID &card) {
    Locked l(*this);
    TaskGetCardInfo &t = mTaskGetCardInfo;
    StartPublic(t, card);
    t.mID = TID_GET_CARD_INFO;
    t.mProxyTaskID = TID_GET_CARD_INFO;
    t.mType = t.mFreeSpace = t.mFormatted = t.mRetry = 0;
    t.mCardFound = false;
    StartTask(&t);
}

void PS2Interface::OpenFile(const CardID &card, const FileInfo &info, FileOpenMode mode) {
    Locked l(*this);
    if (!FileInfoFits(info))
        return Refuse(LMSG_OPEN_FILE_DONE, STATUS_ACCESS_DENIED);
    TaskOpen &t = mTaskOpen;
    StartPublic(t, card);
    // Unlike the Trc operations, this one copies both names into the record, so the caller's
    // FileInfo need not last beyond the call. Without directoryInfo the directory name is empty.
    CopyName(t.mDirectoryName, info.directoryInfo ? info.directoryInfo->directoryName : nullptr);
    CopyName(t.mFileName, info.fileName);
    t.mMode = mode;
    t.mAttribute = FA_NONE;
    t.mFileDescriptor = nullptr;
    StartTask(&t);
}

void PS2Interface::CloseFile(OpenFileDescriptor *fd) {
    Locked l(*this);
    // An open file is found through its descriptor, so the operations on one take no card from the
    // caller and pass {0, 0}.
    StartPublic(mTaskClose, {0, 0});
    mTaskClose.mFileDescriptor = ConvertFileHandleToDescriptor(fd);
    StartTask(&mTaskClose);
}

void PS2Interface::Read(OpenFileDescriptor *fd, void *buffer, int size) {
    Locked l(*this);
    StartPublic(mTaskRead, {0, 0});
    mTaskRead.mFileDescriptor = ConvertFileHandleToDescriptor(fd);
    // The task fills the caller's buffer after this call has returned, so the buffer must have
    // room for size bytes and stay valid until the read is reported done.
    mTaskRead.mBuffer = buffer;
    mTaskRead.mBufferSize = size;
    mTaskRead.mBytesRead = 0;
    StartTask(&mTaskRead);
}

void PS2Interface::Write(OpenFileDescriptor *fd, const void *buffer, int size) {
    Locked l(*this);
    StartPublic(mTaskWrite, {0, 0});
    mTaskWrite.mFileDescriptor = ConvertFileHandleToDescriptor(fd);
    // As with Read, just the pointer is kept: the bytes must stay unchanged until the write is
    // reported done.
    mTaskWrite.mBuffer = buffer;
    mTaskWrite.mBufferSize = size;
    mTaskWrite.mBytesWritten = 0;
    StartTask(&mTaskWrite);
}

void PS2Interface::Seek(OpenFileDescriptor *fd, int offset, SeekFrom from) {
    Locked l(*this);
    StartPublic(mTaskSeek, {0, 0});
    mTaskSeek.mFileDescriptor = ConvertFileHandleToDescriptor(fd);
    mTaskSeek.mOffset = offset;
    mTaskSeek.mSeekFrom = from;
    StartTask(&mTaskSeek);
}

void PS2Interface::Flush(OpenFileDescriptor *fd) {
    Locked l(*this);
    StartPublic(mTaskFlush, {0, 0});
    mTaskFlush.mFileDescriptor = ConvertFileHandleToDescriptor(fd);
    StartTask(&mTaskFlush);
}

void PS2Interface::CreateDirectory(const CardID &card, const char *name) {
    Locked l(*this);
    if (!NameFits(name))
        return Refuse(LMSG_CREATE_DIRECTORY_DONE, STATUS_ACCESS_DENIED);
    StartPublic(mTaskCreateDirectory, card);
    CopyName(mTaskCreateDirectory.mDirectoryName, name);
    StartTask(&mTaskCreateDirectory);
}

void PS2Interface::DeleteDirectory(const CardID &card, const char *name) {
    Locked l(*this);
    if (!NameFits(name))
        return Refuse(LMSG_DELETE_DIRECTORY_DONE, STATUS_ACCESS_DENIED);
    StartPublic(mTaskDelete, card);
    // DeleteFile uses the same record, so the ID, the path and mDeleteDirectory are all set anew
    // on each call.
    mTaskDelete.mID = TID_DELETE_DIRECTORY;
    std::snprintf(mTaskDelete.mPath, sizeof(mTaskDelete.mPath), "/%s", name ? name : "");
    mTaskDelete.mDeleteDirectory = true;
    StartTask(&mTaskDelete);
}

void PS2Interface::DeleteFile(const CardID &card, const char *directory, const char *file) {
    Locked l(*this);
    // A null or empty file name turns the call into the deletion of the whole directory, and the
    // message and task ID follow that choice. Directory SAVE1 with file DATA gives the path
    // "/SAVE1/DATA"; without a file it gives "/SAVE1".
    const bool isFile = file && *file;
    if (!NameFits(directory) || !NameFits(file))
        return Refuse(isFile ? LMSG_DELETE_FILE_DONE : LMSG_DELETE_DIRECTORY_DONE, STATUS_ACCESS_DENIED);
    TaskDelete &t = mTaskDelete;
    StartPublic(t, card);
    t.mID = isFile ? TID_DELETE : TID_DELETE_DIRECTORY;
    if (isFile)
        std::snprintf(t.mPath, sizeof(t.mPath), "/%s/%s", directory ? directory : "", file);
    else
        std::snprintf(t.mPath, sizeof(t.mPath), "/%s", directory ? directory : "");
    t.mDeleteDirectory = !isFile;
    StartTask(&t);
}

void PS2Interface::SetFileAttribute(const CardID &card, const char *directory, const char *file,
                                    FileAttribute attribute) {
    Locked l(*this);
    if (!NameFits(directory) || !NameFits(file))
        return Refuse(LMSG_SET_ATTRIBUTE_DONE, STATUS_ACCESS_DENIED);
    StartPublic(mTaskSetAttribute, card);
    // Both names are copied while the lock is held, so the caller may release its strings as soon
    // as the call returns.
    CopyName(mTaskSetAttribute.mDirectoryName, directory);
    CopyName(mTaskSetAttribute.mFileName, file);
    mTaskSetAttribute.mAttribute = attribute;
    StartTask(&mTaskSetAttribute);
}

void PS2Interface::FindFile(const CardID &card, const char *directory, const char *file) {
    Locked l(*this);
    if (!NameFits(directory) || !NameFits(file))
        return Refuse(LMSG_FIND_FILE_DONE, STATUS_ACCESS_DENIED);
    // StartFind fills this same record for internal use; the difference is that StartPublic turns
    // user notice on.
    TaskFind &t = mTaskFind;
    StartPublic(t, card);
    CopyName(t.mDirectoryName, directory);
    CopyName(t.mFileName, file);
    t.mFileSize = t.mNumFilesFound = 0;
    StartTask(&t);
}

void PS2Interface::Format(const CardID &card) {
    Locked l(*this);
    // There are no names to check and no arguments beyond the card, so the common reset is all the
    // record needs.
    StartPublic(mTaskFormat, card);
    StartTask(&mTaskFormat);
}

} // namespace Ovurmc
