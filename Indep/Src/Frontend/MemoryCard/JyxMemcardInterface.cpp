/*
 * Connects the memory-card manager to the game's data, input log and front end. A hook typically
 * logs its event and arguments through Ridero, then queues a DAL command that carries the result
 * to the running flow. In a replay OnUpdateLogReplay reads the events back,
 * EmulateMemoryCardLibrary calls the manager with placeholder arguments, and the hooks replace
 * those with the recorded values. Writing and reading thus share one field order and one set of
 * bit widths, and both sides must change together. The savable helpers at the end keep the car
 * stable, gameplay block and race statistics as one raw chunk each.
 */
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"

#include <cstring>
#include <vector>

#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"

namespace Qiv::Memcard {

using namespace OvurmcIface;

JyxMemcardInterface *JyxMemcardInterface::sInstance = nullptr;

// The result of new is not kept here because the constructor itself stores the object in
// sInstance.
IFEMemcard *IFEMemcard::CreateInstance() {
    if (!JyxMemcardInterface::sInstance)
        new JyxMemcardInterface();
    return JyxMemcardInterface::sInstance;
}

// The first object made becomes the shared one; a later one leaves sInstance alone.
JyxMemcardInterface::JyxMemcardInterface() {
    if (!sInstance)
        sInstance = this;
}

// Safe to repeat: the flag lets the three blocks register once. Without an instance it does
// nothing, so CreateInstance has to come first.
void JyxMemcardInterface::RegisterSavables() {
    JyxMemcardInterface *self = sInstance;
    if (!self || self->mSavablesRegistered)
        return;
    self->mSavablesRegistered = true;
    self->mGameplay.RegisterForSave("GameplayData", 1);
    self->mRaceData.RegisterForSave("RaceData", 1);
    self->mVehicles.RegisterForSave("FEPlayerCarDB", 1);
}

JyxMemcardInterface::~JyxMemcardInterface() {
    // Destroying some other object must not clear the pointer to the shared one.
    if (sInstance == this)
        sInstance = nullptr;
    MEMCARD_SAFE_DELETE(mProfilesHeaders[0]);
    for (MemcardCareerHeader *&header : mCareerHeaders)
        MEMCARD_SAFE_DELETE(header);
}

// A replayed callback's status is the recorded one: the manager keeps it as
// it kept the library's.
void JyxMemcardInterface::KeepCardStatus(CardStatus status) {
    if (Ridero::IsReplaying() && MemcardManager::spInstance)
        MemcardManager::spInstance->SetCardStatus(status);
}

void JyxMemcardInterface::TaskDone() {
    gTheDALManager.CancelCommand(nullptr, DAL_MEMCARD_COMMAND);
}

// Passes the new command to the DAL manager under the memory-card command id. No pointer to it is
// kept here, so callers must not touch the command afterwards.
void JyxMemcardInterface::Queue(DLCommandObject *command) {
    gTheDALManager.HandleCommand(command, DAL_MEMCARD_COMMAND);
}

// ---- Answers

void JyxMemcardInterface::OnAutosave() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnAutosave();
}

// Returns a static buffer that the next call overwrites. Without a profile the text is empty, not
// null.
const char *JyxMemcardInterface::GetProfileName() const {
    // The stored name may fill its field without a terminator.
    static char name[UserProfile::kNameSize + 1];
    UserProfile *profile = UserProfile::spUserProfiles[0];
    name[0] = 0;
    if (profile)
        profile->GetName(name, sizeof(name));
    return name;
}

const char *JyxMemcardInterface::GetCareerName() const {
    // The stored name may fill its field without a terminator.
    static char name[FE::Career::FECareer::kCareerNameSize + 1];
    name[0] = 0;
    if (const FE::Career::FECareer *career = FE::Career::FECareer::sInstance) {
        // Copies the whole field, terminator or not; the buffer is one byte longer, and the next
        // line puts a zero in that extra byte.
        std::memcpy(name, career->mCareerName, sizeof(career->mCareerName));
        name[sizeof(career->mCareerName)] = 0;
    }
    return name;
}

const char *JyxMemcardInterface::GetWiiSecondBannerComment() const {
    return Localize::GetLocalizedString(kSecondBannerCommentHash);
}

const char *JyxMemcardInterface::MemcardGameTitleFull() const {
    return Localize::GetLocalizedString(kGameTitleFullHash);
}

const char *JyxMemcardInterface::MemcardGameTitleShort() const {
    return Localize::GetLocalizedString(kGameTitleShortHash);
}

const char *JyxMemcardInterface::GetAutosaveConfirm() const {
    return Localize::GetLocalizedString(kAutosaveConfirmHash);
}

const char *JyxMemcardInterface::GetFirstAutosaveWarning() const {
    return Localize::GetLocalizedString(kFirstAutosaveWarningHash);
}

