// The required flows load file, delete file and listing.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace Ovurmc {

namespace {

// Text numbers for PostTrc and PostQuestion. Zero must stay unused, because the load flow takes a
// text of 0 to mean that there is nothing to show.
enum : uint32_t {
    kNoCard = 7,
    kUnformatted = 8,
    kNotFound = 14,
    kLoading = 15,
    kCorrupted = 16,
    kLoadFailed = 17,
    kLoaded = 18,
    kDeleteAsk = 31,
    kDeleting = 32,
    kDeleteFailed = 33,
    kDeleted = 34,
    kCardChanged = 39,
};

// Where icon.sys keeps the names of its three icon files.
constexpr size_t kIconNameView = 260, kIconNameCopy = 324, kIconNameDel = 388, kIconName = 64;

// Gives an empty string when the directory info or its name is null, so the string calls and path
// formatting below get a usable pointer.
const char *DirectoryName(const FileInfo &f) {
    return f.directoryInfo && f.directoryInfo->directoryName ? f.directoryInfo->directoryName : "";
}

// Entering a state resets the substate, so the new state begins with its TS_START branch. Steps
// inside one state set mSubstate directly instead.
void Goto(Ps2Task &t, TaskState state) {
    t.mState = state;
    t.mSubstate = TS_START;
}

bool IsDot(const unsigned char *name) {
    return !std::strcmp(reinterpret_cast<const char *>(name), ".") ||
           !std::strcmp(reinterpret_cast<const char *>(name), "..");
}

const char *EntryName(const sceMcTblGetDir &e) {
    return reinterpret_cast<const char *>(e.EntryName);
}

} // namespace

// An icon name from the loaded icon.sys: empty when absent; null when it
// is no console name (unterminated or too long), which no file can match.
static const char *IconName(const TaskTrcLoadFile &t, size_t offset) {
    // One static buffer serves all three icon names, so a returned name holds only until the next
    // call.
    static char name[kIconName + 1];
    std::memcpy(name, t.mIconSys + offset, kIconName);
    // The extra byte ends a field that fills all 64 bytes, so strlen stops inside the buffer and
    // the length test can reject the name.
    name[kIconName] = 0;
    return std::strlen(name) <= static_cast<size_t>(kMaxNameLength) ? name : nullptr;
}

// ---- Load file ----

