// The basic card tasks: one console call each (two for a new directory, a
// second try for the card check, a loop for the find).
#include <cstdio>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace Ovurmc {

namespace {

// A task may hold no descriptor, since SceOpenFile returns null when all are in use. The call then
// gets -1 as its handle.
int Handle(const Ps2FileDescriptor *fd) {
    return fd ? fd->mSceFileHandle : -1;
}

// The directory's own entries, which the find must not count as files.
bool IsDot(const unsigned char *name) {
    return !std::strcmp(reinterpret_cast<const char *>(name), ".") ||
           !std::strcmp(reinterpret_cast<const char *>(name), "..");
}

} // namespace

// With mNotifyUser off the message stays as it was. GetMessage has cleared it before the step, so
// such a task ends without the game hearing of it.
void PS2Interface::PostDone(LibMessage kind, const Ps2Task &t) {
    if (!t.mNotifyUser)
        return;
    mMsg.mMsg = kind;
    mMsg.mTaskResult = t.mTaskResult;
    mMsg.mCardStatus = t.mCardStatus;
}

void PS2Interface::PostCardDone(LibMessage kind, const Ps2Task &t, const CardID &card, int freeSpace) {
    PostDone(kind, t);
    if (t.mNotifyUser) {
        mMsg.info.cardInfo.cardID = card;
        mMsg.info.cardInfo.freeSpace = freeSpace;
    }
}

// The first half of every one-call task; the call itself follows.
static void StartCall(PS2Interface &i, Ps2Task &t) {
    // Success is assumed here, and EndCall only ever turns it into a failure. Both statuses are
    // reset so that the result of an earlier call can't be taken for this one's.
    t.mTaskResult = RESULT_SUCCESS;
    t.mCardStatus = STATUS_UNKNOWN;
    i.mCardStatus = STATUS_UNKNOWN;
    // The state moves on before the call is made, so the task's next step goes to its result half.
    // GetMessage runs that step only once CheckSyncResult no longer reports the call as busy.
    t.mState = TS_DONE;
}

// The second half: the call's status, failed unless it is OK.
static void EndCall(PS2Interface &i, Ps2Task &t) {
    t.mCardStatus = i.mCardStatus;
    if (t.mCardStatus != STATUS_OK)
        t.mTaskResult = RESULT_FAILED;
}

// A transfer counts only when it moved every byte asked for.
static void CheckTransfer(Ps2Task &t, int moved, int asked) {
    // Only a call that went well is checked, so a more exact error is kept. Asked for 1024 bytes
    // and given 512, the task fails with STATUS_RANGE_ERROR. A request for 0 bytes fails too,
    // because moved is then 0.
    if (t.mCardStatus == STATUS_OK && (moved <= 0 || moved != asked)) {
        t.mTaskResult = RESULT_FAILED;
        t.mCardStatus = STATUS_RANGE_ERROR;
    }
}

// Runs in two steps. The first starts the console call; between the two, SceResultToStatus stores
// the byte count in the descriptor; the second reads it from there and reports.
void PS2Interface::UpdateTaskWrite() {
    TaskWrite &t = mTaskWrite;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        // Must be set before the call starts: SceResultToStatus has only this pointer to tell
        // which file the result belongs to.
        mCurrentFileDescriptor = t.mFileDescriptor;
        if (t.mFileDescriptor)
            t.mFileDescriptor->mBytesWritten = 0;
        sceMcWrite(Handle(t.mFileDescriptor), t.mBuffer, t.mBufferSize);
        return;
    }
    EndCall(*this, t);
    t.mBytesWritten = t.mFileDescriptor ? t.mFileDescriptor->mBytesWritten : 0;
    CheckTransfer(t, t.mBytesWritten, t.mBufferSize);
    PostDone(LMSG_WRITE_DONE, t);
    if (t.mNotifyUser)
        mMsg.info.writeResult.bytesWritten = t.mBytesWritten;
    EndTask(&t);
}