const char *JyxMemcardInterface::GetSecondAutosaveWarning() const {
    return Localize::GetLocalizedString(kSecondAutosaveWarningHash);
}

bool JyxMemcardInterface::CanAutoSave() const {
    return DALPauseStates::IsPausePossible();
}

// The files are members of this object and get changed by their users, while the interface method
// is const; hence the cast. The result belongs to this object and must not be deleted.
IMemcardFile *JyxMemcardInterface::GetIMemcardFile(int saveType) const {
    auto *self = const_cast<JyxMemcardInterface *>(this);
    return saveType == 0   ? static_cast<IMemcardFile *>(&self->mProfile)
           : saveType == 1 ? static_cast<IMemcardFile *>(&self->mCareer)
                           : nullptr;
}

// Builds each file's prefix and separator and compares just that many leading characters of the
// name, ignoring case. The lowest matching type wins, so one file's prefix must not begin with
// that of an earlier file.
int JyxMemcardInterface::GetSaveTypeFromEntryName(const char *name) const {
    if (!name)
        return -2;
    for (int i = 0; i < mNumSaveFiles; ++i) {
        const IMemcardFile *file = GetIMemcardFile(i);
        if (!file)
            continue;
        char prefix[32];
        bSNPrintf(prefix, sizeof(prefix), "%s%s", file->GetSaveTypePrefix(), file->GetSavePrefixSeperator());
        if (bStrNICmp(name, prefix, static_cast<int>(std::strlen(prefix))) == 0)
            return i;
    }
    return -2;
}

// Derives the operation from the front end's current game mode, so the answer changes as soon as
// the mode does.
OperationMode JyxMemcardInterface::GetCurrentOperation() const {
    FEManager *fe = FEManager::mInstance;
    if (!fe)
        return OPEARTION_UNKNOWN;
    if (fe->IsGameMode(24))
        return OPERATION_DELETE;
    if (fe->IsGameMode(25))
        return OPERATION_LOAD;
    if (fe->IsGameMode(26))
        return OPERATION_SAVE;
    return OPEARTION_UNKNOWN;
}

void JyxMemcardInterface::InitWSaveTypeNames() {
    for (int i = 0; i < mNumSaveFiles; ++i)
        if (IMemcardFile *file = GetIMemcardFile(i))
            file->InitWSaveTypeName();
}

int JyxMemcardInterface::GetParentalLevel() const {
    return BuildRegion::IsPal() ? 2 : 4;
}

bool JyxMemcardInterface::IsAutoSaveEnabled() const {
    int on = 0;
    // An option that cannot be read counts as off.
    return gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, on) && on != 0;
}

bool JyxMemcardInterface::IsMemcardEnabled() const {
    return ::IsMemcardEnabled != 0;
}

int JyxMemcardInterface::GetGameVersion() const {
    int version = 0;
    // A version that cannot be read is reported as 0.
    return gTheDALManager.GetInt(DAL_MEMCARD_GAME_VERSION_NUMBER, version) ? version : 0;
}

bool JyxMemcardInterface::GetGameVersionValid(int version) const {
    int valid = 0;
    return gTheDALManager.GetInt(DAL_MEMCARD_IS_GAME_VERSION_VALID, valid, version) && valid != 0;
}

bool JyxMemcardInterface::IsLogReplaying() const {
    return Ridero::IsReplaying();
}

bool JyxMemcardInterface::IsCapturing() const {
    return Ridero::IsCapturing();
}

void JyxMemcardInterface::DefaultAllData() {
    mProfile.ResetToDefault();
    mCareer.ResetToDefault();
}

// Frees the cached profile and career headers and forgets the state manager, after which
// OnShowSystemUtility does nothing until a new one is set. The pools are checked last, when the
// frees are done.
void JyxMemcardInterface::OnExitFlow() {
    MEMCARD_SAFE_DELETE(mProfilesHeaders[0]);
    for (MemcardCareerHeader *&header : mCareerHeaders)
        MEMCARD_SAFE_DELETE(header);
    mpStateManagerInterface = nullptr;
    bVerifyPoolIntegrity(0);
}

void JyxMemcardInterface::OnShowSystemUtility(bool show) {
    if (!mpStateManagerInterface)
        return;
    // Each show adds a backdrop and each hide removes one, so the calls have to come in pairs.
    if (show)
        mpStateManagerInterface->PushBackdrop();
    else
        mpStateManagerInterface->PopBackdrop();
}

// ---- The input log

void IJoyHelper::JLog(int event) {
    if (Ridero::IsCapturing() && !sQuiet)
        Ridero::AddData(static_cast<unsigned int>(event), 8, RIDERO_CHANNEL_MEMORY_CARD);
}

// Unlike JLog, this tests neither capture nor sQuiet, so the caller has to decide whether the
// event belongs in the log.
void IJoyHelper::CaptureJoyOp(int event) {
    Ridero::AddData(static_cast<unsigned int>(event), 8, RIDERO_CHANNEL_MEMORY_CARD);
}

