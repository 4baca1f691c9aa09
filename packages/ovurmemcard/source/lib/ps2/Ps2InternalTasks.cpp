// The tasks the required flows run as sub-steps: finding the card to use,
// the space check, the file writer, the change of directory and the check
// of a save directory.
#include <cstdio>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace Ovurmc {

namespace {

constexpr uint32_t kTextCheckingCard = 6;
constexpr uint32_t kTextNoCard = 10;
constexpr uint32_t kTextNoSpace = 11;

// A listing from sceMcGetDir can hold "." and ".." besides the real files. The space check leaves
// them out so that they add no blocks of their own.
bool IsDot(const unsigned char *name) {
    return !std::strcmp(reinterpret_cast<const char *>(name), ".") ||
           !std::strcmp(reinterpret_cast<const char *>(name), "..");
}

// A null name becomes an empty string. snprintf cuts a name too long for the field and still
// terminates it, so the result can go straight to strcmp and the card calls.
void CopyName(char (&field)[kNameField], const char *name) {
    std::snprintf(field, sizeof(field), "%s", name ? name : "");
}

// Maps a card to its place in the eight-entry slot tables: port 1, slot 2 gives 1 * 4 + 2 = 6. The
// mask keeps the index within 0 to 7. The start-up task turns a place back into a card with / 4
// and % 4, so both sides must change together.
int Position(const CardID &c) {
    return (c.port * 4 + c.slot) & 7;
}

} // namespace

// ---- Starting the sub-tasks ----

void PS2Interface::StartCardInfo(const CardID &card, TaskID proxy, bool notify) {
    // The answer is left in this one shared record, and the start-up task reads it on a later
    // turn. Another query must not be started before that answer has been used.
    TaskGetCardInfo &t = mTaskGetCardInfo;
    t.Init(notify);
    t.mCardID = card;
    // A proxy of TID_CARD_EXISTS runs under that ID and any other proxy as TID_GET_CARD_INFO;
    // mProxyTaskID keeps the ID the caller gave.
    t.mID = proxy == TID_CARD_EXISTS ? TID_CARD_EXISTS : TID_GET_CARD_INFO;
    t.mProxyTaskID = proxy;
    // Clears the last query's figures so that one card's free space cannot be taken for another's.
    t.mType = t.mFreeSpace = t.mFormatted = t.mRetry = 0;
    t.mCardFound = false;
    StartTask(&t);
}

void PS2Interface::StartChangeDirectory(const CardID &card, const char *name) {
    // The file writer and the directory check both go through this record and read mCardStatus
    // from it afterwards. The name is copied, so the caller's string need not outlive the call.
    TaskChangeDirectory &t = mTaskChangeDirectory;
    t.Init(false);
    t.mCardID = card;
    CopyName(t.mDirectoryName, name);
    StartTask(&t);
}

void PS2Interface::StartCheckDirectory(const CardID &card, const char *name) {
    TaskCheckDirectory &t = mTaskCheckDirectory;
    t.Init(false);
    t.mCardID = card;
    CopyName(t.mDirectoryName, name);
    StartTask(&t);
}

void PS2Interface::StartSaveFile(const CardID &card, const char *dir, const char *file, const void *data,
                                 int size) {
    TaskSaveFile &t = mTaskSaveFile;
    t.Init(false);
    t.mCardID = card;
    CopyName(t.mDirectoryName, dir);
    CopyName(t.mFileName, file);
    // Keeps the pointer, not the bytes. The write comes several turns later, so the data must stay
    // valid and unchanged until the task has ended.
    t.mData = data;
    t.mDataSize = size;
    t.mFileDescriptor = nullptr;
    // The end of the task compares this count with mDataSize, so an exit before the write must
    // find 0 here and not the last file's count.
    t.mBytesWritten = 0;
    StartTask(&t);
}