void PS2Interface::UpdateTaskTrcLoadFile() {
    // Advances the load by one step per update: check the card, check the save directory and its
    // icons, open the file, let the game read it, close it, ask the game to check the data, then
    // report. Each step that starts a request or sub-task first names the step that will read its
    // outcome.
    TaskTrcLoadFile &t = mTaskTrcLoadFile;
    const char *dirName = DirectoryName(t.mFileInfo);
    const char *fileName = t.mFileInfo.fileName ? t.mFileInfo.fileName : "";
    // Failures are only recorded here; TS_DONE later chooses the text from the status and
    // mIsLoading. The caller must leave its step afterwards, since the state has already changed.
    auto fail = [&](CardStatus s) {
        t.mTaskResult = RESULT_FAILED;
        t.mCardStatus = s;
        Goto(t, TS_DONE);
    };
    // The find of one icon named in icon.sys: false when the flow failed.
    auto findIcon = [&](size_t offset, TaskState result, TaskState skip, bool optional) {
        const char *name = IconName(t, offset);
        // An absent optional icon starts no search: the substate moves to the next check, which
        // runs on the next update. The view icon is passed as not optional, so its empty name is
        // searched for.
        if (optional && name && !*name) {
            t.mSubstate = skip;
            return;
        }
        if (!name) {
            fail(STATUS_FILE_CORRUPTED);
            return;
        }
        // Set before the search starts, so this task is already at its result step when it
        // resumes.
        t.mSubstate = result;
        StartFind(t.mCardID, dirName, name);
    };
    // Only reading the card check and the closing state wait on the timer. The steps between them
    // run on while the loading notice is still serving its least time, so the notice does not slow
    // the load.
    const bool gated =
        (t.mState == TS_CHECK_CARD && t.mSubstate == TS_CHECK_CARD_RESULT) || t.mState == TS_DONE;
    if (gated && TimerGate())
        return;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mIsLoading = false;
        Goto(t, TS_CHECK_CARD);
        // Falling through lets the card check begin in the same update as the start.
        [[fallthrough]];
    case TS_CHECK_CARD:
        // While this returns true the check is still in progress; mTaskGetCardInfo is read only
        // once it returns false.
        if (CheckingCardNotice(t))
            break;
        t.mCardStatus = mTaskGetCardInfo.mCardStatus;
        // A changed card is still good for loading. Apart from an unformatted card, which keeps
        // its own status, every other outcome is reported as no card; STATUS_ACCESS_DENIED, for
        // example, becomes STATUS_NO_CARD.
        if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_CARD_CHANGED)
            Goto(t, TS_FIND_FILE);
        else if (t.mCardStatus == STATUS_CARD_UNFORMATTED)
            fail(t.mCardStatus);
        else
            fail(STATUS_NO_CARD);
        break;
    // Order matters here: the directory must exist before icon.sys is sought, and icon.sys must be
    // read before the icon names in it can be checked. The game's own file is looked up last.
    case TS_FIND_FILE:
        switch (t.mSubstate) {
        case TS_START:
            t.mSubstate = TS_CHECK_DIRECTORY_RESULT;
            StartCheckDirectory(t.mCardID, dirName);
            break;
        case TS_CHECK_DIRECTORY_RESULT:
            t.mCardStatus = mTaskCheckDirectory.mCardStatus;
            // Both kinds of missing directory become STATUS_FILE_NOT_FOUND, which TS_DONE turns
            // into the "not found" text as long as mIsLoading is still false.
            if (t.mCardStatus == STATUS_OK)
                t.mSubstate = TS_CHANGE_DIRECTORY;
            else if (t.mCardStatus == STATUS_ENTRY_NOT_FOUND || t.mCardStatus == STATUS_DIRECTORY_NOT_FOUND)
                fail(STATUS_FILE_NOT_FOUND);
            else
                fail(t.mCardStatus);
            break;
        case TS_CHANGE_DIRECTORY:
            // From here a failure counts as a failed load, and TS_DONE chooses between kCorrupted
            // and kLoadFailed only.
            t.mIsLoading = true;
            PostTrc(kLoading, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
            // With the default delay of 3 this sets 3 * 1000 = 3000 ticks. The timer still holds
            // at 3000 elapsed and lets go at 3001.
            mMsgTimer.SetDefault();
            t.mSubstate = TS_CHANGE_DIRECTORY_RESULT;
            StartChangeDirectory(t.mCardID, dirName);
            break;
        case TS_CHANGE_DIRECTORY_RESULT:
            t.mCardStatus = mTaskChangeDirectory.mCardStatus;
            if (t.mCardStatus != STATUS_OK && t.mCardStatus != STATUS_CARD_CHANGED) {
                fail(t.mCardStatus);
                break;
            }
            t.mSubstate = TS_CHECK_ICON_SYS_RESULT;
            StartFind(t.mCardID, dirName, gPs2IconSysFileName);
            break;
        case TS_CHECK_ICON_SYS_RESULT: {
            // The directory exists by now, so a missing icon.sys means a damaged save and not an
            // absent one.
            if (mTaskFind.mNumFilesFound <= 0) {
                fail(STATUS_FILE_CORRUPTED);
                break;
            }
            t.mIconSysSize = static_cast<unsigned>(mTaskFind.mFileSize);
            char path[80];
            std::snprintf(path, sizeof(path), "/%s/%s", dirName, gPs2IconSysFileName);
            BeginRequest();
            t.mFileDescriptor = SceOpenFile(t.mCardID, path, 1);
            t.mSubstate = TS_OPEN_FILE_RESULT;
            break;
        }
        case TS_OPEN_FILE_RESULT:
            // This is the interface's own mCardStatus, the outcome of the last request, and not
            // the flow's t.mCardStatus. A failed open of icon.sys counts as corruption.
            if (mCardStatus != STATUS_OK) {
                fail(STATUS_FILE_CORRUPTED);
                break;
            }
            // Clearing first means that a short read leaves zeros, so icon names beyond the bytes
            // read come out empty instead of keeping text from an earlier load.
            std::memset(t.mIconSys, 0, sizeof(t.mIconSys));
            mTaskRead.Init(false);
            mTaskRead.mFileDescriptor = t.mFileDescriptor;
            mTaskRead.mBuffer = t.mIconSys;
            mTaskRead.mBufferSize = static_cast<int>(sizeof(t.mIconSys));
            mTaskRead.mBytesRead = 0;
            // The read runs as a sub-task, and this flow continues with the close when it ends.
            t.mSubstate = TS_CLOSE_FILE;
            StartTask(&mTaskRead);
            break;
        case TS_CLOSE_FILE:
            BeginRequest();
            SceCloseFile(t.mFileDescriptor);
            t.mSubstate = TS_CHECK_STATIC_ICON;
            break;
        case TS_CHECK_STATIC_ICON:
            findIcon(kIconNameView, TS_CHECK_STATIC_ICON_RESULT, TS_CHECK_COPY_ICON, false);
            break;
        case TS_CHECK_COPY_ICON:
            findIcon(kIconNameCopy, TS_CHECK_COPY_ICON_RESULT, TS_CHECK_DELETE_ICON, true);
            break;
        case TS_CHECK_DELETE_ICON:
            findIcon(kIconNameDel, TS_CHECK_DELETE_ICON_RESULT, TS_FIND_FILE, true);
            break;
        // One branch serves all three icon results. The current substate tells which icon was
        // sought and so what follows: view leads to copy, copy to delete, and delete to the data
        // file.
        case TS_CHECK_STATIC_ICON_RESULT:
        case TS_CHECK_COPY_ICON_RESULT:
        case TS_CHECK_DELETE_ICON_RESULT:
            if (mTaskFind.mNumFilesFound <= 0)
                fail(STATUS_FILE_CORRUPTED);
            else
                t.mSubstate = t.mSubstate == TS_CHECK_STATIC_ICON_RESULT ? TS_CHECK_COPY_ICON
                              : t.mSubstate == TS_CHECK_COPY_ICON_RESULT ? TS_CHECK_DELETE_ICON
                                                                         : TS_FIND_FILE;
            break;
        case TS_FIND_FILE:
            t.mSubstate = TS_FIND_FILE_RESULT;
            StartFind(t.mCardID, dirName, fileName);
            break;
        default:
            // Reached in TS_FIND_FILE_RESULT. The directory and icons were found, so a missing
            // data file is reported as corruption and not as "not found".
            if (mTaskFind.mNumFilesFound <= 0) {
                fail(STATUS_FILE_CORRUPTED);
            } else {
                t.mFileInfo.fileByteSize = mTaskFind.mFileSize;
                Goto(t, TS_OPEN_FILE);
            }
            break;
        }
        break;
    case TS_OPEN_FILE:
        if (t.mSubstate == TS_START) {
            char path[80];
            std::snprintf(path, sizeof(path), "/%s/%s", dirName, fileName);
            BeginRequest();
            t.mFileDescriptor = SceOpenFile(t.mCardID, path, 1);
            // Clears any earlier reply, so an old UMSG_READ_COMPLETE cannot end TS_READ_WAIT
            // before the game has read anything.
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_OPEN_FILE_RESULT;
        } else if (mCardStatus != STATUS_OK) {
            fail(mCardStatus);
        } else {
            // Passes the open descriptor to the game, which does the reading itself while this
            // flow waits in TS_READ_WAIT.
            mMsg.mMsg = LMSG_OPEN_FILE_DONE;
            mMsg.mTaskResult = RESULT_SUCCESS;
            mMsg.mCardStatus = STATUS_OK;
            mMsg.info.openResult.fileHandle = t.mFileDescriptor;
            mMsg.info.openResult.fileName = t.mFileInfo.fileName;
            Goto(t, TS_READ_WAIT);
        }
        break;
    case TS_READ_WAIT:
        if (t.mSubstate == TS_START) {
            mMsg.mMsg = LMSG_READ_READY;
            // Only this load's reads count, not the icon.sys read before.
            mTaskRead.mTaskResult = RESULT_SUCCESS;
            mTaskRead.mCardStatus = STATUS_OK;
            t.mSubstate = TS_READ_WAIT;
        } else if (mTaskRead.mTaskResult != RESULT_SUCCESS) {
            // The descriptor is still open, so a failed read also goes through TS_CLOSE_FILE, just
            // as a completed one does.
            t.mTaskResult = RESULT_FAILED;
            t.mCardStatus =
                mTaskRead.mCardStatus == STATUS_ACCESS_DENIED ? STATUS_NO_CARD : mTaskRead.mCardStatus;
            Goto(t, TS_CLOSE_FILE);
        } else if (mUserMsg == UMSG_READ_COMPLETE) {
            Goto(t, TS_CLOSE_FILE);
        }
        break;
    case TS_CLOSE_FILE:
        if (t.mSubstate == TS_START) {
            BeginRequest();
            SceCloseFile(t.mFileDescriptor);
            t.mSubstate = TS_WAIT_FOR_RESULT;
        } else if (mCardStatus == STATUS_OK) {
            Goto(t, TS_USER_CHECK_DATA);
        } else {
            // A status already recorded by a failed read is kept when the close fails too, since
            // it names the earlier cause. Only STATUS_OK or STATUS_UNKNOWN is replaced by the
            // close's status.
            if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_UNKNOWN)
                t.mCardStatus = mCardStatus;
            t.mTaskResult = RESULT_FAILED;
            Goto(t, TS_DONE);
        }
        break;
    case TS_USER_CHECK_DATA:
        // The card work is over. With the flag down, a corrupt verdict from the game gets the
        // kCorrupted text directly, without the card being checked again in TS_DONE.
        t.mIsLoading = false;
        if (t.mSubstate == TS_START) {
            mMsg.mMsg = LMSG_CHECK_DATA_INTEGRITY;
            // Drops the UMSG_READ_COMPLETE that ended the read. After this only UMSG_DATA_OK or
            // UMSG_DATA_CORRUPT moves the flow on; other replies leave it waiting.
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_USER_CHECK_DATA_RESULT;
        } else if (mUserMsg == UMSG_DATA_OK) {
            t.mTaskResult = RESULT_SUCCESS;
            t.mCardStatus = STATUS_OK;
            Goto(t, TS_DONE);
        } else if (mUserMsg == UMSG_DATA_CORRUPT) {
            fail(STATUS_FILE_CORRUPTED);
        }
        break;
    case TS_DONE:
        if (t.mSubstate == TS_START) {
            // The default when no reply is needed: the next update goes straight to FinishFlow.
            // Branches that want an answer replace it with TS_WAIT_FOR_USER_REPLY.
            t.mSubstate = TS_END;
            const char16_t *port = PortStr(t.mCardID, true);
            uint32_t text = 0;
            if (t.mTaskResult == RESULT_SUCCESS) {
                // During boot the success notice has no options and leaves by the timer; otherwise
                // the player must answer it.
                if (mIsBootFlow) {
                    PostTrc(kLoaded, OPTIONS_NONE, nullptr);
                    mMsgTimer.SetDefault();
                } else {
                    PostTrc(kLoaded, OPTIONS_5, nullptr);
                    mUserMsg = UMSG_NONE;
                    t.mSubstate = TS_WAIT_FOR_USER_REPLY;
                }
                break;
            }
            if (t.mTaskResult == RESULT_CANCELLED)
                break;
            if (t.mIsLoading) {
                // A card pulled out during the load can make the searches come back empty, which
                // the steps above record as corruption. Asking the card again tells the two apart:
                // if it is gone, changed or unformatted, the status becomes STATUS_CARD_REMOVED
                // and the text kLoadFailed.
                if (t.mCardStatus == STATUS_FILE_CORRUPTED) {
                    int format = 0;
                    const CardStatus c = CheckCard(t.mCardID, nullptr, nullptr, &format);
                    if (c == STATUS_NO_CARD || c == STATUS_CARD_UNFORMATTED || c == STATUS_CARD_CHANGED ||
                        format == 0)
                        t.mCardStatus = STATUS_CARD_REMOVED;
                }
                text = t.mCardStatus == STATUS_FILE_CORRUPTED ? kCorrupted : kLoadFailed;
            } else {
                // Nothing had been loaded yet, so the text names the actual obstacle. A missing
                // save directory, for example, arrives as STATUS_FILE_NOT_FOUND and shows text 14.
                switch (t.mCardStatus) {
                case STATUS_FILE_CORRUPTED:
                    text = kCorrupted;
                    break;
                case STATUS_OK:
                    break;
                case STATUS_NO_CARD:
                    text = kNoCard;
                    break;
                case STATUS_CARD_UNFORMATTED:
                    text = kUnformatted;
                    break;
                case STATUS_FILE_NOT_FOUND:
                    text = kNotFound;
                    break;
                default:
                    text = kLoadFailed;
                    break;
                }
            }
            if (text == kNotFound) {
                // This text takes two strings, the game title and then the port, while the others
                // take just the port. A null title is replaced by an empty string.
                PostTrc(kNotFound, OPTIONS_5, "ss", mGameTitle ? mGameTitle : u"", port);
                mMsg.mTaskResult = t.mTaskResult;
                mMsg.mCardStatus = t.mCardStatus;
            } else if (text) {
                PostTrc(text, OPTIONS_5, "s", port);
            }
            if (text) {
                // An earlier reply must not count as the answer to the message just posted.
                mUserMsg = UMSG_NONE;
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            }
        } else {
            FinishFlow(t, kLoadRule, LMSG_TRC_LOADFILE_DONE);
        }
        break;
    default:
        break;
    }
}