// Capture stores the value and gives it back; a replay ignores the argument and gives the recorded
// one. Callers must therefore go on with the result, and must pass the same number of bits in both
// modes.
unsigned int IJoyHelper::JLogValue(unsigned int value, int bits) {
    if (sQuiet)
        return value;
    return Ridero::AddOrGetData(value, bits, RIDERO_CHANNEL_MEMORY_CARD);
}

// While replaying every text handed here lies in the replay's own scratch
// storage: only then is it written.
void IJoyHelper::JLog(const char *text, int size) {
    if (!text || size < 1 || (!Ridero::IsReplaying() && !Ridero::IsCapturing()))
        return;
    char local[IJoyHelper::kTextSlotSize];
    // size is the room behind text, cut to the local buffer. One place is kept for the terminator:
    // with size 4, "abcdef" is logged as "abc".
    const int n = size < kTextSlotSize ? size : kTextSlotSize;
    int length = 0;
    while (length < n - 1 && text[length]) {
        local[length] = text[length];
        ++length;
    }
    local[length] = 0;
    Ridero::AddOrGetData(local, n, RIDERO_CHANNEL_MEMORY_CARD);
    // Writes back just the recorded text and its terminator, not the whole slot.
    if (Ridero::IsReplaying())
        std::memcpy(const_cast<char *>(text), local, std::strlen(local) + 1);
}

void IJoyHelper::JLog(const char16_t *text, int units) {
    if (!text || units < 1 || (!Ridero::IsReplaying() && !Ridero::IsCapturing()))
        return;
    unsigned short local[kTextSlotSize / 2];
    // n counts 16-bit units, while kTextSlotSize is in bytes, hence the half.
    const int n = units < kTextSlotSize / 2 ? units : kTextSlotSize / 2;
    int length = 0;
    while (length < n - 1 && text[length]) {
        local[length] = static_cast<unsigned short>(text[length]);
        ++length;
    }
    local[length] = 0;
    Ridero::AddOrGetData(local, n, RIDERO_CHANNEL_MEMORY_CARD);
    if (Ridero::IsReplaying()) {
        auto *out = const_cast<char16_t *>(text);
        int i = 0;
        // Stops at the terminator or after n - 1 units, so the zero written below lands inside the
        // slot even if the recorded text has no terminator.
        for (; i < n - 1 && local[i]; ++i)
            out[i] = static_cast<char16_t>(local[i]);
        out[i] = 0;
    }
}

// The order of these calls is the log format of an entry: name, status, sizes, times, then the two
// codes. Values are gathered first and written to the record in a replay alone, since a live
// record is the library's and stays untouched. In a replay mName has to point at writable storage,
// as the name is copied into it.
void IJoyHelper::JLog(const EntryInfo *info) {
    if (!info)
        return;
    const int *w = kMemcardEventWidths[MJ_FoundEntry];
    JLog(info->mName, kTextSlotSize);
    const unsigned int status = JLogValue(info->mStatus, w[1]);
    const unsigned int blocks = JLogValue(info->mEntryBlocks, w[2]);
    const unsigned int userSize = JLogValue(info->mUserDataSize, w[3]);
    const unsigned int created = JLogValue(info->mTime.mCreated, w[4]);
    const unsigned int accessed = JLogValue(info->mTime.mLastAccessed, w[5]);
    const unsigned int modified = JLogValue(info->mTime.mLastModified, w[6]);
    JLog(info->mCompanyCode, static_cast<int>(sizeof(info->mCompanyCode)));
    JLog(info->mGameCode, static_cast<int>(sizeof(info->mGameCode)));
    if (!Ridero::IsReplaying())
        return;
    auto *out = const_cast<EntryInfo *>(info);
    out->mStatus = static_cast<CardStatus>(status);
    out->mEntryBlocks = blocks;
    out->mUserDataSize = userSize;
    out->mTime.mCreated = created;
    out->mTime.mLastAccessed = accessed;
    out->mTime.mLastModified = modified;
}

// ---- Callbacks: through the log, then to the running flow

namespace {
const int *Widths(int event) {
    return kMemcardEventWidths[event];
}
} // namespace

void JyxMemcardInterface::OnShowMessage(const char16_t *text, unsigned int count,
                                        const char16_t *const *choices) {
    JLog(MJ_ShowMesssage);
    JLog(text, kTextSlotSize / 2);
    // A question has four choices at most: a larger count (a damaged log) is cut.
    count = JLogValue(count, Widths(MJ_ShowMesssage)[1]);
    if (count > static_cast<unsigned int>(kMaxChoices))
        count = kMaxChoices;
    // Applied after the count was logged or read, so the number of log fields up to here is the
    // same with or without choices.
    if (!choices)
        count = 0;
    // The texts follow the count in the log; reading back depends on the clamped count being the
    // same on both sides.
    for (unsigned int i = 0; i < count; ++i)
        JLog(choices[i], kChoiceSlotSize / 2);
    Queue(new OnShowMessageTask(new MemcardMessage(text, count, choices)));
}