void PS2Interface::StartFind(const CardID &card, const char *dir, const char *file) {
    TaskFind &t = mTaskFind;
    t.Init(false);
    t.mCardID = card;
    CopyName(t.mDirectoryName, dir);
    CopyName(t.mFileName, file);
    t.mFileSize = t.mNumFilesFound = 0;
    StartTask(&t);
}

void PS2Interface::StartCheckSpace(const CardID &card, const FileInfo &info, uint32_t required,
                                   uint32_t freeSpace, bool notify) {
    TaskCheckSpace &t = mTaskCheckSpace;
    // UpdateTaskCheckSpace adds to mExistingFileBlockSize and steps mCurEntry without first
    // setting them, so it depends on the record being reset here, ahead of the arguments.
    t.Init(notify);
    t.Clear();
    t.mCardID = card;
    t.mFileInfo = info;
    t.mTotalBlocksRequired = required;
    t.mFreeCardSpace = freeSpace;
    StartTask(&t);
}

// ---- The common start-up task ----

void PS2Interface::UpdateTaskStartGameCommon() {
    // Runs one step per turn. For each card it queries the state, checks the space if the card is
    // readable and notes the outcome by slot; when the slots are done it picks a card or asks the
    // user. mState names the stage and mSubstate the step within it, so a change of stage has to
    // put mSubstate back to TS_START.
    TaskStartGameCommon &t = mTaskStartGameCommon;
    const StartGameInfo &info = mTaskTrcStartGame.mInfo;
    if (TimerGate())
        return;
    switch (t.mState) {
    case TS_START:
        GetNextCardId(t.mCardID, true);
        // Remembered so that the "no card" question can name the card the search began with, after
        // mCardID has moved on.
        t.mFirstCardId = t.mCardID;
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mState = TS_CHECK_CARD;
        t.mSubstate = TS_START;
        [[fallthrough]];
    case TS_CHECK_CARD:
        if (t.mSubstate == TS_START) {
            // The text goes out one turn before the query starts, and the timer is set between the
            // two, so the notice is posted before the card is touched.
            PostTrc(kTextCheckingCard, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
            mMsgTimer.Set(1000);
            t.mSubstate = TS_CHECK_CARD;
        } else if (t.mSubstate == TS_CHECK_CARD) {
            t.mSubstate = TS_CHECK_CARD_RESULT;
            StartCardInfo(t.mCardID, TID_CARD_EXISTS, false);
        } else {
            // Third turn for this card: the query started on the turn before has left its answer
            // in mTaskGetCardInfo.
            t.mCardStatus = mTaskGetCardInfo.mCardStatus;
            t.mSubstate = TS_START;
            if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_CARD_CHANGED) {
                t.mState = TS_CHECK_SPACE;
            } else if (t.mCardStatus == STATUS_CARD_UNFORMATTED) {
                // An unformatted card skips the space check, as it has no directories to search;
                // the final choice still counts it as usable.
                t.mState = TS_CHECK_RESULT;
            } else {
                // Every other status is folded into STATUS_NO_CARD, which leaves the choice below
                // with four outcomes to tell apart: usable, unformatted, full and absent.
                t.mCardStatus = STATUS_NO_CARD;
                t.mActualSpaceNeeded = t.mNewFileSpaceNeeded;
                t.mState = TS_CHECK_RESULT;
            }
        }
        break;
    case TS_CHECK_SPACE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_SPACE;
            // The free space comes from the query just made for this same card, so the check has
            // to start before the next card's query overwrites it. Notice is on, so the check can
            // ask whose directory it has found.
            StartCheckSpace(t.mCardID, info.fileInfo, info.totalBlocksNeeded,
                            static_cast<uint32_t>(mTaskGetCardInfo.mFreeSpace), true);
        } else {
            t.mState = TS_CHECK_RESULT;
            t.mSubstate = TS_START;
            t.mCardStatus = mTaskCheckSpace.mCardStatus;
            if (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_INSUFFICIENT_SPACE)
                t.mActualSpaceNeeded = t.mNewFileSpaceNeeded;
        }
        break;
    case TS_CHECK_RESULT:
        // Kept per slot because mCardStatus and the sub-task records are reused for the next card.
        t.mSlotStatus[Position(t.mCardID)] = t.mCardStatus;
        t.mEntryFound[Position(t.mCardID)] = mTaskCheckSpace.mEntryFound;
        t.mState = TS_CHECK_NEXT_CARD;
        [[fallthrough]];
    case TS_CHECK_NEXT_CARD:
        // Without checkAllSlots the search ends after the first card, and the other slots keep the
        // status they had.
        if (info.checkAllSlots && GetNextCardId(t.mCardID, false))
            t.mState = TS_CHECK_CARD;
        else
            t.mState = TS_DISPLAY_RESULT;
        t.mSubstate = TS_START;
        break;
    case TS_DISPLAY_RESULT:
        if (t.mSubstate == TS_START) {
            // Finds the lowest usable place and the lowest full one; a usable card wins even when
            // a full one comes first. With place 0 full and place 4 formatted with room, usable is
            // 4 and the card becomes port 1, slot 0.
            int usable = -1, full = -1;
            for (int pos = 0; pos < 8; ++pos) {
                const CardStatus s = t.mSlotStatus[pos];
                if (usable < 0 && (s == STATUS_OK || s == STATUS_CARD_UNFORMATTED))
                    usable = pos;
                if (full < 0 && s == STATUS_INSUFFICIENT_SPACE)
                    full = pos;
            }
            const int chosen = usable >= 0 ? usable : full;
            if (chosen >= 0)
                t.mCardID = {static_cast<uint16_t>(chosen / 4), static_cast<uint16_t>(chosen % 4)};
            if (usable >= 0) {
                // An unformatted card is reported as STATUS_OK too, so a caller that needs the
                // difference has to look in mSlotStatus.
                t.mCardStatus = STATUS_OK;
                t.mTaskResult = RESULT_SUCCESS;
                t.mState = TS_DONE;
                t.mSubstate = TS_START;
            } else if (full >= 0) {
                t.mCardStatus = STATUS_INSUFFICIENT_SPACE;
                // The question itself is posted on the next turn, by the branch that both ask-user
                // substates share.
                t.mSubstate = TS_INSUFFICIENT_SPACE_ASK_USER;
            } else {
                t.mCardID = t.mFirstCardId;
                t.mCardStatus = STATUS_NO_CARD;
                t.mSubstate = TS_NO_CARD_ASK_USER;
            }
        } else if (t.mSubstate == TS_INSUFFICIENT_SPACE_ASK_USER || t.mSubstate == TS_NO_CARD_ASK_USER) {
            const uint32_t text = t.mSubstate == TS_NO_CARD_ASK_USER ? kTextNoCard : kTextNoSpace;
            PostTrc(text, OPTIONS_4_3, "sd", PortStr(t.mCardID, true), t.mActualSpaceNeeded);
            // Drops any earlier reply, so that an old UMSG_OPTION1 or UMSG_OPTION2 is not taken as
            // the answer to this question.
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_WAIT_FOR_USER_REPLY;
        } else if (mUserMsg == UMSG_OPTION1) {
            // A retry forgets what was found in every slot; otherwise a card that has since been
            // swapped would still be judged by its old status.
            for (int pos = 0; pos < 8; ++pos) {
                t.mSlotStatus[pos] = STATUS_UNKNOWN;
                t.mEntryFound[pos] = false;
            }
            t.mState = TS_START;
            t.mSubstate = TS_START;
        } else if (mUserMsg == UMSG_OPTION2) {
            t.mTaskResult = RESULT_CANCELLED;
            t.mState = TS_DONE;
            t.mSubstate = TS_START;
        }
        break;
    default: {
        // A cancelled search ends at once. Without this test, a missing card would send the task
        // back to TS_START just after the user had declined.
        if (t.mTaskResult == RESULT_CANCELLED) {
            EndTask(&t);
            break;
        }
        // The chosen card may have been pulled out since its slot was checked. In that case the
        // whole search starts again instead of reporting success for an empty slot.
        const CardStatus c = CheckCard(t.mCardID);
        if (c == STATUS_NO_CARD || c == STATUS_CARD_REMOVED) {
            t.mState = TS_START;
            t.mSubstate = TS_START;
        } else {
            EndTask(&t);
        }
        break;
    }
    }
}

