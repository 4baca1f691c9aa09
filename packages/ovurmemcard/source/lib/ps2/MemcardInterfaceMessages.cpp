// The handlers of the card layer's messages: the data file's transfer, the
// required messages and their filter, completions and the removal watch.

#include <cstring>

#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcTables.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcTaskManager.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

namespace OvurmcIface {

namespace L = Ovurmc;

namespace {
// Null means the table has no row for this id; _ProcessGuidelinesMessage then shows the message
// whatever the masks say.
const Tables::FilterRow *FilterRowOf(uint32_t id) {
    for (const auto &r : Tables::kMessageFilter)
        if (r.mMsgId == id)
            return &r;
    return nullptr;
}
bool SameCard(const L::CardID &a, const L::CardID &b) {
    return a.port == b.port && a.slot == b.slot;
}
} // namespace

void MemcardInterfaceImpl::_ClearMessage() {
    // The game is called only while a message is up, so a second call does not clear twice; the
    // layer is sent UMSG_NONE on every call.
    if (mMessageShowing) {
        mIGame->ClearMessage();
        mMessageShowing = false;
    }
    mIMemcard->SendMessage(L::UMSG_NONE, 0);
}

// The options array lives on this stack frame, so the game has to take the pointers it needs
// before ShowMessage returns.
void MemcardInterfaceImpl::_ShowGuidelinesMessage(const L::Message *m) {
    mUserChoice = CHOICE_NONE;
    const char16_t *options[4] = {};
    // Caps at the four slots of options: a message with 6 options shows its first 4, and
    // MessageDone maps no fifth choice either.
    const uint32_t n = m->info.trc.mNumOptions < 4 ? m->info.trc.mNumOptions : 4;
    for (uint32_t i = 0; i < n; ++i)
        options[i] = m->info.trc.mOptions[i].mMsg;
    // Has to come before ShowMessage, or it would take the new message down instead of the old
    // one.
    _ClearMessage();
    mIGame->ShowMessage(m->info.trc.mMsg, n, options);
    mMessageShowing = true;
}

// Decides between showing a message and answering it for the player. The categories hidden by
// SetMessage, autosave and the task manager are joined, forced ones are taken out, and the message
// is suppressed only if its table row has a category bit left in that set.
void MemcardInterfaceImpl::_ProcessGuidelinesMessage(const L::Message *m) {
    // A local copy, so the bits added by autosave and the task manager count for this message
    // alone and mHiddenMessages stays as SetMessage left it.
    uint32_t hidden = mHiddenMessages;
    if (mAutosaveEnabled && SameCard(mActiveCard, mAutosaveCard) && IsTrustedCard())
        hidden |= ID_SAVE_READY;
    hidden |= mTaskManager->FilterGuidelinesMessage(m);
    // Done last, so forcing beats all three sources. With hidden at 0x5 and forced at 0x4, only
    // 0x1 stays hidden.
    hidden &= ~mForceMessages;
    const Tables::FilterRow *row = FilterRowOf(m->info.trc.mMsgId);
    if (!row || !(hidden & row->mCategory))
        return _ShowGuidelinesMessage(m);
    // A message without options, or whose row names no answer, is simply expired. With options, an
    // mAnswer of 1 picks the first and any other nonzero value the second.
    L::UserMessage answer = L::UMSG_EXPIRE_DELAY;
    if (m->info.trc.mNumOptions != 0 && row->mAnswer != 0)
        answer = row->mAnswer == 1 ? L::UMSG_OPTION1 : L::UMSG_OPTION2;
    mIMemcard->SendMessage(answer, 0);
}

// Maps by offset, so both enums must number their four options consecutively: CHOICE_OPTION3
// becomes UMSG_OPTION1 + 2. A choice outside that range is sent as UMSG_NONE.
void MemcardInterfaceImpl::MessageDone(MessageChoices choice) {
    mUserChoice = choice;
    L::UserMessage u = L::UMSG_NONE;
    if (choice >= CHOICE_OPTION1 && choice <= CHOICE_OPTION4)
        u = static_cast<L::UserMessage>(L::UMSG_OPTION1 + (choice - CHOICE_OPTION1));
    mIMemcard->SendMessage(u, 0);
}

// Hide and force undo each other, so a bit set by one is removed from the other mask. Any other
// state clears both and leaves the decision to the remaining filters. Hiding 0x70001 and then
// showing 0x30001 leaves 0x40000 hidden.
void MemcardInterfaceImpl::SetMessage(MessageState state, unsigned ids) {
    if (state == MESSAGE_HIDE) {
        mHiddenMessages |= ids;
        mForceMessages &= ~ids;
    } else if (state == MESSAGE_FORCE) {
        mForceMessages |= ids;
        mHiddenMessages &= ~ids;
    } else {
        mHiddenMessages &= ~ids;
        mForceMessages &= ~ids;
    }
}

// Common end of most requests. mActiveTask is cleared before CompleteTask, so HasActiveTask() is
// already false while the result is delivered. mActiveSubtask is not touched; the delete handler
// resets its own before coming here.
void MemcardInterfaceImpl::Complete(TaskResult r, CardStatus s, L::CardStatus layerStatus, const void *data) {
    mActiveTask = TASK_NONE;
    _ClearMessage();
    mTaskManager->CompleteTask(r, s, data);
    // Runs after CompleteTask, so the outcome of the request is delivered before CardRemoved() is
    // called.
    if (mAutosaveEnabled && (layerStatus == L::STATUS_NO_CARD || layerStatus == L::STATUS_CARD_CHANGED ||
                             layerStatus == L::STATUS_CARD_REMOVED))
        _DisableAutosave();
}

void MemcardInterfaceImpl::Complete(const L::Message *m, const void *data) {
    Complete(_TranslateTaskResult(m->mTaskResult), _TranslateCardStatus(m->mCardStatus), m->mCardStatus,
             data);
}

void MemcardInterfaceImpl::_ProcessCheckCard(const L::Message *m) {
    if (m->mMsg == L::LMSG_TRC)
        return _ProcessGuidelinesMessage(m);
    // Other messages are ignored, and the task stays active until this one arrives.
    if (m->mMsg != L::LMSG_TRC_GETCARDINFO_DONE)
        return;
    mCardInfo.Clear();
    mCardInfo.mStatus = _TranslateCardStatus(m->mCardStatus);
    mCardInfo.mCardId = _ChangeToOvurmcIfaceCardId(m->info.cardInfo.cardID);
    // A negative amount becomes 0; a plain cast would turn -1 into 4294967295.
    mCardInfo.mFreeSpace =
        static_cast<uint32_t>(m->info.cardInfo.freeSpace > 0 ? m->info.cardInfo.freeSpace : 0);
    // The request counts as a success whatever the card's condition, which travels in the status
    // and in mStatus.
    Complete(RESULT_SUCCESS, mCardInfo.mStatus, m->mCardStatus, &mCardInfo);
}

// Writing the data file.

void MemcardInterfaceImpl::FinishWrite() {
    // UMSG_WRITE_COMPLETE ends the transfer only. The save itself keeps running until
    // LMSG_TRC_SAVEFILE_DONE arrives.
    mActiveSubtask = SUBTASK_NONE;
    mIMemcard->SendMessage(L::UMSG_WRITE_COMPLETE, 0);
    mFilehandle = nullptr;
}

// Chains the writes one message at a time: file header, user header and body for FORMAT_LAYER2,
// the body alone otherwise. Each LMSG_WRITE_DONE is matched to mActiveSubtask, so the subtask has
// to be set before the Write it describes.
void MemcardInterfaceImpl::WriteStep(const L::Message *m) {
    const uint32_t hs = mFileHeader.mUserHeaderSize, bs = mFileHeader.mUserBodySize;
    // Only the handle is kept here; writing waits for LMSG_WRITE_READY.
    if (m->mMsg == L::LMSG_OPEN_FILE_DONE) {
        mFilehandle = m->info.openResult.fileHandle;
        return;
    }
    auto writeBody = [&] {
        // A zero size or a null body is no error: the file then ends with whatever was written
        // before.
        if (bs != 0 && mUserBody) {
            mActiveSubtask = SUBTASK_WRITE_USER_BODY;
            mIMemcard->Write(mFilehandle, mUserBody, static_cast<int>(bs));
        } else {
            FinishWrite();
        }
    };
    if (m->mMsg == L::LMSG_WRITE_READY) {
        if (mDataFormat == FORMAT_LAYER2) {
            mActiveSubtask = SUBTASK_WRITE_FILE_HEADER;
            mIMemcard->Write(mFilehandle, mFileHeaderBytes, FileHeader::kSize);
        } else {
            writeBody();
        }
        return;
    }
    // LMSG_WRITE_DONE: a count other than the one asked fails the save; the
    // flow sees the failed write and never writes icon.sys.
    const int asked = mActiveSubtask == SUBTASK_WRITE_FILE_HEADER   ? static_cast<int>(FileHeader::kSize)
                      : mActiveSubtask == SUBTASK_WRITE_USER_HEADER ? static_cast<int>(hs)
                                                                    : static_cast<int>(bs);
    // If 600 bytes of a 1000-byte body were written, the save fails even though the layer reports
    // RESULT_SUCCESS.
    if (m->mTaskResult != RESULT_SUCCESS || m->info.writeResult.bytesWritten != asked) {
        // An error the layer has already recorded is kept; only an apparent success is turned into
        // STATUS_RANGE_ERROR.
        if (auto *layer = GetCardLayer(); layer && layer->mTaskWrite.mTaskResult == RESULT_SUCCESS) {
            layer->mTaskWrite.mTaskResult = RESULT_FAILED;
            layer->mTaskWrite.mCardStatus = L::STATUS_RANGE_ERROR;
        }
        mActiveSubtask = SUBTASK_NONE;
        return;
    }
    if (mActiveSubtask == SUBTASK_WRITE_FILE_HEADER) {
        if (hs != 0 && mUserHeader) {
            mActiveSubtask = SUBTASK_WRITE_USER_HEADER;
            mIMemcard->Write(mFilehandle, mUserHeader, static_cast<int>(hs));
        } else {
            writeBody();
        }
    } else if (mActiveSubtask == SUBTASK_WRITE_USER_HEADER) {
        writeBody();
    } else {
        FinishWrite();
    }
}

void MemcardInterfaceImpl::_ProcessSave(const L::Message *m) {
    switch (m->mMsg) {
    case L::LMSG_TRC:
        // Ids 24 and 28 withdraw IsResettable() until another message id or a done message
        // arrives.
        if (m->info.trc.mMsgId == 24 || m->info.trc.mMsgId == 28) {
            mIsResettable = false;
        } else {
            // Takes the previous message down at once, even if the new one is then filtered and
            // never shown.
            _ClearMessage();
            mIsResettable = true;
        }
        return _ProcessGuidelinesMessage(m);
    case L::LMSG_OPEN_FILE_DONE:
    case L::LMSG_WRITE_READY:
    case L::LMSG_WRITE_DONE:
        return WriteStep(m);
    case L::LMSG_TRC_SAVECHECK_DONE:
    case L::LMSG_TRC_SAVEFILE_DONE:
        mIsResettable = true;
        // A mere save check does not count, since nothing was written. The note is made while
        // mActiveCard and mEntryName[0] still describe this save, before Complete hands control to
        // the task manager.
        if (m->mMsg == L::LMSG_TRC_SAVEFILE_DONE && m->mTaskResult == RESULT_SUCCESS)
            NoteAutosaveCard();
        return Complete(m, EntryPart(mEntryName[0]));
    default:
        return;
    }
}

// Reading it.

void MemcardInterfaceImpl::FinishRead() {
    // Ends the transfer on success and on cancel alike. It carries no judgement of the data, which
    // the layer asks for with LMSG_CHECK_DATA_INTEGRITY.
    mActiveSubtask = SUBTASK_NONE;
    mIMemcard->SendMessage(L::UMSG_READ_COMPLETE, 0);
    mFilehandle = nullptr;
}

// Drives a load from the found file to its last read, with mActiveSubtask naming what each
// LMSG_READ_DONE brought. LMSG_FILE_INFO has to arrive before the first read, because mFileSize
// sets the length of a raw read and is what the FORMAT_LAYER2 header is checked against.
void MemcardInterfaceImpl::ReadStep(const L::Message *m) {
    const uint32_t hs = mFileHeader.mUserHeaderSize, bs = mFileHeader.mUserBodySize;
    auto readBodyOrFinish = [&] {
        if (bs == 0 || !mLoadBody)
            return FinishRead();
        mActiveSubtask = SUBTASK_READ_USER_BODY;
        mIMemcard->Seek(mFilehandle, static_cast<int>(hs), L::SF_CUR);
    };
    switch (m->mMsg) {
    case L::LMSG_FIND_FILE_DONE:
        // TrcLoadFile has not been started at this point, so no LMSG_TRC_LOADFILE_DONE would come
        // to end the request.
        if (m->mTaskResult != RESULT_SUCCESS)
            return Complete(m, EntryPart(mEntryName[0]));
        mIMemcard->TrcLoadFile(mActiveCard, mFileInfo);
        return;
    case L::LMSG_FILE_INFO:
        mFileSize = static_cast<uint32_t>(m->info.fileInfo.fileSize > 0 ? m->info.fileInfo.fileSize : 0);
        return;
    case L::LMSG_OPEN_FILE_DONE:
        mFilehandle = m->info.openResult.fileHandle;
        return;
    case L::LMSG_READ_READY:
        if (mDataFormat == FORMAT_LAYER2) {
            mActiveSubtask = SUBTASK_READ_FILE_HEADER;
            // Wipes the header of an earlier request, so none of its bytes can be mistaken for
            // this file's.
            std::memset(mFileHeaderBytes, 0, sizeof(mFileHeaderBytes));
            mIMemcard->Read(mFilehandle, mFileHeaderBytes, FileHeader::kSize);
            return;
        }
        // A raw file has no header of its own, so the game is offered the whole file as the body,
        // with a header size of 0.
        if (!mLoadBody) {
            char *header = mLoadHeader;
            mTaskStatus = mIGame->LoadReady(mEntryName[0], 0, mFileSize, header, mLoadBody);
            mLoadHeader = header;
            if (mTaskStatus == TASK_CANCEL || !mLoadBody)
                return FinishRead();
        }
        mActiveSubtask = SUBTASK_READ_USER_BODY;
        // Makes the expected count right when LMSG_READ_DONE comes back, since bs is taken from
        // this field on each call. A raw file of 4096 bytes must then deliver exactly 4096.
        mFileHeader.mUserBodySize = mFileSize;
        mIMemcard->Read(mFilehandle, mLoadBody, static_cast<int>(mFileSize));
        return;
    case L::LMSG_SEEK_DONE:
        if (m->mTaskResult != RESULT_SUCCESS)
            return FinishRead();
        mIMemcard->Read(mFilehandle, mLoadBody, static_cast<int>(bs));
        return;
    case L::LMSG_READ_DONE:
        break;
    default:
        return;
    }
    const int asked = mActiveSubtask == SUBTASK_READ_FILE_HEADER   ? static_cast<int>(FileHeader::kSize)
                      : mActiveSubtask == SUBTASK_READ_USER_HEADER ? static_cast<int>(hs)
                                                                   : static_cast<int>(bs);
    if (m->mTaskResult != RESULT_SUCCESS || m->info.readResult.bytesRead != asked) {
        // A short read is a failed load, never a half-filled record.
        if (auto *layer = GetCardLayer(); layer && layer->mTaskRead.mTaskResult == RESULT_SUCCESS) {
            layer->mTaskRead.mTaskResult = RESULT_FAILED;
            layer->mTaskRead.mCardStatus = L::STATUS_RANGE_ERROR;
        }
        mActiveSubtask = SUBTASK_NONE;
        // If the layer still asks about the data, Verdict now answers that it is corrupt.
        mTaskStatus = TASK_CANCEL;
        return;
    }
    if (mActiveSubtask == SUBTASK_READ_FILE_HEADER) {
        mFileHeader.Fetch(mFileHeaderBytes);
        // Sizes from the card are trusted only when they add up to the file.
        if (!mFileHeader.IsSound(mFileSize)) {
            mTaskStatus = TASK_CANCEL;
            return FinishRead();
        }
        // The game is asked for buffers only if the caller gave neither, and only now, because the
        // header has just revealed both sizes.
        if (!mLoadHeader && !mLoadBody) {
            mTaskStatus = mIGame->LoadReady(EntryPart(mEntryName[0]), mFileHeader.mUserHeaderSize,
                                            mFileHeader.mUserBodySize, mLoadHeader, mLoadBody);
            if (mTaskStatus == TASK_CANCEL)
                return FinishRead();
        }
        if (mFileHeader.mUserHeaderSize != 0 && mLoadHeader) {
            mActiveSubtask = SUBTASK_READ_USER_HEADER;
            mIMemcard->Read(mFilehandle, mLoadHeader, static_cast<int>(mFileHeader.mUserHeaderSize));
            return;
        }
        return readBodyOrFinish();
    }
    if (mActiveSubtask == SUBTASK_READ_USER_HEADER) {
        // The user header was read in full, so the file position already stands at the body and no
        // seek is needed.
        if (bs != 0 && mLoadBody) {
            mActiveSubtask = SUBTASK_READ_USER_BODY;
            mIMemcard->Read(mFilehandle, mLoadBody, static_cast<int>(bs));
            return;
        }
        return FinishRead();
    }
    FinishRead();
}

// Answers the layer's question whether the loaded data can be used. A raw file carries no
// signature, so the game judges it; otherwise the signature of each loaded part is recomputed and
// compared with the one in the file header.
void MemcardInterfaceImpl::Verdict() {
    bool ok;
    if (mTaskStatus == TASK_CANCEL) {
        ok = false;
    } else if (mDataFormat == FORMAT_RAW) {
        ok = mIGame->CheckLoadedData(mLoadBody) == DATA_OK;
    } else {
        // A part without a buffer is not checked: with mLoadHeader null, a matching body signature
        // and sound sizes are enough.
        ok = mFileHeader.IsSound(mFileSize) &&
             !(mLoadHeader && _CalcSignature(mLoadHeader, mFileHeader.mUserHeaderSize) !=
                                  mFileHeader.mUserHeaderSignature) &&
             !(mLoadBody &&
               _CalcSignature(mLoadBody, mFileHeader.mUserBodySize) != mFileHeader.mUserBodySignature);
    }
    mIMemcard->SendMessage(ok ? L::UMSG_DATA_OK : L::UMSG_DATA_CORRUPT, 0);
}

// Three messages concern the load as a whole; everything else is handed on as a transfer step.
void MemcardInterfaceImpl::_ProcessLoad(const L::Message *m) {
    switch (m->mMsg) {
    case L::LMSG_TRC:
        return _ProcessGuidelinesMessage(m);
    case L::LMSG_CHECK_DATA_INTEGRITY:
        return Verdict();
    case L::LMSG_TRC_LOADFILE_DONE:
        // Only a successful load is noted, so a failed one never lets autosave skip the overwrite
        // question for that entry.
        if (m->mTaskResult == RESULT_SUCCESS)
            NoteAutosaveCard();
        return Complete(m, EntryPart(mEntryName[0]));
    default:
        return ReadStep(m);
    }
}

// Finds and the start-up check.

void MemcardInterfaceImpl::_ProcessFindEntries(const L::Message *m) {
    // Each LMSG_FILE_INFO hands one file to FoundEntry() and leaves the request active.
    // LMSG_TRC_LIST_DONE completes it with no data, because the entries have been delivered by
    // then.
    if (m->mMsg == L::LMSG_TRC)
        return _ProcessGuidelinesMessage(m);
    if (m->mMsg == L::LMSG_TRC_LIST_DONE)
        return Complete(m, nullptr);
    if (m->mMsg != L::LMSG_FILE_INFO)
        return;
    mEntryInfo.Clear();
    const char *reported = m->info.fileInfo.fileName ? m->info.fileInfo.fileName : "";
    // The zero fill and a copy of at most 63 characters keep the name terminated; a longer one is
    // cut.
    std::memset(mFoundName, 0, sizeof(mFoundName));
    std::strncpy(mFoundName, reported, sizeof(mFoundName) - 1);
    const int size = m->info.fileInfo.fileSize;
    if (mNameType == NAME_ENTRY) {
        mEntryInfo.mName = const_cast<char *>(EntryPart(mFoundName));
        mEntryInfo.mEntryBlocks = static_cast<uint32_t>(size > 0 ? size : 0);
        // For NAME_ENTRY, mTaskResult is used as a byte count, from which the file header is
        // deducted: FileHeader::kSize + 500 leaves 500 bytes of user data. A count below kSize
        // cannot hold a header and marks the entry as corrupted. The 64-bit types keep the
        // difference signed.
        const int64_t d = int64_t(m->mTaskResult) - int64_t(FileHeader::kSize);
        mEntryInfo.mUserDataSize = d < 0 ? 0 : static_cast<uint32_t>(d);
        mEntryInfo.mStatus = d < 0 ? STATUS_ENTRY_CORRUPTED : _TranslateCardStatus(m->mCardStatus);
    } else {
        char *name = mFoundName;
        // Keeps what follows the last separator, so DIR/FILE is reported as FILE.
        if (mNameType == NAME_FILE)
            for (char *p = mFoundName; *p; ++p)
                if (*p == '/' || *p == '\\')
                    name = p + 1;
        mEntryInfo.mName = name;
        const uint32_t bytes = static_cast<uint32_t>(size > 0 ? size : 0);
        // Whole blocks plus one for the rest: 2500 bytes with an mBlockSize of 1024 give 2 + 1 =
        // 3. The fallback size prevents a division by zero when mBlockSize is not set.
        mEntryInfo.mEntryBlocks = bytes / (mBlockSize ? mBlockSize : L::PS2_CLUSTER_SIZE) + 1;
        mEntryInfo.mStatus = STATUS_OK;
        mEntryInfo.mUserDataSize = bytes;
    }
    mEntryInfo.mTime.mCreated = _ChangeFileTime(m->info.fileInfo.fileTime.created);
    mEntryInfo.mTime.mLastModified = _ChangeFileTime(m->info.fileInfo.fileTime.lastModified);
    mEntryInfo.mTime.mLastAccessed = 0;
    mTaskManager->FoundEntry(&mEntryInfo);
}

// The layer asks about one directory at a time. Matches are collected in mSaveTypeExist and
// mEntryFound, from which the later question and the final result are answered.
void MemcardInterfaceImpl::_ProcessBootupCheck(const L::Message *m) {
    switch (m->mMsg) {
    case L::LMSG_TRC:
        // Patterns matched before a message no longer count after it, while mEntryFound keeps its
        // value.
        std::memset(mSaveTypeExist, 0, sizeof(mSaveTypeExist));
        return _ProcessGuidelinesMessage(m);
    case L::LMSG_IS_IT_YOUR_DIRECTORY: {
        bool any = false;
        const char *name = m->info.directoryInfo.name ? m->info.directoryInfo.name : "";
        for (uint32_t i = 0; i < mNumEntryNamePattern; ++i)
            if (OvurmcUtils::Wildcard(name, mEntryName[i])) {
                // There is no early exit: one directory can match several patterns, and each needs
                // its own flag for the question about all save types.
                any = true;
                mEntryFound = true;
                mSaveTypeExist[i] = true;
            }
        mIMemcard->SendMessage(any ? L::UMSG_YES : L::UMSG_NO, 0);
        return;
    }
    case L::LMSG_CHECK_ALL_SAVE_TYPES_EXISTS: {
        // Starts as true, so zero patterns answer UMSG_YES, while a single unmatched pattern is
        // enough for UMSG_NO.
        bool all = true;
        for (uint32_t i = 0; i < mNumEntryNamePattern; ++i)
            all = all && mSaveTypeExist[i];
        mIMemcard->SendMessage(all ? L::UMSG_YES : L::UMSG_NO, 0);
        return;
    }
    case L::LMSG_TRC_STARTGAME_DONE: {
        // Lives on the stack, so the pointer passed to Complete is valid only during that call.
        BootupCheckResults results;
        results.mFirstGoodCard = _ChangeToOvurmcIfaceCardId(m->info.cardInfo.cardID);
        results.mEntryFound = mEntryFound;
        results.mNumBlocksNeeded =
            m->mCardStatus == L::STATUS_EXIT_TO_CARD_MANAGER ? mStartGameInfo.totalBlocksNeeded : 0;
        return Complete(RESULT_SUCCESS, _TranslateCardStatus(m->mCardStatus), m->mCardStatus, &results);
    }
    default:
        return;
    }
}

// These endings bypass Complete(), which would answer STATUS_CARD_CHANGED by turning autosave off,
// while here that status still enables it. The data passed on is the resulting AutosaveState, a
// local that is valid only during the call.
void MemcardInterfaceImpl::_ProcessSetAutosave(const L::Message *m) {
    AutosaveState state;
    if (m->mMsg == L::LMSG_TRC)
        return _ProcessGuidelinesMessage(m);
    if (m->mMsg == L::LMSG_TRC_CARDEXISTS_DONE) {
        mActiveTask = TASK_NONE;
        _ClearMessage();
        auto *layer = GetCardLayer();
        // Changed and unformatted cards are accepted too, and all three cases are reported upwards
        // as STATUS_OK.
        if (m->mCardStatus == L::STATUS_OK || m->mCardStatus == L::STATUS_CARD_CHANGED ||
            m->mCardStatus == L::STATUS_CARD_UNFORMATTED) {
            if (layer)
                layer->mIsAutosaveEnabled = true;
            state = AUTOSAVE_ENABLE;
            return mTaskManager->CompleteTask(RESULT_SUCCESS, STATUS_OK, &state);
        }
        mAutosaveEnabled = false;
        if (layer)
            layer->mIsAutosaveEnabled = false;
        state = AUTOSAVE_DISABLE;
        return mTaskManager->CompleteTask(RESULT_FAILED, _TranslateCardStatus(m->mCardStatus), &state);
    }
    // Stricter than the card check above: any status but STATUS_OK ends in AUTOSAVE_DISABLE.
    if (m->mMsg == L::LMSG_TRC_SAVECHECK_DONE) {
        mActiveTask = TASK_NONE;
        _ClearMessage();
        if (m->mCardStatus == L::STATUS_OK) {
            state = AUTOSAVE_ENABLE;
            return mTaskManager->CompleteTask(RESULT_SUCCESS, STATUS_OK, &state);
        }
        mAutosaveEnabled = false;
        state = AUTOSAVE_DISABLE;
        return mTaskManager->CompleteTask(_TranslateTaskResult(m->mTaskResult),
                                          _TranslateCardStatus(m->mCardStatus), &state);
    }
}

// Deletes.

void MemcardInterfaceImpl::ShowOwnMessage(uint32_t id) {
    // Sends a message of the library's own through the same filter as the layer's. No layer step
    // stands behind it, so an LMSG_NONE is posted afterwards to bring control back to
    // _ProcessDelete, which then looks at mUserChoice.
    mOwnMsg.Clear();
    mOwnMsg.SetTrc(id, L::Locale::GetString(static_cast<int>(id), ""), 5);
    // Answered for the player when it is not shown, so the wait below ends.
    mUserChoice = CHOICE_OPTION1;
    _ProcessGuidelinesMessage(&mOwnMsg);
    if (auto *layer = GetCardLayer()) {
        layer->mNewMsg = true;
        layer->mMsg.mMsg = L::LMSG_NONE;
    }
}

// A single delete ends with its done message. A multiple delete uses each done message to start
// the next entry, then raises message 34 or 33 and waits for the answer before it completes.
void MemcardInterfaceImpl::_ProcessDelete(const L::Message *m) {
    // Read once at the top, since mActiveSubtask is reset on the way out.
    const bool multiple = mActiveSubtask == SUBTASK_DELETE_MULTIPLE;
    if (m->mMsg == L::LMSG_TRC) {
        const uint32_t id = m->info.trc.mMsgId;
        if (id == 32) {
            mIsResettable = false;
            mDeleteStarted = true;
        } else {
            mIsResettable = true;
        }
        // A missing entry is acknowledged unseen, so the run goes on without stopping for the
        // player.
        if (multiple && id == 33 && m->mCardStatus == L::STATUS_FILE_NOT_FOUND)
            return mIMemcard->SendMessage(L::UMSG_OPTION1, 0);
        // Once deleting has begun, these ids are answered unseen but remembered; if the delete
        // then fails, message 33 is raised in their place.
        if (multiple && mDeleteStarted && (id == 7 || id == 8 || id == 39)) {
            mShowFailedMsg = true;
            return mIMemcard->SendMessage(L::UMSG_OPTION1, 0);
        }
        return _ProcessGuidelinesMessage(m);
    }
    if (m->mMsg == L::LMSG_NONE && multiple) {
        // No answer yet: the empty message is posted again, so this branch polls until
        // MessageDone() stores a choice.
        if (mUserChoice == CHOICE_NONE) {
            if (auto *layer = GetCardLayer()) {
                layer->mNewMsg = true;
                layer->mMsg.mMsg = L::LMSG_NONE;
            }
            return;
        }
        mDeleteStarted = false;
        mActiveSubtask = SUBTASK_NONE;
        TaskResult r = RESULT_SUCCESS;
        CardStatus s = STATUS_OK;
        // A remembered failure outranks the entries already deleted, so the run reports
        // STATUS_CARD_REMOVED even if some of them are gone.
        if (mShowFailedMsg) {
            r = RESULT_FAILED;
            s = STATUS_CARD_REMOVED;
            mShowFailedMsg = false;
        } else if (!mEntryFound) {
            r = RESULT_FAILED;
            s = STATUS_ENTRY_NOT_FOUND;
        }
        // With STATUS_OK as the layer status, Complete leaves autosave as it is, whatever result
        // is reported.
        return Complete(r, s, L::STATUS_OK, EntryPart(mEntryName[0]));
    }
    if (m->mMsg != L::LMSG_TRC_DELETEFILE_DONE)
        return;
    mIsResettable = true;
    if (!multiple) {
        mDeleteStarted = false;
        mActiveSubtask = SUBTASK_NONE;
        // Deleting the noted entry withdraws autosave's leave to overwrite it unasked; deleting
        // another name changes nothing.
        if (m->mTaskResult == RESULT_SUCCESS)
            mTrustedValid = mTrustedValid && std::strcmp(mEntryName[0], mTrustedEntry) != 0;
        return Complete(m, EntryPart(mEntryName[0]));
    }
    // A missing entry does not stop the run. With three entries and the second one missing, the
    // third is still tried, and the end is message 34 and a success.
    const bool skipped = m->mCardStatus == L::STATUS_FILE_NOT_FOUND;
    if (m->mTaskResult == RESULT_SUCCESS)
        mEntryFound = true;
    if (m->mTaskResult == RESULT_RETRY) {
        mDeleteStarted = false;
        mActiveSubtask = SUBTASK_NONE;
        SetMessage(MESSAGE_SHOW, 0x30001);
        return Complete(m, EntryPart(mEntryName[0]));
    }
    if (m->mTaskResult != RESULT_SUCCESS && !skipped) {
        mDeleteStarted = false;
        SetMessage(MESSAGE_SHOW, 0x70001);
        if (mShowFailedMsg)
            return ShowOwnMessage(33);
        // Reset only on this exit, because the wait behind ShowOwnMessage() still needs
        // SUBTASK_DELETE_MULTIPLE.
        mActiveSubtask = SUBTASK_NONE;
        return Complete(m, EntryPart(mEntryName[0]));
    }
    // Starts at most one delete and returns; its done message leads back here for the following
    // entry. A name that does not fit a card name is passed over without an error.
    while (mCurEntry < mNumEntries) {
        SetMessage(MESSAGE_HIDE, 0x70001);
        const char *next = mEntryList[mCurEntry++];
        if (!CardName(next, mEntryName[0]))
            continue;
        mDirInfo.directoryName = mEntryName[0];
        mIMemcard->TrcDeleteFile(mActiveCard, mFileInfo);
        return;
    }
    // Lifts the hiding set for the single entries, which could otherwise swallow the closing
    // message.
    SetMessage(MESSAGE_SHOW, 0x70001);
    ShowOwnMessage(mEntryFound ? 34 : 33);
}

// The card and entry this run last loaded or saved: only over that save
// may autosave answer the overwrite question itself.

void MemcardInterfaceImpl::NoteAutosaveCard() {
    // The serial is taken at this moment, so a card with another serial in the same slot no longer
    // matches in IsTrustedCard().
    mTrustedValid = true;
    mTrustedCard = mActiveCard;
    mTrustedSerial = Host::Memcard::GetSerial(mActiveCard.port);
    std::memcpy(mTrustedEntry, mEntryName[0], sizeof(mTrustedEntry));
}

// Port, slot, serial and entry name all have to match. A card noted with serial 5 fails once the
// port reports 6, and the overwrite question then goes through the normal filter.
bool MemcardInterfaceImpl::IsTrustedCard() const {
    return mTrustedValid && SameCard(mTrustedCard, mActiveCard) &&
           mTrustedSerial == Host::Memcard::GetSerial(mActiveCard.port) &&
           std::strcmp(mTrustedEntry, mEntryName[0]) == 0;
}

// The removal watch while autosave is on.

void MemcardInterfaceImpl::_CheckForCardRemoval() {
    // One look per call, without blocking: 0 means a card operation is still running, 1 that one
    // has finished, and anything else that none is pending, so a new query is started. Its outcome
    // is therefore seen on a later call.
    int result = 0;
    const int r = sceMcSync(1, nullptr, &result);
    if (r == 0)
        return;
    if (r == 1) {
        // Zero means the same card as before; any other result, a changed card included, ends
        // autosave. Whichever operation finished is taken for the query, so no other card call may
        // be pending when this runs.
        if (result != 0)
            _DisableAutosave();
        return;
    }
    // The outputs are null because only the result code collected by a later sceMcSync() matters.
    sceMcGetInfo(mAutosaveCard.port, mAutosaveCard.slot, nullptr, nullptr, nullptr);
}

// Does not test whether autosave is on, so each call leads to CardRemoved(); Complete() tests
// first. The messages of ID_SAVE_READY lose any hiding or forcing set through SetMessage.
void MemcardInterfaceImpl::_DisableAutosave() {
    mAutosaveEnabled = false;
    if (auto *layer = GetCardLayer())
        layer->mIsAutosaveEnabled = false;
    SetMessage(MESSAGE_SHOW, ID_SAVE_READY);
    mIGame->CardRemoved();
}

} // namespace OvurmcIface