void PS2Interface::UpdateTaskRead() {
    TaskRead &t = mTaskRead;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        mCurrentFileDescriptor = t.mFileDescriptor;
        // Clears the count of an earlier read, so that it can't pass for this one's if no new
        // count arrives.
        if (t.mFileDescriptor)
            t.mFileDescriptor->mBytesRead = 0;
        sceMcRead(Handle(t.mFileDescriptor), t.mBuffer, t.mBufferSize);
        return;
    }
    EndCall(*this, t);
    t.mBytesRead = t.mFileDescriptor ? t.mFileDescriptor->mBytesRead : 0;
    CheckTransfer(t, t.mBytesRead, t.mBufferSize);
    PostDone(LMSG_READ_DONE, t);
    // The count goes out for a failed read too, so a short read still tells how far it got.
    if (t.mNotifyUser)
        mMsg.info.readResult.bytesRead = t.mBytesRead;
    EndTask(&t);
}

void PS2Interface::UpdateTaskSeek() {
    TaskSeek &t = mTaskSeek;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        mCurrentFileDescriptor = t.mFileDescriptor;
        if (t.mFileDescriptor)
            t.mFileDescriptor->mSeekPosition = 0;
        sceMcSeek(Handle(t.mFileDescriptor), t.mOffset, t.mSeekFrom);
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_SEEK_DONE, t);
    // A failed seek also gives position 0, so only the status tells it from a seek to the start of
    // the file.
    if (t.mNotifyUser)
        mMsg.info.seekResult.filePosition = t.mFileDescriptor ? t.mFileDescriptor->mSeekPosition : 0;
    EndTask(&t);
}

void PS2Interface::UpdateTaskFlush() {
    TaskFlush &t = mTaskFlush;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        mCurrentFileDescriptor = t.mFileDescriptor;
        sceMcFlush(Handle(t.mFileDescriptor));
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_FLUSH_DONE, t);
    EndTask(&t);
}

void PS2Interface::UpdateTaskClose() {
    TaskClose &t = mTaskClose;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        mCurrentFileDescriptor = t.mFileDescriptor;
        // With a null descriptor no call is started. mCardStatus then keeps the STATUS_UNKNOWN set
        // by StartCall, and the close is reported as failed.
        SceCloseFile(t.mFileDescriptor);
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_CLOSE_FILE_DONE, t);
    EndTask(&t);
}

void PS2Interface::UpdateTaskOpen() {
    TaskOpen &t = mTaskOpen;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        char path[80];
        std::snprintf(path, sizeof(path), "/%s/%s", t.mDirectoryName, t.mFileName);
        // The create bit is translated to 0x200, the same bit SceResultToStatus tests later to
        // explain a refused open. The read and write bits pass through unchanged, so their values
        // must be the ones the console call takes. Other mode bits are dropped.
        const int mode = ((t.mMode & FOM_CREATE) ? 0x200 : 0) | (t.mMode & (FOM_READ | FOM_WRITE));
        // This has to follow StartCall: with no descriptor free, SceOpenFile sets mCardStatus
        // itself, and a later reset would wipe that error.
        t.mFileDescriptor = SceOpenFile(t.mCardID, path, mode);
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_OPEN_FILE_DONE, t);
    if (t.mNotifyUser) {
        // The handle can be non-null after a failed open, because the descriptor was picked before
        // the result was known. The message's status is what tells whether the file is open.
        mMsg.info.openResult.fileHandle = t.mFileDescriptor;
        mMsg.info.openResult.fileName = t.mFileName;
    }
    EndTask(&t);
}