void JyxMemcardInterface::OnClearMessage() {
    JLog(MJ_ClearMessage);
    Queue(new OnClearMessageTask());
}

// Of the two arguments just the status is logged. In a replay the results come from the default
// BootupCheckResults that EmulateMemoryCardLibrary passes.
void JyxMemcardInterface::OnBootupCheckDone(CardStatus status, BootupCheckResults results) {
    JLog(MJ_BootupCheckDone);
    status = static_cast<CardStatus>(JLogValue(status, Widths(MJ_BootupCheckDone)[0]));
    KeepCardStatus(status);
    Queue(new OnBootupCheckDoneTask(status, results));
}

// Logs the bare event. A replay starts from the RESULT_SUCCESS and STATUS_OK that
// EmulateMemoryCardLibrary hands the manager.
void JyxMemcardInterface::OnSaveCheckDone(TaskResult result, CardStatus status) {
    JLog(MJ_SaveCheckDone);
    Queue(new OnSaveCheckDoneTask(result, status));
}

void JyxMemcardInterface::OnSaveDone(const char *name) {
    JLog(MJ_SaveDone);
    JLog(name, kTextSlotSize);
    Queue(new OnSaveDoneTask(name));
}

// Queues no command: its work is to log the sizes and, in a replay, to prepare buffers. Buffers
// are made when GetDataOk accepts the recorded sizes for the current file.
void JyxMemcardInterface::OnLoadReady(const char *name, unsigned int headerSize, unsigned int bodySize,
                                      char *&, char *&) {
    JLog(MJ_LoadReady);
    JLog(name, kTextSlotSize);
    headerSize = JLogValue(headerSize, Widths(MJ_LoadReady)[1]);
    bodySize = JLogValue(bodySize, Widths(MJ_LoadReady)[2]);
    // Live, the manager made the file's buffers for sizes that are the
    // file's; a replay makes them here, for the recorded sizes, at the same
    // step, so that the recorded load has somewhere to go.
    IMemcardFile *file =
        MemcardManager::spInstance ? MemcardManager::spInstance->GetCurrentOperatingFile() : nullptr;
    if (Ridero::IsReplaying() && file &&
        file->GetDataOk(static_cast<int>(headerSize), static_cast<int>(bodySize)))
        file->CreateDataBuffers();
}

void JyxMemcardInterface::OnCheckLoadedData(const char *) {
    JLog(MJ_CheckLoadedData);
}

void JyxMemcardInterface::OnLoadDone(const char *name) {
    JLog(MJ_LoadDone);
    JLog(name, kTextSlotSize);
    Queue(new OnLoadDoneTask(name));
}

// Writes a load's contents as one event: both sizes, then the header bytes, then the body bytes.
// ReplayLoadedData reads them in that order.
void JyxMemcardInterface::OnLoadedData(IMemcardFile *file) {
    if (!Ridero::IsCapturing() || sQuiet || !file)
        return;
    const bool buffers = file->mpHeaderBuffer && file->mpDataBuffer;
    // Both buffers are needed for either size to count. If one is missing, two zeros are logged
    // and JLogBytes writes nothing, so a replay finds the same layout with no bytes to read.
    const unsigned int headerSize = buffers ? file->GetHeaderSize() : 0;
    const unsigned int bodySize = buffers ? file->GetSaveSize() : 0;
    JLog(kLoadedDataEvent);
    JLogValue(headerSize, 32);
    JLogValue(bodySize, 32);
    JLogBytes(file->mpHeaderBuffer, headerSize);
    JLogBytes(file->mpDataBuffer, bodySize);
}

void JyxMemcardInterface::OnDeleteDone(const char *name) {
    JLog(MJ_DeleteDone);
    JLog(name, kTextSlotSize);
    Queue(new OnDeleteDoneTask(name));
}

void JyxMemcardInterface::OnClearEntries() {
    JLog(MJ_ClearEntries);
}

// Queues no command. In a replay the record is filled in place, so the caller sees the recorded
// entry after the call returns.
void JyxMemcardInterface::OnFoundEntry(const EntryInfo *info) {
    JLog(MJ_FoundEntry);
    JLog(info);
}

void JyxMemcardInterface::OnFindEntriesDone(CardStatus status) {
    JLog(MJ_FindEntriesDone);
    status = static_cast<CardStatus>(JLogValue(status, Widths(MJ_FindEntriesDone)[0]));
    KeepCardStatus(status);
    Queue(new OnFindEntriesDoneTask(status));
}

void JyxMemcardInterface::OnRetry(CardStatus status) {
    JLog(MJ_Retry);
    status = static_cast<CardStatus>(JLogValue(status, Widths(MJ_Retry)[0]));
    KeepCardStatus(status);
    Queue(new OnRetryTask(status));
}

