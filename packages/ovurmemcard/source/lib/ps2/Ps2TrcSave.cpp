// The required flows shared steps, start game, card check, save check and
// save file.
#include <cstdio>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/Ps2Interface.hpp"

namespace Ovurmc {

namespace {

// Text ids of the required messages.
enum : uint32_t {
    kCheckingCard = 6,
    kNoCard = 7,
    kUnformatted = 8,
    kOverwriteCheck = 19,
    // This text and the next take two arguments, the port text and the space needed, so they are
    // posted with "sd" rather than through PostQuestion.
    kNoCardNeeded = 20,
    kNoSpaceNeeded = 21,
    kFormatOffer = 22,
    kOverwriteSave = 23,
    kSaving = 24,
    kSaveFailed = 25,
    kSaved = 26,
    kFormatConfirm = 27,
    kFormatting = 28,
    kFormatFailed = 29,
    kFormatted = 30,
    kFileLimit = 38,
    kCardRemoved = 40,
};

// Gives an empty string for a missing directory, so callers can format and compare the result
// without a null test.
const char *DirectoryName(const FileInfo &f) {
    return f.directoryInfo && f.directoryInfo->directoryName ? f.directoryInfo->directoryName : "";
}

// Moves to a state and resets the substate with it. Setting mState alone would enter the new state
// with the old substate and skip its TS_START step, where requests are started and questions
// posted.
void Goto(Ps2Task &t, TaskState state) {
    t.mState = state;
    t.mSubstate = TS_START;
}

} // namespace

// ---- Shared steps ----

void PS2Interface::PostQuestion(uint32_t id, unsigned options, const char16_t *port) {
    PostTrc(id, options, "s", port);
    // Cleared so that the reply to an earlier question is not taken as the reply to this one.
    mUserMsg = UMSG_NONE;
}

// Returns true while the caller has to leave and come back, and false once the card info task has
// been started on an earlier call. With the notice on that takes three calls: notice, card info,
// false. With mNoCheckingCardWarning set, the first call goes straight on to the card info.
bool PS2Interface::CheckingCardNotice(Ps2Task &t) {
    if (t.mSubstate == TS_START) {
        t.mSubstate = TS_CHECK_CARD;
        if (!mNoCheckingCardWarning) {
            PostTrc(kCheckingCard, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
            // The flows return early while TimerGate holds them, which keeps the notice up before
            // the card is looked at.
            mMsgTimer.Set(1000);
            return true;
        }
    }
    if (t.mSubstate == TS_CHECK_CARD) {
        t.mSubstate = TS_CHECK_CARD_RESULT;
        StartCardInfo(t.mCardID, TID_CARD_EXISTS, false);
        return true;
    }
    return false;
}

// Checks the card once more as a flow ends and merges that with the status s the flow reached. A
// bad card now outranks most of what the flow saw; when the card is fine now, rule decides which
// of the flow's statuses are still worth reporting.
CardStatus PS2Interface::FinalCardCheck(const CardID &card, CardStatus s, FinalRule rule) {
    const CardStatus c = CheckCard(card);
    // An unformatted card reported as such is still the card the flow saw.
    if (c == STATUS_CARD_UNFORMATTED && s == STATUS_CARD_UNFORMATTED)
        return s;
    // The flow saw a card that has since gone: s STATUS_OK with c STATUS_NO_CARD gives
    // STATUS_CARD_REMOVED. If the flow had already found no card, the next test returns
    // STATUS_NO_CARD instead.
    if ((c == STATUS_NO_CARD || c == STATUS_CARD_UNFORMATTED) && s != STATUS_NO_CARD)
        return STATUS_CARD_REMOVED;
    if (c != STATUS_OK)
        return c;
    // Removed during the flow but present again now, so it may not be the same card.
    if (s == STATUS_CARD_REMOVED)
        return STATUS_CARD_CHANGED;
    switch (rule) {
    case kSaveRule:
        // Other statuses have lost their meaning now that the card answers: STATUS_NO_CARD or
        // STATUS_ENTRY_ALREADY_EXISTS becomes STATUS_OK. A failure still shows in mTaskResult,
        // which is not touched here.
        return s == STATUS_INSUFFICIENT_SPACE || s == STATUS_CARD_UNFORMATTED ? s : STATUS_OK;
    case kLoadRule:
        return s;
    case kListRule:
        return s == STATUS_ENTRY_NOT_FOUND || s == STATUS_CARD_UNFORMATTED ? s : STATUS_OK;
    }
    return s;
}

// Last step of a flow. A flow still in TS_WAIT_FOR_USER_REPLY is held until option 1 and finishes
// on the following call; the two save flows handle their replies themselves and arrive here with
// TS_END.
void PS2Interface::FinishFlow(Ps2Task &t, FinalRule rule, LibMessage done) {
    if (t.mSubstate == TS_WAIT_FOR_USER_REPLY) {
        if (mUserMsg == UMSG_OPTION1)
            t.mSubstate = TS_END;
        return;
    }
    t.mCardStatus = FinalCardCheck(t.mCardID, t.mCardStatus, rule);
    PostDone(done, t);
    EndTask(&t);
}

// ---- Start game ----

void PS2Interface::UpdateTaskTrcStartGame() {
    TaskTrcStartGame &t = mTaskTrcStartGame;
    TaskStartGameCommon &c = mTaskStartGameCommon;
    if (t.mState == TS_START) {
        c.Init(true);
        c.mCardID = t.mCardID;
        c.mNewFileSpaceNeeded = c.mActualSpaceNeeded = t.mSpaceNeeded;
        c.mFirstCardId = {0, 0};
        for (int i = 0; i < 8; ++i) {
            c.mSlotStatus[i] = STATUS_UNKNOWN;
            c.mEntryFound[i] = false;
        }
        // Set before the common task starts, so that the next call takes the second half of this
        // function instead of starting the task again.
        t.mState = TS_DONE;
        StartTask(&c);
        return;
    }
    // The card is copied back too, so the done message names the card the common task ended with
    // rather than the one asked for.
    t.mCardID = c.mCardID;
    t.mTaskResult = c.mTaskResult;
    t.mCardStatus = c.mCardStatus;
    PostCardDone(LMSG_TRC_STARTGAME_DONE, t, t.mCardID, 0);
    EndTask(&t);
}

// ---- Card check ----

void PS2Interface::UpdateTaskTrcGetCardInfo() {
    TaskTrcGetCardInfo &t = mTaskTrcGetCardInfo;
    if (TimerGate())
        return;
    switch (t.mState) {
    case TS_START:
        t.mState = TS_CHECK_CARD;
        if (!mNoCheckingCardWarning) {
            PostTrc(kCheckingCard, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
            mMsgTimer.Set(1000);
            break;
        }
        // Without the notice there is nothing to wait for, so the card info starts in the same
        // pass.
        [[fallthrough]];
    case TS_CHECK_CARD:
        Goto(t, TS_CHECK_CARD_RESULT);
        StartCardInfo(t.mCardID, TID_TRC_GETCARDINFO, false);
        break;
    case TS_CHECK_CARD_RESULT:
        if (t.mSubstate == TS_START) {
            t.mTaskResult = mTaskGetCardInfo.mTaskResult;
            t.mCardStatus = mTaskGetCardInfo.mCardStatus;
            if (t.mCardStatus == STATUS_CARD_UNFORMATTED) {
                PostQuestion(kUnformatted, OPTIONS_5, PortStr(t.mCardID, true));
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            } else if (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_ACCESS_DENIED) {
                PostQuestion(kNoCard, OPTIONS_5, PortStr(t.mCardID, true));
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            } else {
                Goto(t, TS_END);
            }
        } else if (mUserMsg == UMSG_OPTION1) {
            Goto(t, TS_END);
        }
        break;
    // Reached through TS_END. Card and free space come from the card info task's own record, as
    // this task copied just its result and status.
    default:
        PostCardDone(t.mTaskID == TID_TRC_CARDEXISTS ? LMSG_TRC_CARDEXISTS_DONE : LMSG_TRC_GETCARDINFO_DONE,
                     t, mTaskGetCardInfo.mCardID, mTaskGetCardInfo.mFreeSpace);
        EndTask(&t);
        break;
    }
}

// ---- Save check ----

bool PS2Interface::SaveCardCheck(TaskTrcSaveFile &t) {
    if (t.mSubstate == TS_START) {
        t.mTaskResult = RESULT_UNKNOWN;
        t.mCardStatus = STATUS_UNKNOWN;
        t.mIsSaving = false;
        t.mFileDescriptor = nullptr;
    }
    if (CheckingCardNotice(t))
        return true;
    t.mCardStatus = mTaskGetCardInfo.mCardStatus;
    return false;
}

// Finds out whether a save could go ahead and asks the user where needed, without writing to the
// card. Each state sets mTaskResult and mCardStatus before going to TS_DONE, which picks its
// message from that pair.
void PS2Interface::UpdateTaskTrcSaveCheck() {
    TaskTrcSaveFile &t = mTaskTrcSaveFile;
    if (TimerGate())
        return;
    const char16_t *port = nullptr;
    switch (t.mState) {
    case TS_START:
        Goto(t, TS_CHECK_CARD);
        [[fallthrough]];
    case TS_CHECK_CARD:
        if (SaveCardCheck(t))
            break;
        if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_CARD_CHANGED) {
            Goto(t, TS_CHECK_SPACE);
        } else if (t.mCardStatus == STATUS_CARD_UNFORMATTED) {
            // An unformatted card passes the check, since the save flow has its own step that
            // offers to format it.
            t.mTaskResult = RESULT_SUCCESS;
            Goto(t, TS_DONE);
        } else {
            t.mTaskResult = RESULT_FAILED;
            // Whatever else went wrong is reported as a missing card, a status for which TS_DONE
            // has a question.
            t.mCardStatus = STATUS_NO_CARD;
            Goto(t, TS_DONE);
        }
        break;
    case TS_CHECK_SPACE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_SPACE_RESULT;
            StartCheckSpace(t.mCardID, t.mFileInfo, static_cast<uint32_t>(t.mSpaceNeeded),
                            static_cast<uint32_t>(mTaskGetCardInfo.mFreeSpace), false);
            break;
        }
        t.mTaskResult = mTaskCheckSpace.mTaskResult;
        t.mCardStatus = mTaskCheckSpace.mCardStatus;
        // The card answered a moment ago in TS_CHECK_CARD, so a missing card here means it was
        // pulled out. TS_DONE asks nothing for this status; if a card is back by then,
        // FinalCardCheck turns it into STATUS_CARD_CHANGED.
        if (t.mCardStatus == STATUS_NO_CARD) {
            t.mTaskResult = RESULT_FAILED;
            t.mCardStatus = STATUS_CARD_REMOVED;
            Goto(t, TS_DONE);
        } else if (t.mCardStatus == STATUS_OK && mTaskCheckSpace.mEntryFound) {
            t.mCardStatus = STATUS_ENTRY_ALREADY_EXISTS;
            Goto(t, TS_OVERWRITE_ASK_USER);
        } else if (t.mCardStatus == STATUS_OK) {
            Goto(t, TS_CHECK_DIRECTORY);
        } else {
            t.mTaskResult = RESULT_FAILED;
            // The figure from the space check replaces the one passed in, because the no-space
            // text shows mSpaceNeeded.
            t.mSpaceNeeded = static_cast<int>(mTaskCheckSpace.mSpaceNeeded);
            Goto(t, TS_DONE);
        }
        break;
    case TS_CHECK_DIRECTORY:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_DIRECTORY_RESULT;
            StartCheckDirectory(t.mCardID, DirectoryName(t.mFileInfo));
            break;
        }
        // A corrupted directory still holds something that a save would replace, so the user is
        // asked in that case as well.
        if (mTaskCheckDirectory.mCardStatus == STATUS_OK ||
            mTaskCheckDirectory.mCardStatus == STATUS_FILE_CORRUPTED) {
            Goto(t, TS_OVERWRITE_ASK_USER);
        } else {
            t.mCardStatus = STATUS_OK;
            t.mTaskResult = RESULT_SUCCESS;
            Goto(t, TS_DONE);
        }
        break;
    case TS_OVERWRITE_ASK_USER:
        if (t.mSubstate == TS_START) {
            PostTrc(kOverwriteCheck, OPTIONS_4_3, nullptr);
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            break;
        }
        // Checked on each pass while the question is up, so pulling the card ends the wait without
        // a reply. It also replaces the STATUS_ENTRY_ALREADY_EXISTS that may have led here.
        t.mCardStatus = CheckCard(t.mCardID);
        if (t.mCardStatus != STATUS_OK) {
            t.mTaskResult = RESULT_FAILED;
            t.mCardStatus = STATUS_NO_CARD;
            Goto(t, TS_DONE);
        } else if (mUserMsg == UMSG_OPTION1) {
            t.mTaskResult = RESULT_CANCELLED;
            Goto(t, TS_DONE);
        } else if (mUserMsg == UMSG_OPTION2) {
            t.mTaskResult = RESULT_SUCCESS;
            Goto(t, TS_DONE);
        }
        break;
    case TS_DONE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_END;
            // Just these two failures have a question. In other cases the substate stays TS_END
            // and the next pass finishes the flow.
            if (t.mTaskResult == RESULT_FAILED &&
                (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_INSUFFICIENT_SPACE)) {
                port = PortStr(t.mCardID, true);
                PostTrc(t.mCardStatus == STATUS_NO_CARD ? kNoCardNeeded : kNoSpaceNeeded, OPTIONS_4_3, "sd",
                        port, t.mSpaceNeeded);
                mUserMsg = UMSG_NONE;
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            }
            break;
        }
        if (t.mSubstate == TS_WAIT_FOR_USER_REPLY) {
            // Option 2 turns the failed check into a success, so the result no longer tells of the
            // problem. The status still can: STATUS_INSUFFICIENT_SPACE survives FinalCardCheck
            // under kSaveRule as long as the card is there.
            if (mUserMsg == UMSG_OPTION1)
                t.mTaskResult = RESULT_CANCELLED;
            else if (mUserMsg == UMSG_OPTION2)
                t.mTaskResult = RESULT_SUCCESS;
            else
                break;
            t.mSubstate = TS_END;
            break;
        }
        FinishFlow(t, kSaveRule, LMSG_TRC_SAVECHECK_DONE);
        break;
    default:
        break;
    }
}

