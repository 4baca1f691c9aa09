/*
 * Turns save, load, delete, search and card-check requests into calls on the Ovurmc card layer.
 * The TaskManager... methods hand a request to the sequencer, while the others start a single
 * step: they set mActiveTask, form the card names, fill the shared mDirInfo and mFileInfo and
 * issue the card call. Update then polls for a message and gives it to the handler of the active
 * task. A step that cannot be sent goes back to the sequencer through Refuse. Names and file
 * descriptions live in members, so starting a step overwrites those of the one before.
 */
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcTables.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcTaskManager.hpp"

namespace OvurmcIface {

namespace L = Ovurmc;

// Must throw and not return null: with a throwing operator new the compiler may run the
// constructor on whatever pointer comes back.
void *MemcardInterfaceImpl::operator new(size_t size) {
    void *p = Ovurmc::AllocateMemSize(nullptr, static_cast<unsigned>(size), 0, 0, 0);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void MemcardInterfaceImpl::operator delete(void *p, size_t size) {
    Ovurmc::FreeMemSize(p, static_cast<unsigned>(size));
}

// The order matters. Multitap support is set up before the card interface is created, and
// SetActiveCard comes last because it asks that interface for the block size. Both system and info
// are dereferenced at once and must not be null.
MemcardInterfaceImpl::MemcardInterfaceImpl(const Ovurmc::SystemInterface *system, IGameInterface *game,
                                           const GameInfo *info)
    : mISystem(*system), mIGame(game), mGameInfo(*info) {
    mTaskManager = new TaskManager(this, game);
    if (mGameInfo.mMultitapSupported)
        L::Interface::InitMultitap(true, true);
    mIMemcard = L::Interface::CreateInstance(mISystem);
    if (auto *layer = GetCardLayer())
        layer->mGameTitle = mGameInfo.mGameTitle;
    SetActiveCard(PORT1_SLOT1);
}

// The manager holds a pointer to this object, so it is destroyed while the card interface still
// exists.
MemcardInterfaceImpl::~MemcardInterfaceImpl() {
    delete mTaskManager;
    if (mIMemcard)
        mIMemcard->Release();
}

// Forwards to the sequencer.
void MemcardInterfaceImpl::TaskManagerBootupCheck(const BootupCheckParams *p, unsigned n, const char **names,
                                                  const char16_t *content) {
    mTaskManager->BootupCheck(p, n, names, content);
}
void MemcardInterfaceImpl::TaskManagerSave(const char *entry, const char *header, const char *body,
                                           const SaveInfo *info, const TitleInfo *title) {
    mTaskManager->Save(entry, header, body, info, title);
}
void MemcardInterfaceImpl::TaskManagerLoad(const char *entry, char *header, char *body,
                                           const char16_t *content, const TitleInfo *title,
                                           const char16_t *type) {
    // The last two arguments change places: here title comes before type, while the sequencer
    // takes type first.
    mTaskManager->Load(entry, header, body, content, type, title);
}
void MemcardInterfaceImpl::TaskManagerDelete(const char *entry, const char16_t *title) {
    const char *names[1] = {entry};
    mTaskManager->Delete(1, names, title);
}
void MemcardInterfaceImpl::TaskManagerFindEntries(const char *pattern, const TitleInfo *title) {
    mTaskManager->FindEntries(pattern, title);
}
void MemcardInterfaceImpl::TaskManagerCheckCard(CardId card) {
    mTaskManager->CheckCard(card);
}
void MemcardInterfaceImpl::TaskManagerSetAutosave(AutosaveState state, unsigned n, SaveReq **reqs,
                                                  const char *entry, CardId card) {
    mTaskManager->SetAutosave(state, n, reqs, entry, card);
}
void MemcardInterfaceImpl::TaskManagerSetMonitor(MonitorState state) {
    // Update reads this copy to decide whether a card check is reported as monitoring, so the
    // state has to be changed through here and not on the sequencer alone.
    mMonitorState = state;
    mTaskManager->SetMonitor(state);
}

// Positions, results, statuses and times.

L::CardID MemcardInterfaceImpl::_ChangeToOvurmcCardId(CardId id) {
    // Each card is one bit, at port * 4 + slot: port 1, slot 2 is 1 << 6, or 0x40. A value that is
    // not exactly one of these eight bits, such as two cards combined, falls through to port 0,
    // slot 0.
    for (uint16_t port = 0; port < 2; ++port)
        for (uint16_t slot = 0; slot < 4; ++slot)
            if (id == (1u << (port * 4) << slot))
                return L::CardID{port, slot};
    return L::CardID{0, 0};
}

CardId MemcardInterfaceImpl::_ChangeToOvurmcIfaceCardId(const L::CardID &id) {
    if (id.port > 3 || id.slot > 3)
        return CARD_UNKNOWN;
    return static_cast<CardId>(1u << (id.port * 4) << id.slot);
}

TaskResult MemcardInterfaceImpl::_TranslateTaskResult(TaskResult r) {
    return r >= RESULT_SUCCESS && r <= RESULT_RETRY ? r : RESULT_UNKNOWN;
}

CardStatus MemcardInterfaceImpl::_TranslateCardStatus(L::CardStatus s) {
    constexpr uint32_t n = sizeof(Tables::kCardStatus) / sizeof(Tables::kCardStatus[0]);
    // The unsigned cast turns a negative status into a huge index, so one comparison keeps both
    // ends of the table in bounds.
    return static_cast<uint32_t>(s) < n ? Tables::kCardStatus[s] : STATUS_UNKNOWN;
}

// Gives seconds since the start of 2000. Earlier years count as 2000, a month outside 1 to 12
// becomes January so that the table index stays valid, and day 0 becomes 1 because day - 1 would
// wrap.
uint32_t MemcardInterfaceImpl::_ChangeFileTime(const L::DateTime &t) {
    const uint32_t years = t.year >= 2000 ? t.year - 2000u : 0;
    const uint32_t month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    const uint32_t day = t.day >= 1 ? t.day : 1;
    // Counts the leap days passed, 2000 being a leap year itself. January 2004 has years = 4, and
    // 4 / 4 gives the one day of 2000; from March 2004 the extra 1 makes it two. For 2001, 1 / 4
    // is 0 and the extra 1 is again the day of 2000.
    uint32_t leap = years / 4;
    if (!(years % 4 == 0 && month <= 2))
        leap += 1;
    return years * 31536000u + Tables::kDaysBeforeMonth[month - 1] * 86400u + leap * 86400u +
           (day - 1) * 86400u + t.hour * 3600u + t.minute * 60u + t.second;
}

// Splits at the last slash or backslash: "a/b/c" gives directory "a/b" and file "c". Without a
// separator the directory is empty and the whole text is the file. Input is cut at 63 characters,
// and both outputs need room for kNameSize.
void MemcardInterfaceImpl::_SplitPath(const char *path, char *directory, char *file) {
    char work[64];
    std::snprintf(work, sizeof(work), "%s", path ? path : "");
    directory[0] = file[0] = 0;
    char *cut = nullptr;
    // The scan stops at the second character, so a separator in first place does not split and
    // stays part of the file name.
    for (char *p = work + std::strlen(work); p > work + 1;) {
        --p;
        if (*p == '/' || *p == '\\') {
            cut = p;
            break;
        }
    }
    auto copy = [](char *out, const char *in) {
        std::strncpy(out, in, kNameSize - 1);
        out[kNameSize - 1] = 0;
    };
    if (!cut)
        return copy(file, work);
    *cut = 0;
    copy(directory, work);
    copy(file, cut + 1);
}

uint32_t MemcardInterfaceImpl::_CalcSignature(const void *data, unsigned length) {
    return OvurmcUtils::Crc32(data, static_cast<int>(length));
}

// The title id is cut to twelve characters, then an optional hyphen and the entry follow. A result
// that does not fit in kNameSize is emptied and reported as false, so a truncated name cannot hit
// another entry.
bool MemcardInterfaceImpl::CardName(const char *entry, char *out, const char *titleId, bool hyphen) const {
    const char *id = titleId ? titleId : mGameInfo.mTitleId;
    char idCopy[13];
    std::snprintf(idCopy, sizeof(idCopy), "%s", id);
    const int n = std::snprintf(out, kNameSize, hyphen ? "%s-%s" : "%s%s", idCopy, entry ? entry : "");
    if (n < 0 || n >= kNameSize) {
        out[0] = 0;
        return false;
    }
    return true;
}

const char *MemcardInterfaceImpl::EntryPart(const char *cardName) const {
    // Twelve characters of title id, plus one for the hyphen. This relies on the id having its
    // full length; a name shorter than that gives an empty string. The result points into cardName
    // and lives only as long as it does.
    const size_t skip = mIsHyphenSeparated ? 13 : 12;
    return std::strlen(cardName) >= skip ? cardName + skip : "";
}

// Fills mDirName and mEntryName[0] together. Only a path gives two different names; otherwise the
// directory and its data file share one, hence the copy at the end. A plain file name is used as
// it is for a load but gets the title id in front for a search. On false the members may hold cut
// text, so callers must stop.
bool MemcardInterfaceImpl::FormNames(const char *text, const TitleInfo *title, bool find) {
    bool ok;
    const NameType type = title ? title->mNameType : NAME_ENTRY;
    if (title && type == NAME_PATH) {
        ok = std::strlen(text ? text : "") < 64;
        _SplitPath(text, mDirName, mEntryName[0]);
        return ok;
    }
    if (!title)
        ok = CardName(text, mDirName);
    else if (type == NAME_FILE)
        ok = find ? CardName(text, mDirName, nullptr, false)
                  : std::snprintf(mDirName, kNameSize, "%s", text ? text : "") < kNameSize;
    else
        ok = mIsHyphenSeparated ? CardName(text, mDirName, title->mTitleId, true)
                                : CardName(text, mDirName, nullptr, false);
    std::memcpy(mEntryName[0], mDirName, kNameSize);
    return ok;
}

void MemcardInterfaceImpl::Refuse(CardStatus status) {
    // The request cannot go to the card; it ends as it would have failed there.
    const MemcardTask kind = mActiveTask;
    // Both fields are cleared before CompleteTask, since the sequencer may start the next step
    // from there, and clearing them afterwards would wipe out that step. The kind is saved first
    // because it selects the data below.
    mActiveTask = TASK_NONE;
    mActiveSubtask = SUBTASK_NONE;
    BootupCheckResults results;
    const void *data = kind == TASK_BOOTUPCHECK   ? static_cast<const void *>(&results)
                       : kind == TASK_FINDENTRIES ? nullptr
                                                  : static_cast<const void *>(EntryPart(mEntryName[0]));
    mTaskManager->CompleteTask(RESULT_FAILED, status, data);
}

void MemcardInterfaceImpl::SetActiveCard(CardId id) {
    mActiveCard = _ChangeToOvurmcCardId(id);
    // The block size belongs to the card, so it is fetched again at each change. Without a card
    // interface the cluster size of 1024 stands in.
    mBlockSize = mIMemcard ? mIMemcard->GetBlockSize(mActiveCard) : L::PS2_CLUSTER_SIZE;
}

void MemcardInterfaceImpl::SetBootFlow(bool on) {
    if (auto *layer = GetCardLayer())
        layer->mIsBootFlow = on;
}

void MemcardInterfaceImpl::ClearTask() {
    if (auto *layer = GetCardLayer())
        layer->ClearTask();
    mActiveSubtask = SUBTASK_NONE;
    mActiveTask = TASK_NONE;
}

void MemcardInterfaceImpl::ConvertAsciiToSjisString(const char *text, unsigned short *out, size_t capacity) {
    if (mIMemcard)
        mIMemcard->GetSjisInterface()->Ascii2SjisString(reinterpret_cast<const unsigned char *>(text), out,
                                                        capacity);
}

// Only pointers are stored, so name and the icon buffers must outlive the request; callers pass
// member arrays or static strings. The reset at the top keeps icons of an earlier save out of a
// request that has no info.
void MemcardInterfaceImpl::FillDirectory(const char *name, const SaveInfo *info) {
    mDirInfo = L::DirectoryInfo{};
    mDirInfo.directoryName = const_cast<char *>(name);
    if (!info)
        return;
    const Ps2SaveInfo &p = info->mPs2Info;
    mDirInfo.iconSysData = p.mIconSysData;
    mDirInfo.iconSysDataSize = static_cast<int>(p.mIconSysDataSize);
    mDirInfo.staticIconData = p.mStaticIconData;
    mDirInfo.staticIconDataSize = static_cast<int>(p.mStaticIconDataSize);
    mDirInfo.staticIconFilename = p.mStaticIconFilename;
    mDirInfo.copyIconData = p.mCopyIconData;
    mDirInfo.copyIconDataSize = static_cast<int>(p.mCopyIconDataSize);
    mDirInfo.copyIconFilename = p.mCopyIconFilename;
    mDirInfo.deleteIconData = p.mDeleteIconData;
    mDirInfo.deleteIconDataSize = static_cast<int>(p.mDeleteIconDataSize);
    mDirInfo.deleteIconFilename = p.mDeleteIconFilename;
}

// Blocks for one save. With 1024-byte blocks, no icons, a 100-byte header and a 5000-byte body,
// the file is 5000 + 28 + 100 = 5128 bytes or six blocks; the table adds two and the single file
// one, nine in all.
uint32_t MemcardInterfaceImpl::CalcSaveSize(const SaveInfo *info, DataFormat format) {
    if (!info || !mIMemcard)
        return 0;
    static char placeholder[] = "XXXXXXXXXXXXXXXXXXXX";
    // FillDirectory writes the shared mDirInfo, which mFileInfo may point to, so its content is
    // set aside and restored.
    L::DirectoryInfo saved = mDirInfo;
    FillDirectory(placeholder, info);
    L::DirectoryInfo dir = mDirInfo;
    mDirInfo = saved;
    L::BlockCalculator *calc = mIMemcard->GetBlockCalculator();
    calc->Clear();
    calc->SetDirectoryInfo(mActiveCard, dir);
    const uint32_t size =
        format == FORMAT_LAYER2 ? info->mBodySize + FileHeader::kSize + info->mHeaderSize : info->mBodySize;
    // The same name as the directory's makes the calculator drop the marker file, as happens for a
    // real save whose file and directory share a name.
    calc->AddDataFile(placeholder, size);
    return calc->GetResult();
}

// The requests.

void MemcardInterfaceImpl::BootupCheck(const BootupCheckParams *params) {
    uint32_t total = 0;
    for (uint32_t i = 0; params && params->mSaveReqs && i < params->mNumSaveTypes; ++i) {
        const SaveReq *r = params->mSaveReqs[i];
        if (r && r->mSaveInfo && (r->mSaveInfo->mHeaderSize || r->mSaveInfo->mBodySize))
            total += CalcSaveSize(r->mSaveInfo, FORMAT_LAYER2) * r->mNumSaves;
    }
    mActiveTask = TASK_BOOTUPCHECK;
    mEntryFound = false;
    // Stays 0 until every pattern has been formed, so a refusal leaves no half-built list. The
    // limit check has to come before the loop, which writes one mEntryName slot per pattern.
    mNumEntryNamePattern = 0;
    if (params && params->mNumEntryNamePattern > kMaxPatterns)
        return Refuse(STATUS_CARD_ERROR);
    for (uint32_t i = 0; params && i < params->mNumEntryNamePattern; ++i)
        if (!CardName(params->mEntryNamePattern[i], mEntryName[i]))
            return Refuse(STATUS_CARD_ERROR);
    mNumEntryNamePattern = params ? params->mNumEntryNamePattern : 0;
    static char all[] = "*";
    FillDirectory(all, nullptr);
    mStartGameInfo = L::StartGameInfo{};
    mStartGameInfo.fileInfo.fileName = all;
    mStartGameInfo.fileInfo.fileByteSize = 0;
    mStartGameInfo.fileInfo.directoryInfo = &mDirInfo;
    mStartGameInfo.totalBlocksNeeded = total;
    // The port field carries the low sixteen bits of mValidCardIds here and not a port number.
    // Without params it is 1, the bit of port 0, slot 0.
    mStartGameInfo.checkCardID =
        L::CardID{static_cast<uint16_t>(params ? params->mValidCardIds & 0xFFFF : 1), 0};
    mStartGameInfo.checkAllSlots = true;
    mStartGameInfo.gameTitle = mGameInfo.mGameTitle;
    mStartGameInfo.autoSave = false;
    mIMemcard->TrcStartGame(mStartGameInfo);
}

void MemcardInterfaceImpl::SaveCheck(const char *entry, unsigned n, SaveReq **reqs) {
    SaveCheckAlternate(entry, n, reqs, nullptr);
}

void MemcardInterfaceImpl::SaveCheckAlternate(const char *entry, unsigned n, SaveReq **reqs,
                                              const TitleInfo *title) {
    // Set before any check, because Refuse reads it to choose what it reports.
    mActiveTask = TASK_SAVECHECK;
    const DataFormat format = title ? title->mDataFormat : FORMAT_LAYER2;
    const bool ok = title && title->mNameType == NAME_FILE
                        ? std::snprintf(mEntryName[0], kNameSize, "%s", entry) < kNameSize
                        : CardName(entry, mEntryName[0]);
    if (!ok || !reqs || n == 0 || !reqs[0] || !reqs[0]->mSaveInfo)
        return Refuse(STATUS_CARD_ERROR);
    mBlocksNeeded = 0;
    // Every request counts towards the space: three saves of 9 blocks and one of 20 need 47. Null
    // requests are skipped. The name, icons and file size sent along come from the first request
    // alone, which is why that one must exist.
    for (unsigned i = 0; i < n; ++i)
        if (reqs[i] && reqs[i]->mSaveInfo)
            mBlocksNeeded += CalcSaveSize(reqs[i]->mSaveInfo, format) * reqs[i]->mNumSaves;
    const SaveInfo *info = reqs[0]->mSaveInfo;
    FillDirectory(mEntryName[0], info);
    mFileInfo.fileName = mEntryName[0];
    mFileInfo.fileByteSize = static_cast<int>(
        format == FORMAT_LAYER2 ? FileHeader::kSize + info->mHeaderSize + info->mBodySize : info->mBodySize);
    mFileInfo.directoryInfo = &mDirInfo;
    mIMemcard->TrcSaveFile(mActiveCard, mFileInfo, L::SAVETASK_CHECK, mBlocksNeeded, 0);
}

void MemcardInterfaceImpl::Save(const char *entry, const char *header, const char *body,
                                const SaveInfo *info) {
    SaveAlternate(entry, header, body, info, nullptr);
}

void MemcardInterfaceImpl::SaveAlternate(const char *entry, const char *header, const char *body,
                                         const SaveInfo *info, const TitleInfo *title) {
    mActiveTask = TASK_SAVE;
    mDataFormat = title ? title->mDataFormat : FORMAT_LAYER2;
    const bool ok = title && title->mNameType == NAME_FILE
                        ? std::snprintf(mEntryName[0], kNameSize, "%s", entry) < kNameSize
                        : CardName(entry, mEntryName[0]);
    if (!ok || !info)
        return Refuse(STATUS_CARD_ERROR);
    // The caller's pointers are kept without copying the data, so both buffers must stay valid and
    // unchanged until the save has finished. The signatures are computed from them right away.
    mUserHeader = header;
    mUserBody = body;
    mFileHeader.Build(header, info->mHeaderSize, body, info->mBodySize);
    mFileHeader.Store(mFileHeaderBytes);
    FillDirectory(mEntryName[0], info);
    mFileInfo.fileName = mEntryName[0];
    // The header is built for both formats, but only FORMAT_LAYER2 counts it and the user header
    // in the file size; otherwise the file is the body alone.
    mFileInfo.fileByteSize =
        static_cast<int>(mDataFormat == FORMAT_LAYER2 ? mFileHeader.mFileSize : info->mBodySize);
    mFileInfo.directoryInfo = &mDirInfo;
    mIsResettable = true;
    mIMemcard->TrcSaveFile(mActiveCard, mFileInfo, L::SAVETASK_SAVE, 0, 0);
}

void MemcardInterfaceImpl::Load(const char *entry, char *header, char *body, const char16_t *title,
                                const char16_t *content) {
    LoadAlternate(entry, header, body, title, content, nullptr);
}

void MemcardInterfaceImpl::LoadAlternate(const char *entry, char *header, char *body, const char16_t *,
                                         const char16_t *, const TitleInfo *info) {
    mActiveTask = TASK_LOAD;
    mDataFormat = info ? info->mDataFormat : FORMAT_LAYER2;
    mNameType = info ? info->mNameType : NAME_ENTRY;
    const bool ok = FormNames(entry, info, false);
    // A name too long for the card cannot belong to an entry there, so this ends as not found.
    if (!ok)
        return Refuse(STATUS_ENTRY_NOT_FOUND);
    mLoadHeader = header;
    mLoadBody = body;
    // Nothing is read yet: the step begins with a search. The header, size and status are reset
    // first so that values of an earlier load cannot be taken for this file's.
    mFileHeader.Clear();
    mTaskStatus = TASK_CONTINUE;
    mFileSize = 0;
    FillDirectory(mDirName, nullptr);
    mFileInfo.fileName = mEntryName[0];
    mFileInfo.fileByteSize = 0;
    mFileInfo.directoryInfo = &mDirInfo;
    mIMemcard->FindFile(mActiveCard, mDirName, mEntryName[0]);
}

void MemcardInterfaceImpl::Delete(const char *entry, const char16_t *) {
    mActiveTask = TASK_DELETE;
    mActiveSubtask = SUBTASK_DELETE_SINGLE;
    if (!CardName(entry, mEntryName[0]))
        return Refuse(STATUS_ENTRY_NOT_FOUND);
    StartDelete();
}

void MemcardInterfaceImpl::DeleteMultiple(unsigned count, const char **entries, const char16_t *) {
    mActiveTask = TASK_DELETE;
    mActiveSubtask = SUBTASK_DELETE_MULTIPLE;
    mEntryList = entries;
    mNumEntries = count;
    mEntryFound = false;
    // Entry 0 is started right here, so the index already stands at the one after it. The list
    // itself is not copied and must outlive all the deletions.
    mCurEntry = 1;
    if (!entries || count == 0 || !CardName(entries[0], mEntryName[0]))
        return Refuse(STATUS_ENTRY_NOT_FOUND);
    // Done before the first deletion starts, and not reached when the request is refused.
    SetMessage(MESSAGE_HIDE, ID_DELETE_COMPLETE);
    StartDelete();
}

void MemcardInterfaceImpl::StartDelete() {
    // Every file of the entry's directory.
    static char all[] = "*";
    FillDirectory(mEntryName[0], nullptr);
    mFileInfo.fileName = all;
    mFileInfo.fileByteSize = 0;
    mFileInfo.directoryInfo = &mDirInfo;
    mIMemcard->TrcDeleteFile(mActiveCard, mFileInfo);
}

void MemcardInterfaceImpl::FindEntries(const char *pattern) {
    FindEntriesAlternate(pattern, nullptr);
}

void MemcardInterfaceImpl::FindEntriesAlternate(const char *pattern, const TitleInfo *title) {
    mActiveTask = TASK_FINDENTRIES;
    mNameType = title ? title->mNameType : NAME_ENTRY;
    const L::ListTaskType type = title && mNameType != NAME_ENTRY ? L::LISTTASK_FILES : L::LISTTASK_ENTRIES;
    const bool ok = FormNames(pattern, title, true);
    // Comes before the refusal, so a pattern that cannot be sent also leaves no entries of an
    // earlier search behind.
    mTaskManager->ClearEntries();
    if (!ok)
        return Refuse(STATUS_CARD_ERROR);
    FillDirectory(mDirName, nullptr);
    mFileInfo.fileName = mEntryName[0];
    mFileInfo.fileByteSize = 0;
    mFileInfo.directoryInfo = &mDirInfo;
    mIMemcard->TrcListFiles(mActiveCard, mFileInfo, type);
}

void MemcardInterfaceImpl::CheckCard(CardId id) {
    mCardInfo.Clear();
    mActiveTask = TASK_CHECKCARD;
    // CARD_UNKNOWN means the active card. It has to be caught here, since the conversion would
    // turn it into port 0, slot 0.
    mIMemcard->TrcGetCardInfo(id == CARD_UNKNOWN ? mActiveCard : _ChangeToOvurmcCardId(id));
}

// Enabling needs an answer from the card and completes later through Update. Disabling sends
// nothing and completes before this method returns, so the sequencer must be ready for its result
// during the call.
void MemcardInterfaceImpl::SetAutosave(AutosaveState state, unsigned, SaveReq **, const char *, CardId card) {
    mAutosaveCard = card == CARD_UNKNOWN ? mActiveCard : _ChangeToOvurmcCardId(card);
    if (state == AUTOSAVE_ENABLE) {
        mAutosaveEnabled = true;
        mActiveTask = TASK_SETAUTOSAVE;
        mIMemcard->TrcCardExists(mAutosaveCard);
        return;
    }
    mAutosaveEnabled = false;
    if (auto *layer = GetCardLayer())
        layer->mIsAutosaveEnabled = false;
    // Points at the parameter, which is gone once this method returns.
    mTaskManager->CompleteTask(RESULT_SUCCESS, STATUS_OK, &state);
}

MemcardTask MemcardInterfaceImpl::Update(unsigned elapsed) {
    // Removal is polled only while no task is active. The second test reads mActiveTask afresh, so
    // a task begun by the poll is served in the same call.
    if (mActiveTask == TASK_NONE && mAutosaveEnabled)
        _CheckForCardRemoval();
    if (mActiveTask == TASK_NONE)
        return TASK_NONE;
    // At most one message is handled per call, so this has to be called repeatedly for a task to
    // move on. A null message leaves the task as it is.
    if (const L::Message *m = mIMemcard->GetMessage(static_cast<int>(elapsed))) {
        switch (mActiveTask) {
        case TASK_CHECKCARD:
            _ProcessCheckCard(m);
            break;
        case TASK_SAVECHECK:
        case TASK_SAVE:
            _ProcessSave(m);
            break;
        case TASK_LOAD:
            _ProcessLoad(m);
            break;
        case TASK_DELETE:
            _ProcessDelete(m);
            break;
        case TASK_FINDENTRIES:
            _ProcessFindEntries(m);
            break;
        case TASK_BOOTUPCHECK:
            _ProcessBootupCheck(m);
            break;
        case TASK_SETAUTOSAVE:
            _ProcessSetAutosave(m);
            break;
        default:
            break;
        }
    }
    // Read after the handler has run, so the return value is the task now active, not necessarily
    // the one whose message was handled. With the monitor on, every card check is reported as
    // TASK_MONITOR, one the game asked for included.
    if (mMonitorState == MONITOR_ON && mActiveTask == TASK_CHECKCARD)
        return TASK_MONITOR;
    return mActiveTask;
}

} // namespace OvurmcIface