// The status goes into the log before the result, the reverse of OnCardChanged. Swapping them
// would make recorded logs unreadable.
void JyxMemcardInterface::OnFailed(TaskResult result, CardStatus status) {
    JLog(MJ_Failed);
    status = static_cast<CardStatus>(JLogValue(status, Widths(MJ_Failed)[0]));
    KeepCardStatus(status);
    result = static_cast<TaskResult>(JLogValue(static_cast<unsigned int>(result), Widths(MJ_Failed)[1]));
    Queue(new OnFailedTask(result, status));
}

void JyxMemcardInterface::OnCardChanged(TaskResult result, CardStatus status) {
    JLog(MJ_CardChanged);
    result = static_cast<TaskResult>(JLogValue(static_cast<unsigned int>(result), Widths(MJ_CardChanged)[0]));
    status = static_cast<CardStatus>(JLogValue(status, Widths(MJ_CardChanged)[1]));
    Queue(new OnCardChangedTask(result, status));
}

// Works on a local copy, so a null info still logs all seven fields, with the defaults of
// CardInfo, and the log stays in step.
void JyxMemcardInterface::OnCardChecked(const CardInfo *info) {
    JLog(MJ_CardChecked);
    CardInfo card;
    if (info)
        card = *info;
    const int *w = Widths(MJ_CardChecked);
    card.mCardId = static_cast<CardId>(JLogValue(card.mCardId, w[0]));
    card.mStatus = static_cast<CardStatus>(JLogValue(card.mStatus, w[1]));
    card.mFreeSpace = JLogValue(card.mFreeSpace, w[2]);
    card.mFreeFiles = JLogValue(card.mFreeFiles, w[3]);
    card.mTotalSpace = JLogValue(card.mTotalSpace, w[4]);
    // Flags travel as 1 or 0 and are turned back into bool by the comparison.
    card.mFreeSpaceOverLimit = JLogValue(card.mFreeSpaceOverLimit ? 1u : 0u, w[5]) != 0;
    card.mTotalSpaceOverLimit = JLogValue(card.mTotalSpaceOverLimit ? 1u : 0u, w[6]) != 0;
    // Brings the caller's record in line with the recorded one, so that code running after this
    // hook sees the same card.
    if (info && Ridero::IsReplaying())
        *const_cast<CardInfo *>(info) = card;
    // The command keeps its own copy of the record.
    Queue(new OnCardCheckedTask(card));
}

void JyxMemcardInterface::OnCardRemoved() {
    JLog(MJ_CardRemoved);
    Queue(new OnCardRemovedTask());
}

// The result, status and state are logged in that order, and the status reaches the manager before
// the command is queued.
void JyxMemcardInterface::OnSetAutosaveDone(TaskResult result, CardStatus status, AutosaveState state) {
    JLog(MJ_SetAutosaveDone);
    const int *w = Widths(MJ_SetAutosaveDone);
    result = static_cast<TaskResult>(JLogValue(static_cast<unsigned int>(result), w[0]));
    status = static_cast<CardStatus>(JLogValue(status, w[1]));
    KeepCardStatus(status);
    state = static_cast<AutosaveState>(JLogValue(static_cast<unsigned int>(state), w[2]));
    // The manager keeps the recorded autosave state too.
    if (Ridero::IsReplaying() && MemcardManager::spInstance)
        MemcardManager::spInstance->mAutosaveEnabled = state == AUTOSAVE_ENABLE;
    Queue(new OnSetAutosaveDoneTask(result, status, state));
}

void JyxMemcardInterface::OnSetActiveCardDone(TaskResult result, CardStatus status) {
    JLog(MJ_SetActiveCardDone);
    const int *w = Widths(MJ_SetActiveCardDone);
    result = static_cast<TaskResult>(JLogValue(static_cast<unsigned int>(result), w[0]));
    status = static_cast<CardStatus>(JLogValue(status, w[1]));
    KeepCardStatus(status);
    Queue(new OnSetActiveCardDoneTask(result, status));
}

void JyxMemcardInterface::OnSetMonitorDone(CardStatus status, MonitorState state) {
    JLog(MJ_SetMonitorDone);
    const int *w = Widths(MJ_SetMonitorDone);
    status = static_cast<CardStatus>(JLogValue(status, w[0]));
    KeepCardStatus(status);
    state = static_cast<MonitorState>(JLogValue(static_cast<unsigned int>(state), w[1]));
    Queue(new OnSetMonitorDoneTask(status, state));
}

// ---- A load's bytes

namespace {
// Builds a 32-bit word with the lowest byte first, whatever the machine's byte order. Bytes past
// size count as zero: with size 6, word 1 is byte 4 plus byte 5 shifted by 8.
uint32_t WordAt(const char *bytes, unsigned int size, unsigned int word) {
    uint32_t w = 0;
    for (unsigned int k = 0; k < 4 && word * 4 + k < size; ++k)
        w |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[word * 4 + k])) << (8 * k);
    return w;
}