// ---- The space check ----

void PS2Interface::UpdateTaskCheckSpace() {
    // Counts the blocks that matching saves already take up, then weighs them and the free space
    // against the blocks required. It first counts the matching directories, then reads their
    // names into a table, then enters each one and adds up its files.
    TaskCheckSpace &t = mTaskCheckSpace;
    const char *dirName = t.mFileInfo.directoryInfo ? t.mFileInfo.directoryInfo->directoryName : nullptr;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mState = TS_FIND_DIRECTORY;
        t.mSubstate = TS_START;
        BeginRequest();
        sceMcChdir(t.mCardID.port, t.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
        break;
    case TS_FIND_DIRECTORY:
        if (t.mSubstate == TS_START) {
            // Zeroed before the request so that a listing which finds nothing reads as 0 and not
            // as the previous count.
            mNumFilesFound = 0;
            BeginRequest();
            // The first listing passes no table and serves to get the count; the second one fills
            // a table allocated for that many entries.
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, dirName ? dirName : "", 0, -1, nullptr);
            t.mSubstate = TS_CREATE_DIRECTORY_TABLE;
            break;
        }
        {
            const int n = mNumFilesFound;
            if (n <= 0) {
                t.mState = TS_DONE;
                break;
            }
            // The save is there even when its table cannot be had; its
            // blocks then go uncounted, which only errs on the safe side.
            t.mEntryFound = true;
            t.mEntries = static_cast<sceMcTblGetDir *>(AllocTable("CheckSpaceTable", n));
            if (!t.mEntries) {
                t.mState = TS_DONE;
                break;
            }
            t.mNumEntries = n;
            BeginRequest();
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, dirName ? dirName : "", 0, n, t.mEntries);
            t.mState = TS_FIND_FILE;
            t.mSubstate = TS_START;
        }
        break;
    case TS_FIND_FILE:
        switch (t.mSubstate) {
        case TS_START:
            mNumFilesFound = 0;
            BeginRequest();
            sceMcChdir(t.mCardID.port, t.mCardID.slot,
                       reinterpret_cast<const char *>(t.mEntries[t.mCurEntry].EntryName), nullptr);
            t.mSubstate = TS_FIND_FILE;
            break;
        case TS_FIND_FILE:
            BeginRequest();
            // Reads at most seven entries into mPs2FileTableEntry, the same limit the summing loop
            // below keeps to.
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, FILENAME_ALL_FILES, 0, 7, mPs2FileTableEntry);
            t.mSubstate = TS_FIND_FILE_RESULT;
            break;
        case TS_FIND_FILE_RESULT:
            if (mCardStatus == STATUS_OK || mCardStatus == STATUS_CARD_CHANGED) {
                if (mNumFilesFound > 0) {
                    if (t.mNotifyUser) {
                        mMsg.mMsg = LMSG_IS_IT_YOUR_DIRECTORY;
                        // The name points into mEntries and is not a copy, so it is good only
                        // until the table is freed at the end of the task.
                        mMsg.info.directoryInfo.name =
                            reinterpret_cast<const char *>(t.mEntries[t.mCurEntry].EntryName);
                        t.mSubstate = TS_WAIT_FOR_RESULT;
                    } else {
                        t.mSubstate = TS_UPDATE_SPACE_USED;
                    }
                } else {
                    t.mSubstate = TS_FIND_NEXT;
                }
            } else {
                t.mTaskResult = RESULT_FAILED;
                t.mCardStatus = mCardStatus;
                t.mState = TS_DONE;
            }
            break;
        case TS_WAIT_FOR_RESULT:
            // With neither answer the substate stays as it is, and the task waits here turn after
            // turn. A "no" leaves this directory's blocks out of the total.
            if (mUserMsg == UMSG_YES)
                t.mSubstate = TS_UPDATE_SPACE_USED;
            else if (mUserMsg == UMSG_NO)
                t.mSubstate = TS_FIND_NEXT;
            break;
        case TS_UPDATE_SPACE_USED: {
            const int k = mNumFilesFound;
            // Adds the directory's own cost: a fixed part plus one block for each two entries
            // after the first. With k = 5 that is (5 - 1) / 2 = 2 on top of the constant.
            t.mExistingFileBlockSize += NUM_CLUSTERS_PER_DIRECTORY_TABLE + (k - 1) / 2;
            for (int i = 0; i < k && i < 7; ++i) {
                const sceMcTblGetDir &e = mPs2FileTableEntry[i];
                if (IsDot(e.EntryName))
                    continue;
                // Whole clusters plus one: a file of two and a half clusters counts as 3, and an
                // empty file as 1.
                t.mExistingFileBlockSize += 1 + e.FileSizeByte / PS2_CLUSTER_SIZE;
                if (t.mFileInfo.fileName &&
                    !std::strcmp(reinterpret_cast<const char *>(e.EntryName), t.mFileInfo.fileName))
                    t.mFileExists = true;
            }
            t.mSubstate = TS_FIND_NEXT;
            break;
        }
        default:
            if (++t.mCurEntry < t.mNumEntries) {
                t.mSubstate = TS_START;
                BeginRequest();
                // The next name is relative to the root, so the task has to leave the current
                // directory before it can enter another.
                sceMcChdir(t.mCardID.port, t.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
            } else {
                if (t.mNotifyUser)
                    mMsg.mMsg = LMSG_CHECK_ALL_SAVE_TYPES_EXISTS;
                t.mState = TS_DONE;
            }
            break;
        }
        break;
    default: {
        const CardStatus c = CheckCard(t.mCardID);
        if (c == STATUS_NO_CARD) {
            t.mTaskResult = RESULT_FAILED;
            t.mCardStatus = STATUS_NO_CARD;
        } else {
            t.mTaskResult = RESULT_SUCCESS;
            if (mUserMsg == UMSG_YES) {
                // The user owns the directories, so their blocks can be reused: 60 existing and 50
                // free cover 100 required.
                t.mCardStatus = t.mExistingFileBlockSize + t.mFreeCardSpace < t.mTotalBlocksRequired
                                    ? STATUS_INSUFFICIENT_SPACE
                                    : STATUS_OK;
            } else if (mUserMsg == UMSG_NO) {
                // The directories are not the user's, so the free space alone has to hold the
                // save.
                t.mCardStatus =
                    t.mFreeCardSpace < t.mTotalBlocksRequired ? STATUS_INSUFFICIENT_SPACE : STATUS_OK;
            } else {
                // No yes or no stands, so just the shortfall is tested: 100 required with 60
                // existing needs 40 more, which 30 free blocks cannot give. Comparing first keeps
                // the subtraction from going below zero.
                if (t.mTotalBlocksRequired > t.mExistingFileBlockSize)
                    t.mExtraBlocksNeeded = t.mTotalBlocksRequired - t.mExistingFileBlockSize;
                if (t.mFreeCardSpace < t.mExtraBlocksNeeded) {
                    t.mCardStatus = STATUS_INSUFFICIENT_SPACE;
                    t.mSpaceNeeded = t.mTotalBlocksRequired;
                } else {
                    t.mCardStatus = STATUS_OK;
                }
            }
        }
        // Every path reaches this state with or without a table, and the entry count is cleared
        // along with it.
        FreeTable(t.mEntries);
        t.mNumEntries = 0;
        EndTask(&t);
        break;
    }
    }
}