// ---- Delete file ----

void PS2Interface::UpdateTaskTrcDeleteFile() {
    // Asks the player first, then checks the card, enters the directory, deletes the matching
    // files one at a time and reports the result.
    TaskTrcDeleteFile &t = mTaskTrcDeleteFile;
    // Unlike the load flow, every state here waits for the timer, so the result of entering the
    // directory is not read while the deleting notice is being held.
    if (TimerGate())
        return;
    const char *dirName = DirectoryName(t.mFileInfo);
    const char *fileName = t.mFileInfo.fileName ? t.mFileInfo.fileName : "";
    switch (t.mState) {
    case TS_START: {
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mDeleteDirectory = false;
        const CardStatus c = CheckCard(t.mCardID);
        // Remembers whether a card was present at the start, whatever its condition, so that a
        // card missing later is reported as removed and not as never inserted.
        t.mCardFoundOnEntry = c == STATUS_OK || c == STATUS_CARD_CHANGED || c == STATUS_CARD_UNFORMATTED ||
                              c == STATUS_CARD_FULL || c == STATUS_ACCESS_DENIED;
        Goto(t, TS_DELETE_FILE_ASK_USER);
    }
        // The question is posted in the same update as the start.
        [[fallthrough]];
    case TS_DELETE_FILE_ASK_USER:
        if (t.mSubstate == TS_START) {
            PostTrc(kDeleteAsk, OPTIONS_4_3, nullptr);
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_DELETE_WAIT_FOR_USER_REPLY;
            break;
        }
        {
            // The card is checked on each update spent waiting for the answer. A loss is never
            // overwritten with STATUS_OK here, so pulling the card and putting it back still
            // leaves STATUS_CARD_REMOVED.
            const CardStatus c = CheckCard(t.mCardID);
            if (c == STATUS_NO_CARD)
                t.mCardStatus = t.mCardFoundOnEntry ? STATUS_CARD_REMOVED : STATUS_NO_CARD;
            else if (c == STATUS_CARD_CHANGED)
                t.mCardStatus = STATUS_CARD_REMOVED;
        }
        // Option 1 declines. With no card trouble seen, the unknown status becomes STATUS_OK; a
        // recorded loss is kept.
        if (mUserMsg == UMSG_OPTION1) {
            t.mTaskResult = RESULT_CANCELLED;
            if (t.mCardStatus == STATUS_UNKNOWN)
                t.mCardStatus = STATUS_OK;
            Goto(t, TS_DONE);
        } else if (mUserMsg == UMSG_OPTION2) {
            Goto(t, TS_CHECK_CARD);
        }
        break;
    case TS_CHECK_CARD:
        if (t.mSubstate == TS_START)
            t.mIsDeleting = false;
        // A card lost during the question ends the flow before another check starts. When the
        // checking notice is enabled, this test waits until the substate is TS_CHECK_CARD; when it
        // is disabled, it applies on entry.
        if (t.mSubstate == TS_CHECK_CARD || (t.mSubstate == TS_START && mNoCheckingCardWarning)) {
            if (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_CARD_REMOVED ||
                t.mCardStatus == STATUS_CARD_CHANGED) {
                t.mTaskResult = RESULT_FAILED;
                Goto(t, TS_DONE);
                break;
            }
        }
        if (CheckingCardNotice(t))
            break;
        {
            const CardStatus s = mTaskGetCardInfo.mCardStatus;
            // Stricter than loading: only STATUS_OK goes on, so a changed card stops the delete.
            if (s == STATUS_OK) {
                Goto(t, TS_CHANGE_DIRECTORY);
                break;
            }
            t.mTaskResult = RESULT_FAILED;
            // With a card present at the start, both a missing and a changed card become
            // STATUS_CARD_REMOVED; otherwise the status is passed on unchanged.
            if (s == STATUS_NO_CARD || s == STATUS_CARD_CHANGED)
                t.mCardStatus = t.mCardFoundOnEntry ? STATUS_CARD_REMOVED : s;
            else if (s == STATUS_CARD_UNFORMATTED)
                t.mCardStatus = s;
            else
                t.mCardStatus = STATUS_NO_CARD;
            Goto(t, TS_DONE);
        }
        break;
    case TS_CHANGE_DIRECTORY:
        if (t.mSubstate == TS_START) {
            // From here TS_DONE reports any failure as a failed delete, whatever the card status
            // says.
            t.mIsDeleting = true;
            PostTrc(kDeleting, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
            mMsgTimer.SetDefault();
            t.mSubstate = TS_CHANGE_DIRECTORY_RESULT;
            StartChangeDirectory(t.mCardID, dirName);
        } else if (mTaskChangeDirectory.mCardStatus == STATUS_OK) {
            Goto(t, TS_DELETE_FILE);
        } else {
            t.mTaskResult = RESULT_FAILED;
            // The reason for failing to enter the directory is dropped: every such failure counts
            // as the file not being found.
            t.mCardStatus = STATUS_FILE_NOT_FOUND;
            Goto(t, TS_DONE);
        }
        break;
    case TS_DELETE_FILE:
        switch (t.mSubstate) {
        case TS_START:
            // Stands as the status if the first search finds nothing.
            t.mCardStatus = STATUS_FILE_NOT_FOUND;
            // Asking for all files also means deleting the directory itself once the search runs
            // out of entries.
            if (!std::strcmp(fileName, FILENAME_ALL_FILES))
                t.mDeleteDirectory = true;
            [[fallthrough]];
        case TS_FIND_NEXT: {
            char pattern[80];
            std::snprintf(pattern, sizeof(pattern), "/%s/%s", dirName, fileName);
            // Mode 0 begins a search and 1 continues it. Arriving by fallthrough the substate is
            // still TS_START, which gives 0; after a delete or a skipped entry it is TS_FIND_NEXT,
            // which gives 1.
            const unsigned mode = t.mSubstate == TS_FIND_NEXT ? 1 : 0;
            mNumFilesFound = 0;
            BeginRequest();
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, pattern, mode, 1, mPs2FileTableEntry);
            t.mSubstate = TS_FIND_FILE_RESULT;
            break;
        }
        case TS_FIND_FILE_RESULT:
            if (mNumFilesFound > 0) {
                const sceMcTblGetDir &e = mPs2FileTableEntry[0];
                t.mCardStatus = STATUS_OK;
                // Subdirectory entries, "." and ".." among them, are passed over and the search
                // continues.
                if (e.AttrFile & sceMcFileAttrSubdir) {
                    t.mSubstate = TS_FIND_NEXT;
                } else {
                    char path[80];
                    std::snprintf(path, sizeof(path), "/%s/%s", dirName, EntryName(e));
                    BeginRequest();
                    sceMcDelete(t.mCardID.port, t.mCardID.slot, path);
                    t.mSubstate = TS_DELETE_FILE_RESULT;
                }
            } else if (t.mDeleteDirectory) {
                // The directory goes last, because the console does not delete one that still
                // holds files.
                char path[48];
                std::snprintf(path, sizeof(path), "/%s", dirName);
                BeginRequest();
                sceMcDelete(t.mCardID.port, t.mCardID.slot, path);
                t.mSubstate = TS_DELETE_DIRECTORY_RESULT;
            } else {
                // A single name: whatever the deletes did, the flow ends
                // failed with the last delete's status.
                t.mTaskResult = RESULT_FAILED;
                Goto(t, TS_DONE);
            }
            break;
        case TS_DELETE_FILE_RESULT:
            // Each delete overwrites the result of the one before, and a failure does not stop the
            // search. When the whole directory is deleted, the final word belongs to the
            // directory's own delete below: if a file fails and the directory then fails too, the
            // directory's status is the one reported.
            t.mTaskResult = mCardStatus == STATUS_OK ? RESULT_SUCCESS : RESULT_FAILED;
            t.mCardStatus = mCardStatus;
            t.mSubstate = TS_FIND_NEXT;
            break;
        default:
            t.mTaskResult = mCardStatus == STATUS_OK ? RESULT_SUCCESS : RESULT_FAILED;
            t.mCardStatus = mCardStatus;
            Goto(t, TS_DONE);
            break;
        }
        break;
    case TS_DONE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_END;
            const char16_t *port = PortStr(t.mCardID, true);
            if (t.mTaskResult == RESULT_SUCCESS) {
                PostTrc(kDeleted, OPTIONS_5, nullptr);
            } else if (t.mTaskResult == RESULT_CANCELLED) {
                // The player chose this outcome, so nothing is posted and the next update finishes
                // the flow.
                break;
            } else if (t.mIsDeleting) {
                // Tested before the card statuses, so a card lost during deletion shows
                // kDeleteFailed and not the texts for a missing or changed card.
                PostTrc(kDeleteFailed, OPTIONS_5, "s", port);
                mMsg.mTaskResult = t.mTaskResult;
                mMsg.mCardStatus = t.mCardStatus;
            } else if (t.mCardStatus == STATUS_OK) {
                break;
            } else if (t.mCardStatus == STATUS_NO_CARD) {
                PostTrc(kNoCard, OPTIONS_5, "s", port);
            } else if (t.mCardStatus == STATUS_CARD_CHANGED || t.mCardStatus == STATUS_CARD_REMOVED) {
                PostTrc(kCardChanged, OPTIONS_5, "s", port);
            } else if (t.mCardStatus == STATUS_CARD_UNFORMATTED) {
                PostTrc(kUnformatted, OPTIONS_5, "s", port);
            } else {
                PostTrc(kDeleteFailed, OPTIONS_5, "s", port);
                mMsg.mTaskResult = t.mTaskResult;
                mMsg.mCardStatus = t.mCardStatus;
            }
            // Reached only when a text was posted; the branches that break out above leave the
            // substate at TS_END and wait for no reply.
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_WAIT_FOR_USER_REPLY;
        } else {
            FinishFlow(t, kLoadRule, LMSG_TRC_DELETEFILE_DONE);
        }
        break;
    default:
        break;
    }
}