// The reverse of WordAt. Padding bytes past size are dropped, and a null target makes the call do
// nothing, which lets ReplayBytes read past data it has no place for.
void PutWord(char *bytes, unsigned int size, unsigned int word, uint32_t w) {
    if (!bytes)
        return;
    for (unsigned int k = 0; k < 4 && word * 4 + k < size; ++k)
        bytes[word * 4 + k] = static_cast<char>(w >> (8 * k));
}
} // namespace

// Packs the bytes as runs: a control word with the literal count in its low half and the repeat
// count in its high half, then the literals, then the repeated word once. The words A B C C C C D
// become 0x00040002, A, B, C, then 0x00000001, D. Nothing at all is written for null or empty
// input.
void IJoyHelper::JLogBytes(const char *bytes, unsigned int size) {
    if (!bytes || size == 0)
        return;
    // Rounds up to whole words: 6 bytes take 2 words, the second padded with zeros.
    const unsigned int words = (size + 3) / 4;
    // Repeats of one word from `at`, up to a run's limit.
    auto runAt = [&](unsigned int at) {
        const uint32_t w = WordAt(bytes, size, at);
        unsigned int n = 1;
        while (at + n < words && n < kMaxRunWords && WordAt(bytes, size, at + n) == w)
            ++n;
        return n;
    };
    unsigned int i = 0;
    while (i < words) {
        const unsigned int start = i;
        // Collects literals until three or more equal words begin, so a pair stays literal. The
        // limit keeps the count inside its half of the control word.
        while (i < words && i - start < kMaxRunWords && runAt(i) < 3)
            ++i;
        const unsigned int literals = i - start;
        // The loop above may have ended at the limit or at the end of the data rather than at a
        // run, so the run is tested again.
        const unsigned int repeats = i < words && runAt(i) >= 3 ? runAt(i) : 0;
        // The shift binds before the OR. kMaxRunWords has to fit in 16 bits, or the two counts
        // would overlap.
        JLogValue(literals | repeats << 16, 32);
        for (unsigned int k = 0; k < literals; ++k)
            JLogValue(WordAt(bytes, size, start + k), 32);
        if (repeats > 0)
            JLogValue(WordAt(bytes, size, i), 32);
        // Each pass takes at least one literal or three repeats, so the outer loop makes progress.
        i += repeats;
    }
}

// Undoes JLogBytes and returns true once exactly the words for size have been read. A size of 0
// succeeds without touching the log. With a null out the words are still consumed, which keeps the
// log position right.
bool IJoyHelper::ReplayBytes(char *out, unsigned int size) {
    const unsigned int words = (size + 3) / 4;
    unsigned int i = 0;
    while (i < words && Ridero::IsReplaying()) {
        const uint32_t count = JLogValue(0, 32);
        // Splits the control word: 0x00040002 gives 2 literals and 4 repeats.
        const unsigned int literals = count & 0xFFFFu, repeats = count >> 16;
        // A run that covers nothing or goes past the end is a damaged log.
        if (literals + repeats == 0 || literals + repeats > words - i)
            return false;
        for (unsigned int k = 0; k < literals; ++k)
            PutWord(out, size, i++, JLogValue(0, 32));
        if (repeats > 0) {
            // The repeated word is stored once, so it is read once, outside the loop.
            const uint32_t w = JLogValue(0, 32);
            for (unsigned int k = 0; k < repeats; ++k)
                PutWord(out, size, i++, w);
        }
    }
    // False here means the replay ended before the data did.
    return i == words;
}

// Reads what OnLoadedData wrote, taking both sizes before deciding whether the bytes have a
// target.
void IJoyHelper::ReplayLoadedData(IMemcardFile *file) {
    const unsigned int headerSize = JLogValue(0, 32);
    const unsigned int bodySize = JLogValue(0, 32);
    // Only a load of this file's own sizes has buffers to fill; another's
    // bytes are read past, so that the log stays in step.
    const bool fits =
        file && headerSize != 0 && file->GetDataOk(static_cast<int>(headerSize), static_cast<int>(bodySize));
    if (fits && (!file->mpHeaderBuffer || !file->mpDataBuffer))
        file->CreateDataBuffers();
    // Header and body are filled together or not at all, so a file does not end up with recorded
    // bytes in just one buffer.
    const bool into = fits && file->mpHeaderBuffer && file->mpDataBuffer;
    // If the header's runs are damaged the body is not attempted, because the log no longer stands
    // at a known place.
    if (!ReplayBytes(into ? file->mpHeaderBuffer : nullptr, headerSize) ||
        !ReplayBytes(into ? file->mpDataBuffer : nullptr, bodySize))
        MemcardPrintf("MEMCARD: the replayed load of \"%s\" is damaged in the log \n",
                      file ? file->mFilename : "");
}