void PS2Interface::UpdateTaskSetAttribute() {
    TaskSetAttribute &t = mTaskSetAttribute;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        // All fields but the attributes stay zero; sceMcFileInfoAttr tells the call that only the
        // attributes are to be changed.
        sceMcTblGetDir entry{};
        entry.AttrFile = static_cast<uint16_t>(
            t.mAttribute & (FA_READABLE | FA_WRITABLE | FA_EXECUTABLE | FA_COPY_PROTECTED));
        char path[80];
        std::snprintf(path, sizeof(path), "/%s/%s", t.mDirectoryName, t.mFileName);
        sceMcSetFileInfo(t.mCardID.port, t.mCardID.slot, path, reinterpret_cast<const char *>(&entry),
                         sceMcFileInfoAttr);
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_SET_ATTRIBUTE_DONE, t);
    EndTask(&t);
}

void PS2Interface::UpdateTaskDelete() {
    TaskDelete &t = mTaskDelete;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        sceMcDelete(t.mCardID.port, t.mCardID.slot, t.mPath);
        return;
    }
    EndCall(*this, t);
    // Files and directories are deleted by the same call and the same task; only the message
    // differs.
    PostDone(t.mDeleteDirectory ? LMSG_DELETE_DIRECTORY_DONE : LMSG_DELETE_FILE_DONE, t);
    EndTask(&t);
}

void PS2Interface::UpdateTaskFormat() {
    TaskFormat &t = mTaskFormat;
    if (t.mState == TS_START) {
        StartCall(*this, t);
        sceMcFormat(t.mCardID.port, t.mCardID.slot);
        return;
    }
    EndCall(*this, t);
    PostDone(LMSG_FORMAT_DONE, t);
    EndTask(&t);
}

void PS2Interface::UpdateTaskCreateDirectory() {
    TaskCreateDirectory &t = mTaskCreateDirectory;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_SUCCESS;
        t.mCardStatus = mCardStatus = STATUS_UNKNOWN;
        // Advanced before the directory change is started, so that this task goes on with the
        // mkdir when it next runs.
        t.mState = TS_CREATE_DIRECTORY;
        // The new directory's name carries no leading path, so the current directory has to be the
        // root before sceMcMkdir runs.
        StartChangeDirectory(t.mCardID, ROOT_DIRECTORY_NAME);
        break;
    case TS_CREATE_DIRECTORY:
        BeginRequest();
        sceMcMkdir(t.mCardID.port, t.mCardID.slot, t.mDirectoryName);
        t.mState = TS_DONE;
        break;
    default:
        EndCall(*this, t);
        PostDone(LMSG_CREATE_DIRECTORY_DONE, t);
        EndTask(&t);
        break;
    }
}

void PS2Interface::UpdateTaskGetCardInfo() {
    TaskGetCardInfo &t = mTaskGetCardInfo;
    switch (t.mState) {
    case TS_START:
        // The retry count is set only here. A second try goes back to TS_CHECK_CARD and so keeps
        // its count.
        t.mRetry = 0;
        t.mState = TS_CHECK_CARD;
        [[fallthrough]];
    case TS_CHECK_CARD:
        t.mTaskResult = RESULT_SUCCESS;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mCardFound = false;
        t.mType = t.mFreeSpace = t.mFormatted = 0;
        // Slots 1 to 3 exist only behind a multitap. Without one no call is made, and the status
        // set here is still there at the next step.
        if (t.mCardID.slot != 0 && !MultitapConnected(t.mCardID.port)) {
            mCardStatus = STATUS_ACCESS_DENIED;
        } else {
            BeginRequest();
            sceMcGetInfo(t.mCardID.port, t.mCardID.slot, &t.mType, &t.mFreeSpace, &t.mFormatted);
        }
        t.mState = TS_CHECK_CARD_RESULT;
        break;
    case TS_CHECK_CARD_RESULT: {
        t.mCardStatus = mCardStatus;
        // A reference, so the corrections below go straight into the task's status.
        CardStatus &s = t.mCardStatus;
        if (s == STATUS_OK) {
            t.mCardFound = true;
            // The call itself may succeed on a card without a format; the flag it filled in
            // decides.
            if (t.mFormatted == 0)
                s = STATUS_CARD_UNFORMATTED;
        } else {
            // These statuses still mean that something is in the slot, so they are not worth a
            // second try.
            t.mCardFound =
                s == STATUS_CARD_CHANGED || s == STATUS_CARD_UNFORMATTED || s == STATUS_ACCESS_DENIED;
        }
        // A slot behind no multi-tap has no type either: no card, at once.
        if (t.mCardFound && t.mType != sceMcTypePS2) {
            t.mCardFound = false;
            s = STATUS_NO_CARD;
            t.mState = TS_DONE;
        } else if (t.mCardFound) {
            t.mState = TS_DONE;
        } else if (++t.mRetry < 2) {
            t.mState = TS_CHECK_CARD;
        } else {
            t.mState = TS_DONE;
        }
        break;
    }
    default:
        // mTaskResult is still RESULT_SUCCESS even when no card was found, so the receiver has to
        // look at the card status.
        PostCardDone(t.mProxyTaskID == TID_CARD_EXISTS ? LMSG_CARD_EXISTS_DONE : LMSG_CARD_INFO_DONE, t,
                     t.mCardID, t.mFreeSpace);
        EndTask(&t);
        break;
    }
}