// ---- Listing ----

void PS2Interface::UpdateTaskTrcList() {
    // Checks the card, hands the work to one of two sub-tasks, then reports. The sub-tasks write
    // their result, status and directory table into this task, which is why they share
    // mTaskTrcList.
    TaskTrcList &t = mTaskTrcList;
    if (TimerGate())
        return;
    switch (t.mState) {
    case TS_START:
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        Goto(t, TS_CHECK_CARD);
        [[fallthrough]];
    case TS_CHECK_CARD:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_CARD;
            if (!mNoCheckingCardWarning) {
                PostTrc(6, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
                // Holds the notice for 1000 ticks, one second, instead of the default delay. With
                // the warning disabled neither the notice nor the hold is set.
                mMsgTimer.Set(1000);
            }
            t.mSubstate = TS_CHECK_CARD_RESULT;
            StartCardInfo(t.mCardID, TID_CARD_EXISTS, false);
            break;
        }
        t.mCardStatus = mTaskGetCardInfo.mCardStatus;
        // A changed card can still be listed. Any other status skips the listing and goes to the
        // report.
        if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_CARD_CHANGED) {
            Goto(t, TS_LIST);
        } else {
            t.mTaskResult = RESULT_FAILED;
            Goto(t, TS_DONE);
        }
        break;
    case TS_LIST: {
        Ps2Task &sub = t.mListType == LISTTASK_FILES ? static_cast<Ps2Task &>(mTaskTrcListFiles)
                                                     : static_cast<Ps2Task &>(mTaskTrcListEntries);
        sub.Init(true);
        // Ps2Task::Init sets the card ID to port 0, slot 0, so the copy has to follow it.
        sub.mCardID = t.mCardID;
        mTaskTrcListFiles.mFindNext = false;
        // The next state is set before this task is suspended, so when the sub-task ends the flow
        // resumes at the start of TS_DONE.
        Goto(t, TS_DONE);
        StartTask(&sub);
        break;
    }
    case TS_DONE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_END;
            const char16_t *port = PortStr(t.mCardID, true);
            // Only an unformatted, missing or inaccessible card raises a question. Other outcomes,
            // including a listing that matched nothing, end on the next update without a message.
            if (t.mCardStatus == STATUS_CARD_UNFORMATTED) {
                PostQuestion(kUnformatted, OPTIONS_5, port);
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            } else if (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_ACCESS_DENIED) {
                PostQuestion(kNoCard, OPTIONS_5, port);
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            }
            break;
        }
        FinishFlow(t, kListRule, LMSG_TRC_LIST_DONE);
        break;
    default:
        FinishFlow(t, kListRule, LMSG_TRC_LIST_DONE);
        break;
    }
}