// ---- Replay

void JyxMemcardInterface::OnUpdateLogReplay() {
    // Bounded: a log that never ends its frame stops replaying at its end.
    for (int guard = 0; guard < 4096 && Ridero::IsReplaying(); ++guard) {
        const int event = static_cast<int>(Ridero::GetData(8, RIDERO_CHANNEL_MEMORY_CARD));
        // MJ_None closes the current frame's events; later ones wait for the next update.
        if (event == MJ_None)
            break;
        EmulateMemoryCardLibrary(event);
    }
}

// Stands in for the library during a replay by calling the manager's handler for the event. The
// arguments are blanks, and the hooks reached through the manager fill them from the log. Status
// and result constants below are therefore placeholders, replaced wherever the hook logs that
// argument.
void IJoyHelper::EmulateMemoryCardLibrary(int event) {
    MemcardManager *manager = MemcardManager::spInstance;
    if (!manager)
        return;
    // Every command copies what it keeps, so the scratch goes when the event is done.
    std::vector<char> scratch(kScratchSize, 0);
    char *text = scratch.data();
    char16_t choiceSlots[kMaxChoices][kChoiceSlotSize / 2] = {};
    // Lists four slots by hand, so a change of kMaxChoices needs a change here too.
    const char16_t *choices[kMaxChoices] = {choiceSlots[0], choiceSlots[1], choiceSlots[2], choiceSlots[3]};
    char16_t wideText[kTextSlotSize / 2] = {};
    CardInfo card;
    EntryInfo entry;
    // Gives the entry's name writable room, since JLog copies the recorded name through this
    // pointer.
    entry.mName = text;
    char *header = text;
    char *body = text;
    switch (event) {
    case MJ_ShowMesssage:
        manager->OnShowMessage(wideText, 0, choices);
        break;
    case MJ_ClearMessage:
        manager->OnClearMessage();
        break;
    case MJ_BootupCheckDone:
        manager->OnBootupCheckDone(STATUS_OK, BootupCheckResults());
        break;
    case MJ_SaveCheckDone:
        manager->OnSaveCheckDone(RESULT_SUCCESS, STATUS_OK);
        break;
    case MJ_SaveDone:
        manager->OnSaveDone(text);
        break;
    case MJ_LoadReady:
        manager->OnLoadReady(text, 0, 0, header, body);
        break;
    case MJ_CheckLoadedData:
        manager->OnCheckLoadedData(text);
        break;
    case MJ_LoadDone:
        manager->OnLoadDone(text);
        break;
    case MJ_DeleteDone:
        manager->OnDeleteDone(text);
        break;
    case MJ_ClearEntries:
        manager->OnClearEntries();
        break;
    case MJ_FoundEntry:
        manager->OnFoundEntry(&entry);
        break;
    case MJ_FindEntriesDone:
        manager->OnFindEntriesDone(STATUS_OK);
        break;
    case MJ_Retry:
        manager->OnRetry(STATUS_OK);
        break;
    case MJ_Failed:
        manager->OnFailed(RESULT_SUCCESS, STATUS_OK);
        break;
    case MJ_CardChanged:
        manager->OnCardChanged(RESULT_SUCCESS, STATUS_OK);
        break;
    case MJ_CardChecked:
        manager->OnCardChecked(&card);
        break;
    case MJ_CardRemoved:
        manager->OnCardRemoved();
        break;
    case MJ_SetAutosaveDone:
        manager->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_DISABLE);
        break;
    case MJ_SetMonitorDone:
        manager->OnSetMonitorDone(STATUS_OK, MONITOR_ON);
        break;
    // Has no manager callback: the bytes go straight into the file being operated on, which may be
    // null.
    case kLoadedDataEvent:
        ReplayLoadedData(manager->GetCurrentOperatingFile());
        break;
    default:
        break;
    }
}

// ---- The car stable as one chunk

uint32_t VehicleBinarySavableHelper::ChunkId() {
    return FE::String::HashString("VehicleBinarySavableHelper");
}

// Stores the stable as a raw memory image, so the layout of FEPlayerCarDB is the file layout.
// Without a profile no chunk is written.
void VehicleBinarySavableHelper::SaveData(int) {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    if (!profile)
        return;
    WriteRawToChunk(ChunkId(), &profile->mCarStable, static_cast<int>(sizeof(FEPlayerCarDB)));
}