// ---- Save file ----

void PS2Interface::UpdateTaskTrcSaveFile() {
    TaskTrcSaveFile &t = mTaskTrcSaveFile;
    if (TimerGate())
        return;
    const DirectoryInfo empty{};
    // Stands in for a missing directoryInfo, so the icon and icon.sys steps can read dir without
    // testing for null.
    const DirectoryInfo &dir = t.mFileInfo.directoryInfo ? *t.mFileInfo.directoryInfo : empty;
    const char *dirName = DirectoryName(t.mFileInfo);
    const char *fileName = t.mFileInfo.fileName ? t.mFileInfo.fileName : "";
    // Records the failure and moves to TS_DONE, but does not leave the switch: the calling case
    // still has to break.
    auto fail = [&](CardStatus s) {
        t.mTaskResult = RESULT_FAILED;
        t.mCardStatus = s;
        Goto(t, TS_DONE);
    };
    // A file written by the writer: failed ends the flow, else go on.
    auto written = [&](TaskState next) {
        // Reads the shared mTaskSaveFile, so it must run before the next StartSaveFile reuses that
        // record.
        if (mTaskSaveFile.mTaskResult != RESULT_SUCCESS) {
            fail(mTaskSaveFile.mCardStatus);
            return false;
        }
        Goto(t, next);
        return true;
    };
    switch (t.mState) {
    case TS_START:
        // Worked out before the card check because the no-card text shows this figure, and that
        // check may fail before the space check runs.
        t.mSpaceNeeded = static_cast<int>(mBlockCalculator.CalculateBlockSize(t.mCardID, t.mFileInfo));
        Goto(t, TS_CHECK_CARD);
        [[fallthrough]];
    case TS_CHECK_CARD:
        if (SaveCardCheck(t))
            break;
        if (t.mCardStatus == STATUS_OK || t.mCardStatus == STATUS_CARD_CHANGED)
            Goto(t, TS_CHECK_SPACE);
        else if (t.mCardStatus == STATUS_CARD_UNFORMATTED)
            Goto(t, TS_FORMAT);
        else
            fail(STATUS_NO_CARD);
        break;
    case TS_CHECK_SPACE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_SPACE_RESULT;
            StartCheckSpace(t.mCardID, t.mFileInfo,
                            mBlockCalculator.CalculateBlockSize(t.mCardID, t.mFileInfo),
                            static_cast<uint32_t>(mTaskGetCardInfo.mFreeSpace), false);
            break;
        }
        t.mTaskResult = mTaskCheckSpace.mTaskResult;
        t.mCardStatus = mTaskCheckSpace.mCardStatus;
        if (t.mCardStatus == STATUS_NO_CARD) {
            fail(STATUS_CARD_REMOVED);
        } else if (t.mCardStatus == STATUS_OK && mTaskCheckSpace.mEntryFound) {
            t.mCardStatus = STATUS_ENTRY_ALREADY_EXISTS;
            Goto(t, TS_OVERWRITE_ASK_USER);
        } else if (t.mCardStatus == STATUS_OK) {
            Goto(t, TS_CHECK_MAX_FILES);
        } else {
            t.mSpaceNeeded = static_cast<int>(mTaskCheckSpace.mSpaceNeeded);
            fail(t.mCardStatus);
        }
        break;
    case TS_CHECK_MAX_FILES:
        if (t.mSubstate == TS_START) {
            char pattern[48];
            std::snprintf(pattern, sizeof(pattern), "/%s/*", dirName);
            mNumFilesFound = 0;
            BeginRequest();
            sceMcGetDir(t.mCardID.port, t.mCardID.slot, pattern, 0, -1, nullptr);
            t.mSubstate = TS_CHECK_MAX_FILES_RESULT;
        } else if (t.mSubstate == TS_CHECK_MAX_FILES_RESULT) {
            // Two of the entries found do not count towards the limit: with 5 found, 3 are
            // compared with MAX_FILES_PER_DIRECTORY.
            if (mNumFilesFound - 2 < MAX_FILES_PER_DIRECTORY) {
                Goto(t, TS_CHECK_DIRECTORY);
            } else {
                PostTrc(kFileLimit, OPTIONS_5, "s", mGameTitle ? mGameTitle : u"");
                mUserMsg = UMSG_NONE;
                t.mSubstate = TS_FILE_LIMIT_WAIT_FOR_REPLY;
            }
        } else if (mUserMsg == UMSG_OPTION1) {
            // With the card still in place the limit ends as a cancel, for which TS_DONE shows
            // nothing more. With the card gone it becomes a failure with its own question.
            if (CheckCard(t.mCardID) == STATUS_OK) {
                t.mTaskResult = RESULT_CANCELLED;
                t.mCardStatus = STATUS_OK;
                Goto(t, TS_DONE);
            } else {
                fail(STATUS_CARD_REMOVED);
            }
        }
        break;
    case TS_CHECK_DIRECTORY:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_CHECK_DIRECTORY_RESULT;
            StartCheckDirectory(t.mCardID, dirName);
            break;
        }
        if (mTaskCheckDirectory.mCardStatus == STATUS_OK ||
            mTaskCheckDirectory.mCardStatus == STATUS_FILE_CORRUPTED)
            Goto(t, TS_OVERWRITE_ASK_USER);
        else
            Goto(t, TS_SHOW_SAVE_WARNING);
        break;
    // Reached from the space check when it found the entry, and from the directory check when just
    // the directory was there.
    case TS_OVERWRITE_ASK_USER:
        if (t.mSubstate == TS_START) {
            PostTrc(kOverwriteSave, OPTIONS_4_3, nullptr);
            mUserMsg = UMSG_NONE;
            t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            break;
        }
        t.mCardStatus = CheckCard(t.mCardID);
        if (t.mCardStatus != STATUS_OK) {
            fail(STATUS_CARD_REMOVED);
        } else if (mUserMsg == UMSG_OPTION1) {
            t.mTaskResult = RESULT_CANCELLED;
            Goto(t, TS_DONE);
        } else if (mUserMsg == UMSG_OPTION2) {
            Goto(t, TS_SHOW_SAVE_WARNING);
        }
        break;
    case TS_SHOW_SAVE_WARNING:
        // From here on TS_DONE answers any failure with the save failed text, whatever the cause,
        // since the card may already have been written to.
        t.mIsSaving = true;
        PostTrc(kSaving, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
        mMsgTimer.SetDefault();
        Goto(t, mTaskCheckSpace.mEntryFound ? TS_SAVE_DIRECTORY_FILES : TS_CREATE_DIRECTORY);
        break;
    case TS_CREATE_DIRECTORY:
        if (t.mSubstate == TS_START) {
            BeginRequest();
            sceMcMkdir(t.mCardID.port, t.mCardID.slot, dirName);
            t.mSubstate = TS_CREATE_DIRECTORY_RESULT;
        } else if (mCardStatus != STATUS_OK) {
            fail(mCardStatus);
        } else {
            Goto(t, TS_SAVE_DIRECTORY_FILES);
        }
        break;
    case TS_SAVE_DIRECTORY_FILES:
        // The old icon.sys is not deleted: each file written over is
        // replaced whole at its close, and icon.sys comes last, so a save
        // cut off anywhere leaves the old save or the new one.
        Goto(t, TS_SAVE_STATIC_ICON);
        [[fallthrough]];
    case TS_SAVE_STATIC_ICON:
    case TS_SAVE_COPY_ICON:
    case TS_SAVE_DELETE_ICON: {
        // The icons in order; a missing copy or delete icon is skipped.
        const bool isStatic = t.mState == TS_SAVE_STATIC_ICON, isCopy = t.mState == TS_SAVE_COPY_ICON;
        const char *name = isStatic ? dir.staticIconFilename
                           : isCopy ? dir.copyIconFilename
                                    : dir.deleteIconFilename;
        const char *data = isStatic ? dir.staticIconData : isCopy ? dir.copyIconData : dir.deleteIconData;
        const int size = isStatic ? dir.staticIconDataSize
                         : isCopy ? dir.copyIconDataSize
                                  : dir.deleteIconDataSize;
        const TaskState next = isStatic ? TS_SAVE_COPY_ICON
                               : isCopy ? TS_SAVE_DELETE_ICON
                                        : TS_CHECK_DUMMY_FILE;
        // The static icon is not optional and goes to the writer even when its data is null.
        if (!isStatic && !data) {
            Goto(t, next);
            break;
        }
        // Relies on each of the three write states being followed directly by its _RESULT state in
        // TaskState: TS_SAVE_COPY_ICON plus 1 has to be TS_SAVE_COPY_ICON_RESULT. An enumerator
        // put between them would break the chain.
        Goto(t, static_cast<TaskState>(t.mState + 1));
        StartSaveFile(t.mCardID, dirName, name, data, size);
        break;
    }
    case TS_SAVE_STATIC_ICON_RESULT:
        written(TS_SAVE_COPY_ICON);
        break;
    case TS_SAVE_COPY_ICON_RESULT:
        written(TS_SAVE_DELETE_ICON);
        break;
    case TS_SAVE_DELETE_ICON_RESULT:
        if (!written(TS_CHECK_DUMMY_FILE))
            break;
        [[fallthrough]];
    case TS_CHECK_DUMMY_FILE:
        // The save gets a file named after its directory. If the data file has that name it fills
        // the role itself: directory GAME01 with file GAME01 needs no dummy, while file SLOT1 has
        // GAME01/GAME01 written first.
        if (!std::strcmp(fileName, dirName)) {
            Goto(t, TS_OPEN_FILE);
            break;
        }
        Goto(t, TS_CHECK_DUMMY_FILE_RESULT);
        StartSaveFile(t.mCardID, dirName, dirName, gPs2DummyFileData, static_cast<int>(gPs2DummyFileSize));
        break;
    case TS_CHECK_DUMMY_FILE_RESULT:
        written(TS_OPEN_FILE);
        break;
    case TS_OPEN_FILE:
        if (t.mSubstate == TS_START) {
            // The old data file is written over, not deleted first.
            t.mSubstate = TS_OPEN_FILE;
        } else if (t.mSubstate == TS_OPEN_FILE) {
            char path[80];
            std::snprintf(path, sizeof(path), "/%s/%s", dirName, fileName);
            BeginRequest();
            t.mFileDescriptor = SceOpenFile(t.mCardID, path, 0x203);
            t.mSubstate = TS_OPEN_FILE_RESULT;
        } else if (mCardStatus != STATUS_OK) {
            fail(mCardStatus);
        } else {
            // Hands the open file to the caller, who writes the data; the flow then waits for
            // UMSG_WRITE_COMPLETE. mUserMsg is cleared below so that an older reply cannot end
            // that wait.
            mMsg.mMsg = LMSG_OPEN_FILE_DONE;
            mMsg.mTaskResult = RESULT_SUCCESS;
            mMsg.mCardStatus = STATUS_OK;
            mMsg.info.openResult.fileHandle = t.mFileDescriptor;
            mMsg.info.openResult.fileName = t.mFileInfo.fileName;
            mUserMsg = UMSG_NONE;
            Goto(t, TS_WRITE_WAIT);
        }
        break;
    case TS_WRITE_WAIT:
        if (t.mSubstate == TS_START) {
            // Sent one pass after LMSG_OPEN_FILE_DONE, because mMsg holds one message and the
            // second would overwrite the first.
            mMsg.mMsg = LMSG_WRITE_READY;
            // Only this save's writes count, not a record left by an earlier one.
            mTaskWrite.mTaskResult = RESULT_SUCCESS;
            mTaskWrite.mCardStatus = STATUS_OK;
            t.mSubstate = TS_WRITE_WAIT;
        } else if (mTaskWrite.mTaskResult != RESULT_SUCCESS) {
            SceCloseFile(t.mFileDescriptor);
            fail(mTaskWrite.mCardStatus);
        } else if (mUserMsg == UMSG_WRITE_COMPLETE) {
            // Opens a request for the close, so that its outcome is in mCardStatus when
            // TS_SAVE_ICON_SYS looks.
            BeginRequest();
            SceCloseFile(t.mFileDescriptor);
            Goto(t, TS_SAVE_ICON_SYS);
        }
        break;
    case TS_SAVE_ICON_SYS:
        // The data file's close commits it; a failed one ends the save.
        if (mCardStatus != STATUS_OK) {
            fail(mCardStatus);
            break;
        }
        Goto(t, TS_SAVE_ICON_SYS_RESULT);
        StartSaveFile(t.mCardID, dirName, gPs2IconSysFileName, dir.iconSysData, dir.iconSysDataSize);
        break;
    case TS_SAVE_ICON_SYS_RESULT:
        // Sets the result itself instead of using written, because TS_DONE needs RESULT_SUCCESS to
        // show the saved text and mTaskResult still dates from the space check.
        if (mTaskSaveFile.mTaskResult == RESULT_SUCCESS) {
            t.mTaskResult = RESULT_SUCCESS;
            t.mCardStatus = STATUS_OK;
            Goto(t, TS_DONE);
        } else {
            fail(mTaskSaveFile.mCardStatus);
        }
        break;
    // Takes two confirmations before formatting, then sends the flow back to the card check, so
    // the fresh card passes through the same steps as any other.
    case TS_FORMAT:
        switch (t.mSubstate) {
        case TS_START:
            PostQuestion(kFormatOffer, OPTIONS_4_3, PortStr(t.mCardID, true));
            t.mConfirmedByUser = false;
            t.mSubstate = TS_FORMAT_WAIT_FOR_USER_CONFIRMATION;
            break;
        case TS_FORMAT_WAIT_FOR_USER_CONFIRMATION: {
            const CardStatus c = CheckCard(t.mCardID);
            // STATUS_CARD_UNFORMATTED is what this step expects, so it does not count as a
            // removal. The removal is just noted here and acts once the user replies; putting a
            // card back does not undo it.
            if (c == STATUS_NO_CARD || c == STATUS_CARD_CHANGED) {
                t.mTaskResult = RESULT_FAILED;
                t.mCardStatus = STATUS_CARD_REMOVED;
            }
            if (mUserMsg == UMSG_OPTION1) {
                t.mTaskResult = RESULT_CANCELLED;
                Goto(t, TS_DONE);
            } else if (mUserMsg == UMSG_OPTION2) {
                if (t.mCardStatus == STATUS_CARD_REMOVED) {
                    Goto(t, TS_DONE);
                } else if (!t.mConfirmedByUser) {
                    PostQuestion(kFormatConfirm, OPTIONS_4_3, PortStr(t.mCardID, true));
                    t.mConfirmedByUser = true;
                } else {
                    PostTrc(kFormatting, OPTIONS_NONE, "s", PortStr(t.mCardID, true));
                    mMsgTimer.SetDefault();
                    t.mSubstate = TS_FORMAT;
                }
            }
            break;
        }
        case TS_FORMAT:
            t.mSubstate = TS_CHECK_FORMAT_RESULT;
            mTaskFormat.Init(false);
            mTaskFormat.mCardID = t.mCardID;
            StartTask(&mTaskFormat);
            break;
        case TS_CHECK_FORMAT_RESULT:
            if (mTaskFormat.mCardStatus == STATUS_OK) {
                PostTrc(kFormatted, OPTIONS_NONE, nullptr);
                mMsgTimer.SetDefault();
                // A substate of TS_FORMAT, handled below, and not the state of the same name. The
                // extra pass lets the formatted notice stay up before the card is looked at.
                t.mSubstate = TS_CHECK_CARD;
            } else {
                PostQuestion(kFormatFailed, OPTIONS_4_3, PortStr(t.mCardID, true));
                t.mSubstate = TS_WAIT_FOR_USER_REPLY;
            }
            break;
        case TS_CHECK_CARD:
            if (CheckCard(t.mCardID) == STATUS_OK)
                Goto(t, TS_CHECK_CARD);
            else
                fail(STATUS_CARD_REMOVED);
            break;
        default:
            if (mUserMsg != UMSG_NONE) {
                // The status is still unformatted and no write has begun, so TS_DONE adds no
                // second question to either result.
                t.mTaskResult = mUserMsg == UMSG_OPTION1 ? RESULT_RETRY : RESULT_CANCELLED;
                Goto(t, TS_DONE);
            }
            break;
        }
        break;
    // First pass tells the user, a later one takes the reply, and the last hands over to
    // FinishFlow. Failures without a text of their own, and cancels, go straight from the first
    // pass to the last.
    case TS_DONE:
        if (t.mSubstate == TS_START) {
            t.mSubstate = TS_END;
            const char16_t *port = PortStr(t.mCardID, true);
            if (t.mTaskResult == RESULT_SUCCESS) {
                // An autosave must not stop for a reply, so the saved text is shown for the
                // timer's span and the flow then ends by itself.
                if (mIsAutosaveEnabled) {
                    PostTrc(kSaved, OPTIONS_NONE, nullptr);
                    mMsgTimer.SetDefault();
                } else {
                    PostTrc(kSaved, OPTIONS_5, nullptr);
                    mUserMsg = UMSG_NONE;
                    t.mSubstate = TS_WAIT_FOR_USER_REPLY;
                }
            } else if (t.mTaskResult != RESULT_CANCELLED) {
                // Tested ahead of the status, so a card pulled during writing gives the save
                // failed text and not the card removed one.
                if (t.mIsSaving) {
                    PostQuestion(kSaveFailed, OPTIONS_4_3, port);
                    t.mSubstate = TS_WAIT_FOR_USER_REPLY;
                } else if (t.mCardStatus == STATUS_NO_CARD || t.mCardStatus == STATUS_INSUFFICIENT_SPACE) {
                    PostTrc(t.mCardStatus == STATUS_NO_CARD ? kNoCardNeeded : kNoSpaceNeeded, OPTIONS_4_3,
                            "sd", port, t.mSpaceNeeded);
                    mUserMsg = UMSG_NONE;
                    t.mSubstate = TS_WAIT_FOR_USER_REPLY;
                } else if (t.mCardStatus == STATUS_CARD_REMOVED) {
                    PostQuestion(kCardRemoved, OPTIONS_3_4, port);
                    t.mSubstate = TS_WAIT_FOR_USER_REPLY;
                }
            }
            break;
        }
        if (t.mSubstate == TS_WAIT_FOR_USER_REPLY) {
            if (mUserMsg == UMSG_NONE)
                break;
            // A finished save stays a success whatever the reply. For a failure, option 1 gives
            // RESULT_RETRY, which is passed to the caller: this flow does not restart itself.
            if (t.mTaskResult != RESULT_SUCCESS)
                t.mTaskResult = mUserMsg == UMSG_OPTION1 ? RESULT_RETRY : RESULT_CANCELLED;
            t.mSubstate = TS_END;
            break;
        }
        // If the card is pulled while the saved text is up, the result stays RESULT_SUCCESS but
        // the status becomes STATUS_CARD_REMOVED.
        FinishFlow(t, kSaveRule, LMSG_TRC_SAVEFILE_DONE);
        break;
    default:
        break;
    }
}

} // namespace Ovurmc