void PS2Interface::UpdateTaskFind() {
    TaskFind &t = mTaskFind;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_SUCCESS;
        t.mNumFilesFound = 0;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mFileSize = 0;
        // Waits here for the card query, so that it is normally finished before the directory
        // request starts. The returned status is not used.
        CheckCard(t.mCardID);
        std::snprintf(t.mPath, sizeof(t.mPath), "/%s/%s", t.mDirectoryName, t.mFileName);
        t.mState = TS_FIND_FIRST;
        [[fallthrough]];
    case TS_FIND_FIRST:
    case TS_FIND_NEXT:
        // Cleared before each request, so that an old count can't be read as a new entry.
        mNumFilesFound = 0;
        BeginRequest();
        // Asks for one entry at a time: 0 begins the listing and 1 carries on from the last entry.
        sceMcGetDir(t.mCardID.port, t.mCardID.slot, t.mPath, t.mState == TS_FIND_NEXT ? 1 : 0, 1,
                    mPs2FileTableEntry);
        t.mState = TS_FIND_FILE_RESULT;
        break;
    case TS_FIND_FILE_RESULT:
        t.mCardStatus = mCardStatus;
        if (mNumFilesFound > 0) {
            const sceMcTblGetDir &e = mPs2FileTableEntry[0];
            // Dot entries are passed over, but the listing goes on. For ".", ".." and one file the
            // task makes four requests, the last one finding nothing, and counts 1.
            if (!IsDot(e.EntryName)) {
                t.mFileSize = static_cast<int>(e.FileSizeByte);
                t.mNumFilesFound += mNumFilesFound;
                if (t.mNotifyUser) {
                    mMsg.mMsg = LMSG_FILE_INFO;
                    mMsg.mTaskResult = t.mTaskResult;
                    mMsg.mCardStatus = t.mCardStatus;
                    // Points into the shared table, which the next request overwrites. The name
                    // has to be used or copied before GetMessage is called again.
                    mMsg.info.fileInfo.fileName = reinterpret_cast<const char *>(e.EntryName);
                    mMsg.info.fileInfo.fileSize = t.mFileSize;
                    SetFileTime(mMsg.info.fileInfo.fileTime, e);
                }
            }
            t.mState = TS_FIND_NEXT;
        } else {
            t.mState = TS_DONE;
        }
        break;
    default:
        t.mTaskResult = RESULT_SUCCESS;
        // The last request is the one that found nothing, so the count decides instead: 3 entries
        // give STATUS_OK, 0 give STATUS_ENTRY_NOT_FOUND. Neither case is a failed task.
        t.mCardStatus = t.mNumFilesFound > 0 ? STATUS_OK : STATUS_ENTRY_NOT_FOUND;
        PostDone(LMSG_FIND_FILE_DONE, t);
        EndTask(&t);
        break;
    }
}

} // namespace Ovurmc