// ---- The file writer ----

void PS2Interface::UpdateTaskSaveFile() {
    // Changes to the directory, opens the file, writes, flushes and closes, one card request per
    // turn. Each state reads the status that the request before it left behind.
    TaskSaveFile &t = mTaskSaveFile;
    switch (t.mState) {
    case TS_START:
        // With nothing to write the card is not touched. A size of 0 then ends as success, since 0
        // bytes match it, while null data with a size above 0 ends as failure.
        if (!t.mData || t.mDataSize == 0) {
            t.mState = TS_DONE;
            break;
        }
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mFileDescriptor = nullptr;
        t.mState = TS_CHANGE_DIRECTORY;
        [[fallthrough]];
    case TS_CHANGE_DIRECTORY:
        t.mState = TS_CHANGE_DIRECTORY_RESULT;
        StartChangeDirectory(t.mCardID, t.mDirectoryName);
        break;
    case TS_CHANGE_DIRECTORY_RESULT:
        t.mCardStatus = mTaskChangeDirectory.mCardStatus;
        if (t.mCardStatus != STATUS_OK) {
            t.mState = TS_DONE;
            break;
        }
        t.mState = TS_OPEN_FILE;
        [[fallthrough]];
    case TS_OPEN_FILE:
        BeginRequest();
        t.mFileDescriptor = SceOpenFile(t.mCardID, t.mFileName, 0x203);
        t.mState = TS_OPEN_FILE_RESULT;
        break;
    case TS_OPEN_FILE_RESULT:
        t.mCardStatus = mCardStatus;
        if (t.mCardStatus != STATUS_OK) {
            t.mState = TS_DONE;
            break;
        }
        if (t.mData && t.mDataSize) {
            mCurrentFileDescriptor = t.mFileDescriptor;
            // Reset before the write because TS_WRITE and TS_CLOSE_FILE read the count from the
            // descriptor.
            t.mFileDescriptor->mBytesWritten = 0;
            BeginRequest();
            sceMcWrite(t.mFileDescriptor->mSceFileHandle, t.mData, t.mDataSize);
            t.mState = TS_WRITE;
        } else {
            t.mState = TS_CLOSE_FILE;
        }
        break;
    case TS_WRITE:
        // The flush waits for the write: the console takes one call at a time.
        t.mState = TS_CLOSE_FILE;
        // A failed or short write is not flushed, so its own status is still in mCardStatus when
        // TS_CLOSE_FILE picks it up.
        if (mCardStatus == STATUS_OK && t.mFileDescriptor->mBytesWritten == t.mDataSize) {
            BeginRequest();
            sceMcFlush(t.mFileDescriptor->mSceFileHandle);
        }
        break;
    case TS_CLOSE_FILE:
        // The status and the byte count are taken before the close, since the descriptor is given
        // up there.
        t.mCardStatus = mCardStatus;
        t.mBytesWritten = t.mFileDescriptor ? t.mFileDescriptor->mBytesWritten : 0;
        SceCloseFile(t.mFileDescriptor);
        t.mState = TS_DONE;
        break;
    default:
        if (t.mBytesWritten == t.mDataSize) {
            t.mTaskResult = RESULT_SUCCESS;
        } else {
            t.mTaskResult = RESULT_FAILED;
            // A short write can come with a good card status. If 1024 of 4096 bytes were written
            // under STATUS_OK, the task reports RESULT_FAILED with STATUS_RANGE_ERROR, so the
            // status alone also shows the failure.
            if (t.mCardStatus == STATUS_OK)
                t.mCardStatus = STATUS_RANGE_ERROR;
        }
        if (t.mNotifyUser) {
            mMsg.mTaskResult = t.mTaskResult;
            mMsg.mCardStatus = t.mCardStatus;
        }
        EndTask(&t);
        break;
    }
}