namespace {

// One save directory's blocks and soundness from its first entries.
struct DirectoryEvaluation {
    int blocks = 0;
    bool iconSys = false, dataFile = false, nonEmpty = false;
    uint32_t dataSize = 0;
    // Points into the caller's entry table, so it is good only until that table is filled again.
    const sceMcTblGetDir *data = nullptr;
};

// Works on whatever entries it is given, so a directory with more than the caller fetched is
// judged by the first ones alone.
DirectoryEvaluation Evaluate(const char *dirName, const sceMcTblGetDir *entries, int n) {
    DirectoryEvaluation d;
    // The directory's own entries take space too: beyond the fixed part, one more block is added
    // for every two entries after the first. With n = 5 that is (5 - 1) / 2 = 2 extra; an empty
    // result adds nothing.
    if (n > 0)
        d.blocks = static_cast<int>(NUM_CLUSTERS_PER_DIRECTORY_TABLE) + (n - 1) / 2;
    for (int i = 0; i < n; ++i) {
        const sceMcTblGetDir &e = entries[i];
        if (IsDot(e.EntryName))
            continue;
        // The division rounds down and one is added, so an empty file counts as 1 block and a file
        // of exactly one cluster as 2.
        d.blocks += 1 + static_cast<int>(e.FileSizeByte / PS2_CLUSTER_SIZE);
        if (!strcasecmp(EntryName(e), gPs2IconSysFileName)) {
            // Names are compared without regard to case. The save's main data file is the one that
            // bears its directory's name.
            d.iconSys = true;
        } else if (!strcasecmp(EntryName(e), dirName)) {
            d.dataFile = true;
            d.dataSize = e.FileSizeByte;
            d.data = &e;
            if (e.FileSizeByte)
                d.nonEmpty = true;
        }
    }
    return d;
}

} // namespace