bool VehicleBinarySavableHelper::LoadData(int) {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    // The size and id tests come before the image check, which reads the payload as a whole
    // FEPlayerCarDB.
    if (!payload || AbortLoad() || size != static_cast<int>(sizeof(FEPlayerCarDB)) || id != ChunkId()) {
        MemcardPrintf(
            "MEMCARD: Unable to load the Vehicle DB as the size of the db and save file do not match \n");
        return false;
    }
    // A damaged image is refused whole: the stable keeps what it holds.
    const char *problem = nullptr;
    if (!FEPlayerCarDB::ValidateImage(reinterpret_cast<const uint8_t *>(payload), static_cast<size_t>(size),
                                      problem)) {
        MemcardPrintf("MEMCARD: \"FEPlayerCarDB\": refused, bad %s \n", problem);
        return false;
    }
    // A missing profile is a failure here, unlike the missing manager in the gameplay helper,
    // which counts as success.
    if (!profile)
        return false;
    std::memcpy(static_cast<void *>(&profile->mCarStable), payload, sizeof(FEPlayerCarDB));
    return true;
}

void VehicleBinarySavableHelper::DefaultData(int) {
    if (UserProfile *profile = UserProfile::spUserProfiles[0])
        profile->mCarStable.Default();
}

// ---- The gameplay save block as one chunk

uint32_t GameplayBinarySavableHelper::ChunkId() {
    return FE::String::HashString("GameplayBinarySavableHelper");
}

// Reserves the chunk first and lets the gameplay manager write straight into it, so no second
// buffer is needed. The reserved size is the one LoadData later demands.
void GameplayBinarySavableHelper::SaveData(int) {
    char *block = ReserveRawChunk(ChunkId(), GetSizeOfSaveData());
    if (!block)
        return;
    GManager *manager = GManager::Get();
    // Without a gameplay manager there is nothing to keep: the chunk stays
    // zero. With one, the block is the career: one that cannot be written
    // fails the save rather than leaving a half block on the card.
    if (manager && !manager->SerializeGameplayData(reinterpret_cast<uint8_t *>(block),
                                                   static_cast<uint32_t>(GetSizeOfSaveData()))) {
        MemcardPrintf("MEMCARD: \"GameplayData\": the gameplay block could not be written \n");
        // Marks the record as failed; the method returns nothing, so this flag is how the failure
        // gets out.
        sRecordFailed = true;
    }
}

// Demands the exact size and id before the manager parses the block. A refusal by the manager
// fails the load, and its reason is printed when it gives one.
bool GameplayBinarySavableHelper::LoadData(int) {
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    if (!payload || AbortLoad() || size != GetSizeOfSaveData() || id != ChunkId()) {
        MemcardPrintf(SaveBlockKeys::kLoadSizeMessage);
        return false;
    }
    GManager *manager = GManager::Get();
    // Without a gameplay manager there is nothing to fill.
    if (!manager)
        return true;
    if (!manager->DeserializeGameplayData(reinterpret_cast<const uint8_t *>(payload),
                                          static_cast<uint32_t>(size))) {
        MemcardPrintf("MEMCARD: \"GameplayData\": the gameplay block is unreadable (%s), not loaded \n",
                      manager->GetSaveBlockProblem() ? manager->GetSaveBlockProblem() : "refused");
        return false;
    }
    return true;
}

// Resets the career data first, then the gameplay manager's data if there is a manager.
void GameplayBinarySavableHelper::DefaultData(int) {
    GCareer::ResetCareerData();
    if (GManager *manager = GManager::Get())
        manager->ResetAllGameplayData();
}

// ---- The race statistics as one chunk

uint32_t RaceDataBinarySavableHelper::ChunkId() {
    return FE::String::HashString("RaceDataBinarySavableHelper");
}

// The chunk is as long as the current race table, so its size varies with the number of races.
// Without statistics no chunk is written.
void RaceDataBinarySavableHelper::SaveData(int) {
    GRaceStatistics *stats = GRaceStatistics::Get();
    if (stats)
        WriteRawToChunk(ChunkId(), stats->mRaceScoreInfo, static_cast<int>(stats->GetSaveSize()));
}

// More forgiving than the other two helpers: a chunk that does not fit resets the table and still
// returns true, while an aborted load returns false and leaves the table alone.
bool RaceDataBinarySavableHelper::LoadData(int) {
    GRaceStatistics *stats = GRaceStatistics::Get();
    // Without a race database there is no table to fill.
    if (!stats)
        return true;
    uint32_t id = 0;
    int size = 0;
    const char *payload = ReadRaw(id, size);
    if (AbortLoad())
        return false;
    const char *problem = nullptr;
    // The negative size is ruled out before the cast to unsigned, which would turn it into a huge
    // length for LoadImage.
    if (!payload || id != ChunkId() || size < 0 ||
        !stats->LoadImage(payload, static_cast<unsigned int>(size), problem)) {
        // Only the race table keeps its defaults; the rest of the career
        // loads (a disc with another race count still reads the save).
        MemcardPrintf(
            "MEMCARD: Unable to load the race DB as the size of the db and save file do not match \n");
        stats->Reset();
    }
    return true;
}

void RaceDataBinarySavableHelper::DefaultData(int) {
    if (GRaceStatistics *stats = GRaceStatistics::Get())
        stats->Reset();
}

} // namespace Qiv::Memcard