// ---- Change of directory and the directory check ----

void PS2Interface::UpdateTaskChangeDirectory() {
    // Goes to the root first, so the name is resolved from there whatever directory an earlier
    // task had left current.
    TaskChangeDirectory &t = mTaskChangeDirectory;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        BeginRequest();
        sceMcChdir(t.mCardID.port, t.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
        t.mState = TS_CHANGE_DIRECTORY;
        break;
    case TS_CHANGE_DIRECTORY:
        t.mState = TS_DONE;
        // An empty name or the root itself needs no second request; the task falls through and
        // ends with the status of the change to the root.
        if (t.mDirectoryName[0] && std::strcmp(t.mDirectoryName, ROOT_DIRECTORY_NAME) != 0) {
            BeginRequest();
            sceMcChdir(t.mCardID.port, t.mCardID.slot, t.mDirectoryName, nullptr);
            break;
        }
        [[fallthrough]];
    default:
        t.mCardStatus = mCardStatus;
        // STATUS_OK alone counts as success here, so STATUS_CARD_CHANGED makes the calling task
        // fail as well.
        t.mTaskResult = t.mCardStatus == STATUS_OK ? RESULT_SUCCESS : RESULT_FAILED;
        EndTask(&t);
        break;
    }
}

void PS2Interface::UpdateTaskCheckDirectory() {
    // Accepts a save directory if it can be entered and holds both the icon file and a file with
    // the directory's own name. A missing file gives STATUS_FILE_CORRUPTED.
    TaskCheckDirectory &t = mTaskCheckDirectory;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        // The root is not a save directory, so it passes without a search for the two files.
        if (!std::strcmp(t.mDirectoryName, ROOT_DIRECTORY_NAME)) {
            t.mCardStatus = STATUS_OK;
            t.mTaskResult = RESULT_SUCCESS;
            t.mState = TS_DONE;
            break;
        }
        t.mState = TS_CHANGE_DIRECTORY_RESULT;
        StartChangeDirectory(t.mCardID, t.mDirectoryName);
        break;
    case TS_CHANGE_DIRECTORY_RESULT:
        t.mCardStatus = mTaskChangeDirectory.mCardStatus;
        t.mState = t.mCardStatus == STATUS_OK ? TS_SEARCH : TS_DONE;
        t.mSubstate = TS_START;
        break;
    case TS_SEARCH:
        if (t.mSubstate == TS_START) {
            mNumFilesFound = 0;
            BeginRequest();
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, gPs2IconSysFileName, 0, 1, mPs2FileTableEntry);
            t.mSubstate = TS_FIND_ICONSYS_RESULT;
        } else if (mCardStatus != STATUS_OK && mCardStatus != STATUS_CARD_CHANGED) {
            t.mCardStatus = mCardStatus;
            t.mState = TS_DONE;
        } else if (t.mSubstate == TS_FIND_ICONSYS_RESULT) {
            if (mNumFilesFound > 0) {
                mNumFilesFound = 0;
                BeginRequest();
                // The second file bears the directory's name: for a directory SAVE1 the search is
                // for SAVE1 inside it.
                sceMcGetDir(t.mCardID.port, t.mCardID.slot, t.mDirectoryName, 0, 1, mPs2FileTableEntry);
                t.mSubstate = TS_FIND_DUMMYFILE_RESULT;
            } else {
                t.mCardStatus = STATUS_FILE_CORRUPTED;
                t.mState = TS_DONE;
            }
        } else {
            t.mCardStatus = mNumFilesFound > 0 ? STATUS_OK : STATUS_FILE_CORRUPTED;
            t.mState = TS_DONE;
        }
        break;
    default:
        t.mTaskResult = t.mCardStatus == STATUS_OK ? RESULT_SUCCESS : RESULT_FAILED;
        EndTask(&t);
        break;
    }
}

} // namespace Ovurmc