// The first half of both listings: the matching directories into a table.
// True when the listing goes on into the directories.
static bool ListDirectories(PS2Interface &i, Ps2Task &sub, const char *tableName) {
    // Takes three updates: go to the root, count the matching directories, then allocate a table
    // of that size and request the entries. Every exit sets the sub-task's next step, either
    // TS_FIND_FILE or, on failure or no match, TS_END.
    TaskTrcList &list = i.mTaskTrcList;
    const char *pattern = DirectoryName(list.mFileInfo);
    if (sub.mState == TS_START) {
        // The pattern is relative to the current directory, so the search has to start from the
        // root.
        i.BeginRequest();
        sceMcChdir(list.mCardID.port, list.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
        Goto(sub, TS_FIND_DIRECTORY);
        return false;
    }
    if (sub.mSubstate == TS_START) {
        i.mNumFilesFound = 0;
        i.BeginRequest();
        // The first search passes no table; its count, read from mNumFilesFound on the next call,
        // sizes the allocation.
        sceMcGetDir(list.mCardID.port, list.mCardID.slot, pattern, 0, -1, nullptr);
        sub.mSubstate = TS_CREATE_DIRECTORY_TABLE;
        return false;
    }
    if (i.mCardStatus != STATUS_OK && i.mCardStatus != STATUS_CARD_CHANGED) {
        list.mTaskResult = RESULT_FAILED;
        list.mCardStatus = i.mCardStatus;
        Goto(sub, TS_END);
        return false;
    }
    // A search that ran but matched nothing is still a success, told apart by
    // STATUS_ENTRY_NOT_FOUND.
    list.mTaskResult = RESULT_SUCCESS;
    const int n = i.mNumFilesFound;
    if (n <= 0) {
        list.mCardStatus = STATUS_ENTRY_NOT_FOUND;
        Goto(sub, TS_END);
        return false;
    }
    list.mEntries = static_cast<sceMcTblGetDir *>(i.AllocTable(tableName, n));
    if (!list.mEntries) {
        list.mTaskResult = RESULT_FAILED;
        list.mCardStatus = STATUS_FAILED;
        Goto(sub, TS_END);
        return false;
    }
    list.mFileFound = true;
    list.mNumEntries = static_cast<uint32_t>(n);
    list.mCardStatus = STATUS_OK;
    list.mCurEntry = 0;
    i.BeginRequest();
    // Repeats the search with the table in place. The entries arrive when the request completes,
    // so they must not be read before the TS_FIND_FILE steps of a later update.
    sceMcGetDir(list.mCardID.port, list.mCardID.slot, pattern, 0, n, list.mEntries);
    Goto(sub, TS_FIND_FILE);
    return true;
}

static void EndListing(PS2Interface &i, Ps2Task &sub) {
    TaskTrcList &list = i.mTaskTrcList;
    i.FreeTable(list.mEntries);
    list.mNumEntries = 0;
    // Comes last, because it makes the suspended listing task current again, which then goes on to
    // its report.
    i.EndTask(&sub);
}

void PS2Interface::UpdateTaskTrcListEntries() {
    // Sends one message for each matching directory, giving its size in blocks, its time and
    // whether the save looks sound.
    TaskTrcListEntries &t = mTaskTrcListEntries;
    TaskTrcList &list = mTaskTrcList;
    switch (t.mState) {
    case TS_START:
    case TS_FIND_DIRECTORY:
        // The result can be ignored, since the sub-task's state already says where to go next.
        ListDirectories(*this, t, "ListEntriesTable");
        break;
    case TS_FIND_FILE:
        switch (t.mSubstate) {
        case TS_START:
            mNumFilesFound = 0;
            BeginRequest();
            // The name is relative, so the current directory must be the root at this point; the
            // step that advances to the next directory sees to that.
            sceMcChdir(list.mCardID.port, list.mCardID.slot, EntryName(list.mEntries[list.mCurEntry]),
                       nullptr);
            t.mSubstate = TS_FIND_FILE;
            break;
        case TS_FIND_FILE:
            BeginRequest();
            // At most seven entries are fetched, and the block count and soundness rest on these
            // alone.
            sceMcGetDir(list.mCardID.port, list.mCardID.slot, FILENAME_ALL_FILES, 0, 7, mPs2FileTableEntry);
            t.mSubstate = TS_FIND_FILE_RESULT;
            break;
        case TS_FIND_FILE_RESULT: {
            if (mCardStatus != STATUS_OK && mCardStatus != STATUS_CARD_CHANGED) {
                list.mTaskResult = RESULT_FAILED;
                list.mCardStatus = mCardStatus;
                Goto(t, TS_END);
                break;
            }
            const char *name = EntryName(list.mEntries[list.mCurEntry]);
            // Keeps Evaluate within the seven entries requested above.
            const int n = mNumFilesFound < 7 ? mNumFilesFound : 7;
            const DirectoryEvaluation d = Evaluate(name, mPs2FileTableEntry, n);
            mMsg.mMsg = LMSG_FILE_INFO;
            // The name points into list.mEntries, so it lasts only until EndListing frees the
            // table.
            mMsg.info.fileInfo.fileName = name;
            // Counted in blocks here, while the file listing puts bytes in the same field.
            mMsg.info.fileInfo.fileSize = d.blocks;
            if (d.data)
                SetFileTime(mMsg.info.fileInfo.fileTime, *d.data);
            // A sound save needs icon.sys and a data file that is not empty. A directory with
            // icon.sys and a zero-byte data file is reported as corrupted.
            mMsg.mCardStatus = d.iconSys && d.dataFile && d.nonEmpty ? STATUS_OK : STATUS_FILE_CORRUPTED;
            // This field carries the data file's byte count here.
            mMsg.mTaskResult = static_cast<TaskResult>(d.dataSize);
            // Moving on waits for the next update, so each message gets an update to itself.
            t.mSubstate = TS_FIND_NEXT;
            break;
        }
        default:
            // Advances to the next directory, going back to the root first because the stored
            // names are relative to it. After the last one the table is released through TS_END.
            if (++list.mCurEntry < list.mNumEntries) {
                BeginRequest();
                sceMcChdir(list.mCardID.port, list.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
                t.mSubstate = TS_START;
            } else {
                Goto(t, TS_END);
            }
            break;
        }
        break;
    default:
        EndListing(*this, t);
        break;
    }
}

void PS2Interface::UpdateTaskTrcListFiles() {
    // Walks the same directory table as the entry listing, but searches inside each directory one
    // file at a time and sends a message for each match.
    TaskTrcListFiles &t = mTaskTrcListFiles;
    TaskTrcList &list = mTaskTrcList;
    switch (t.mState) {
    case TS_START:
    case TS_FIND_DIRECTORY:
        ListDirectories(*this, t, "ListFilesTable");
        break;
    case TS_FIND_FILE:
        switch (t.mSubstate) {
        case TS_START:
            mNumFilesFound = 0;
            BeginRequest();
            sceMcChdir(list.mCardID.port, list.mCardID.slot, EntryName(list.mEntries[list.mCurEntry]),
                       nullptr);
            t.mSubstate = TS_FIND_FILE;
            break;
        case TS_FIND_FILE:
            // Cleared before each search, since a count of zero afterwards is what marks the end
            // of the directory.
            mNumFilesFound = 0;
            BeginRequest();
            // Fetches one entry per request. mFindNext chooses between starting a search and
            // continuing it, and a missing file name lists everything.
            sceMcGetDir(list.mCardID.port, list.mCardID.slot,
                        list.mFileInfo.fileName ? list.mFileInfo.fileName : "*", t.mFindNext ? 1 : 0, 1,
                        mPs2FileTableEntry);
            t.mSubstate = TS_FIND_FILE_RESULT;
            break;
        case TS_FIND_FILE_RESULT:
            if (mCardStatus != STATUS_OK && mCardStatus != STATUS_CARD_CHANGED) {
                list.mTaskResult = RESULT_FAILED;
                list.mCardStatus = mCardStatus;
                Goto(t, TS_END);
                break;
            }
            if (mNumFilesFound > 0) {
                const sceMcTblGetDir &e = mPs2FileTableEntry[0];
                // The "." and ".." entries send no message, but the search still moves past them.
                if (!IsDot(e.EntryName)) {
                    // Builds "directory/file" in the task's own buffer, which the next match
                    // overwrites, so the name in the message holds only until then.
                    std::snprintf(t.mPath, sizeof(t.mPath), "%s/%s", EntryName(list.mEntries[list.mCurEntry]),
                                  EntryName(e));
                    mMsg.mMsg = LMSG_FILE_INFO;
                    mMsg.info.fileInfo.fileName = t.mPath;
                    mMsg.info.fileInfo.fileSize = static_cast<int>(e.FileSizeByte);
                    SetFileTime(mMsg.info.fileInfo.fileTime, e);
                }
                t.mFindNext = true;
                t.mSubstate = TS_FIND_FILE;
            } else {
                t.mSubstate = TS_FIND_NEXT;
            }
            break;
        default:
            if (++list.mCurEntry < list.mNumEntries) {
                // Without this reset the first search in the next directory would be requested as
                // a continuation of the finished one.
                t.mFindNext = false;
                BeginRequest();
                sceMcChdir(list.mCardID.port, list.mCardID.slot, ROOT_DIRECTORY_NAME, nullptr);
                t.mSubstate = TS_START;
            } else {
                Goto(t, TS_END);
            }
            break;
        }
        break;
    default:
        EndListing(*this, t);
        break;
    }
}

} // namespace Ovurmc
