/*
 * Drives the memory-card library for the game: starts it, passes it the game's requests, and hands
 * its callbacks to the current save file and the front-end interface. A request that works on a
 * save file sets mpCurFile first, because the handlers for saving, loading, deleting, finding and
 * failing act on that file. While requests are held, they queue up and go out in Update, just
 * before the library's own step. Message texts come from a locale table loaded per language, and
 * the library fetches them through a static callback. Entries found on the card are collected in
 * mpEntries, which the manager owns.
 */
#include "Frontend/MemoryCard/MemcardManager.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardThread.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "corelocale/Locale.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"

namespace Qiv::Memcard {

using namespace OvurmcIface;

MemcardManager *MemcardManager::spInstance = nullptr;
bool MemcardManager::mMemcardEnabled = true;

// Takes the pointer by reference so that the caller's own copy becomes null and a second call does
// nothing. It is for blocks from bMalloc; objects made with new go through the delete variants.
void MEMCARD_SAFE_FREE(void *&p) {
    if (p) {
        bFree(p);
        p = nullptr;
    }
}

// ---- Entries

namespace {

// Gregorian rule: 2000 is a leap year through the division by 400, while 2100 is not.
bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month runs from 1 to 12; any other value would index outside the table.
unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

// Converts a count of seconds since the start of 2000 by taking off whole years, then whole
// months. For 5101261 the split is 59 days and 3661 seconds; 59 is less than the 366 days of 2000,
// January takes 31, and the remaining 28 fit in February's 29, which gives 29 February 2000,
// 01:01:01. The largest 32-bit count ends in 2136, so the year loop stays short.
DateTime MemcardEntry::ToDateTime(uint32_t seconds) {
    DateTime t;
    uint32_t days = seconds / 86400;
    const uint32_t inDay = seconds % 86400;
    unsigned year = 2000;
    while (days >= (IsLeapYear(year) ? 366u : 365u)) {
        days -= IsLeapYear(year) ? 366u : 365u;
        ++year;
    }
    unsigned month = 1;
    while (days >= DaysInMonth(year, month)) {
        days -= DaysInMonth(year, month);
        ++month;
    }
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    // days is by now the zero-based offset within the month, hence the added 1.
    t.day = static_cast<uint16_t>(days + 1);
    t.hour = static_cast<uint16_t>(inDay / 3600);
    t.minute = static_cast<uint16_t>(inDay / 60 % 60);
    t.second = static_cast<uint16_t>(inDay % 60);
    return t;
}

// A null name becomes an empty one, and a name too long for kNameSize is cut.
MemcardEntry::MemcardEntry(const char *name, int saveType, uint32_t seconds)
    : mSaveType(saveType), mTime(ToDateTime(seconds)) {
    bSafeStrCpy(mFilename, name ? name : "", kNameSize);
}

// Later in time counts as greater. The fields are compared from the year downwards and the first
// difference decides, so equal times give false, as a strict ordering for sorting requires.
bool MemcardEntry::operator>(const MemcardEntry &other) const {
    const uint16_t a[] = {mTime.year,   mTime.month,  mTime.day,         mTime.hour,
                          mTime.minute, mTime.second, mTime.milliseconds};
    const uint16_t b[] = {other.mTime.year,   other.mTime.month,  other.mTime.day,         other.mTime.hour,
                          other.mTime.minute, other.mTime.second, other.mTime.milliseconds};
    for (size_t i = 0; i < sizeof(a) / sizeof(a[0]); ++i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return false;
}

// Strict less-than on the stored names, which AddMemcardEntry has already stripped of their
// prefix.
bool MemcardEntry::SortByName(const MemcardEntry *a, const MemcardEntry *b) {
    return bStrCmp(a->mFilename, b->mFilename) < 0;
}

// Accepts a name only if its save type is that of the file being worked on. The answer therefore
// depends on mpCurFile at the time of the call, and without a manager, interface or current file
// nothing passes.
bool MemcardStringFilter::operator()(const char *name) const {
    MemcardManager *manager = MemcardManager::spInstance;
    if (!manager || !manager->GetFeMemcardInterface() || !manager->GetCurrentOperatingFile())
        return false;
    return manager->GetFeMemcardInterface()->GetSaveTypeFromEntryName(name) ==
           manager->GetCurrentOperatingFile()->GetSaveType();
}

void MemcardFileIO::FileLoad(void *buffer, const char *filename, int size) {
    // A file that cannot be opened leaves the buffer untouched, and the caller is not told.
    // LoadOvurmcMessages therefore zeroes its block beforehand and validates it afterwards.
    bFile *file = bOpen(filename, 1, 1);
    if (!file)
        return;
    bRead(file, buffer, size);
    bClose(file);
}

// ---- Creation

void MemcardManager::Init() {
    if (!spInstance)
        spInstance = CreateInstance();
}

MemcardManager::MemcardManager() = default;

MemcardManager::~MemcardManager() {
    // The library calls back into this object: it goes first.
    if (mpIMemcard && mpIMemcard == MemcardInterface::GetInstance())
        MemcardInterface::DestroyInstance();
    mpIMemcard = nullptr;
    // The callback is taken back only if it is still this class's own; one installed by other code
    // stays in place.
    if (Ovurmc::Locale::GetLocaleGetStrCallback() == &StaticGetOvurmcMsg)
        Ovurmc::Locale::SetLocaleGetStrCallback(nullptr);
    // This must come before mpFeInterface is deleted, because DeleteSaveReqs asks the interface
    // how many requests the array holds.
    CleanUpBootParam();
    for (MemcardEntry *entry : mpEntries)
        delete entry;
    mpEntries.clear();
    MEMCARD_SAFE_FREE(mpOvurmcMsgFile);
    MEMCARD_SAFE_DELETE(mpISystem);
    MEMCARD_SAFE_DELETE(mpGameInfo);
    MEMCARD_SAFE_DELETE(mpTitleInfo);
    // The card layer may still hold its references to these two.
    if (mpMemcardThread)
        mpMemcardThread->Release();
    mpMemcardThread = nullptr;
    if (mpMemcardMutex)
        mpMemcardMutex->Release();
    mpMemcardMutex = nullptr;
    MEMCARD_SAFE_DELETE_ARRAY(mpGameTitle);
    MEMCARD_SAFE_DELETE_ARRAY(mpOvurmcMsg);
    MEMCARD_SAFE_DELETE(mpLocale);
    MEMCARD_SAFE_DELETE(mpFeInterface);
    if (spInstance == this)
        spInstance = nullptr;
}

bool MemcardManager::IsMemcardEnabled() {
    // Besides the two switches this proves that the interface exists, which is why Update uses
    // mpFeInterface without a further null check.
    return mMemcardEnabled && spInstance && spInstance->mpFeInterface &&
           spInstance->mpFeInterface->IsMemcardEnabled();
}

bool MemcardManager::NeedToEnableAutosave() const {
    // True when the option is on but the library has not reported autosave as enabled, or the card
    // has been removed since.
    return mpFeInterface && mpFeInterface->IsAutoSaveEnabled() && !mAutosaveEnabled;
}

void MemcardManager::ConvertAsciiToSjisString(const char *ascii, unsigned short *sjis, size_t capacity) {
    static const Ovurmc::Sjis converter;
    converter.Ascii2SjisString(reinterpret_cast<const unsigned char *>(ascii), sjis, capacity);
}

void MemcardManager::ReportSaveFiles() const {
    bReleasePrintf(
        "Save files: %d profile record(s), %d career record(s); %d memory-card message text(s)%s\n",
        ProfileSavables().size(), CareerSavables().size(),
        mpLocale ? mpLocale->GetState(Qiv::Core::Locale::STRINGCOUNT) : 0,
        mpIMemcard ? "; card library started" : "");
}

// ---- Message texts and the library's start

const char *MemcardManager::GetOvurmcMsg(int id) {
    // The texts are 16-bit although the type says char, so the empty text has to be a 16-bit zero;
    // a plain "" would provide only one terminating byte.
    static const char16_t kEmpty[1] = {0};
    const char *text = mpLocale ? mpLocale->GetString(id) : nullptr;
    return text ? text : reinterpret_cast<const char *>(kEmpty);
}

const char *MemcardManager::StaticGetOvurmcMsg(int id) {
    // The library takes a plain function, so the call is forwarded through spInstance. Before the
    // manager exists, or after it is gone, the answer is an empty text and not a null pointer.
    static const char16_t kEmpty[1] = {0};
    return spInstance ? spInstance->GetOvurmcMsg(id) : reinterpret_cast<const char *>(kEmpty);
}

const char *MemcardManager::GetOvurmcMsgFilename(Localize::eLanguages language) {
    if (language == Localize::eLANGUAGE_LARGEST || language == Localize::eLANGUAGE_LABELS)
        return "ENGLISH";
    const char *name = Localize::GetLanguageName(Localize::GetCurrentLanguage());
    return name ? name : "UNKNOWN";
}

OvurmcIface::GameInfo *MemcardManager::CreateGameInfo() {
    // Uses mpGameTitle, so InitOvurmemcard has to fill the title before it calls this.
    return new GameInfo(mpGameTitle, nullptr, true, false);
}

void MemcardManager::InitOvurmemcard() {
    // The library is started once per manager. Later calls, such as one for another language,
    // return here and keep the running instance.
    if (mOvurmemcardInitialized)
        return;
    mOvurmemcardInitialized = true;
    mpISystem = new Ovurmc::SystemInterface();
    mpISystem->Clear();
    mpISystem->mAllocator = MemcardAlloc::GetDefaultAllocator();
    mpISystem->mGetStrCallback = &StaticGetOvurmcMsg;
    mpMemcardThread = new MemcardThread();
    mpMemcardMutex = new MemcardMutex();
    mpISystem->mThread = mpMemcardThread;
    mpISystem->mMutex = mpMemcardMutex;
    if (mpFeInterface) {
        const int size = mpFeInterface->GetSizeofGameTitleShort();
        // At least one zeroed character is allocated, so that a size of zero or less still gives a
        // valid empty title.
        mpGameTitle = new char16_t[static_cast<size_t>(size > 0 ? size : 1)]();
        if (size > 0) {
            // The conversion writes unsigned short, a type distinct from char16_t, so it goes
            // through a temporary array and is copied one character at a time. The last character
            // is then forced to zero, which terminates a title that fills the whole buffer.
            std::vector<unsigned short> wide(static_cast<size_t>(size), 0);
            Localize::PackedStringToWideString(wide.data(), size, mpFeInterface->MemcardGameTitleShort());
            for (int i = 0; i < size; ++i)
                mpGameTitle[i] = static_cast<char16_t>(wide[static_cast<size_t>(i)]);
            mpGameTitle[size - 1] = 0;
        }
    }
    mpGameInfo = CreateGameInfo();
    // The library receives this manager as the receiver of its callbacks. The system interface,
    // thread, mutex and game info passed along are complete by now and are released only after the
    // library in the destructor.
    mpIMemcard = MemcardInterface::CreateInstance(mpISystem, this, mpGameInfo);
}

void MemcardManager::LoadOvurmcMessages(Localize::eLanguages language) {
    // The interface has to exist before the next check, since IsMemcardEnabled answers false
    // without one and the library would then not start.
    mpFeInterface = IFEMemcard::CreateInstance();
    // With memory cards switched off the library is not started: no card is asked.
    if (IsMemcardEnabled())
        InitOvurmemcard();
    Ovurmc::Locale::SetLocaleGetStrCallback(&StaticGetOvurmcMsg);
    // The old table goes before the new one is read. Every early return below thus leaves mpLocale
    // null, and GetOvurmcMsg answers with empty texts instead of those of the previous language.
    MEMCARD_SAFE_FREE(mpOvurmcMsgFile);
    MEMCARD_SAFE_DELETE(mpLocale);
    if (mpFeInterface)
        mpFeInterface->InitWSaveTypeNames();

    char name[96];
    // Both patterns take exactly one name. With the name ENGLISH the result is
    // memcard/LOCALE_ENGLISH.loc, or memcard/LOCALE_ENGLISH_SPANISH.loc for the Mexican setting.
    std::snprintf(name, sizeof(name),
                  language == Localize::eLANGUAGE_MEXICAN ? "memcard/LOCALE_%s_SPANISH.loc"
                                                          : "memcard/LOCALE_%s.loc",
                  GetOvurmcMsgFilename(language));
    // A language without a table of its own falls back to the English one; this also covers the
    // name UNKNOWN.
    if (!bFileExists(name))
        std::snprintf(name, sizeof(name), "memcard/LOCALE_ENGLISH.loc");
    // Without a readable table the library shows empty texts; one line says why.
    const int size = bFileExists(name) ? bFileSize(name) : 0;
    if (size <= 0) {
        ReportFileProblem("Memory card", name, "no message texts (the file is missing or empty)");
        return;
    }
    void *file = bMalloc(size, 0);
    if (!file) {
        ReportFileProblem("Memory card", name, "no memory for the %d bytes of message texts", size);
        return;
    }
    std::memset(file, 0, static_cast<size_t>(size));
    MemcardFileIO::FileLoad(file, name, size);
    // Validate returns a description of the problem, or null when the table is usable. The check
    // comes before a Locale is built on data that may be short or damaged.
    if (const char *problem = Qiv::Core::Locale::Validate(file, static_cast<size_t>(size))) {
        ReportFileProblem("Memory card", name, "%s", problem);
        bFree(file);
        return;
    }
    // The manager keeps the block the locale is built from and frees it at the next language load
    // or in the destructor.
    mpOvurmcMsgFile = file;
    mpLocale = new Qiv::Core::Locale(file, Qiv::Core::Locale::CT_UNICODE);
    mpLocale->SetLanguage(0);
}

// ---- Per frame

void MemcardManager::Update(unsigned int elapsedMs) {
    if (!IsMemcardEnabled())
        return;
    // The request stays pending over as many updates as it takes until CanAutoSave agrees. The
    // flag is cleared before the handler runs, so a new request made inside the handler is not
    // lost.
    if (mAutosaveRequested && mpFeInterface->CanAutoSave()) {
        mAutosaveRequested = false;
        mpFeInterface->OnAutosave();
    }
    // Runs after the autosave handler, so a request that the handler had to queue still goes out
    // in this update.
    RunHeldRequests();
    // Marks the span in which OnClearEntries reports to the interface. Each way out of Update has
    // to reset the flag, including the early return for a replay.
    mInLibraryStep = true;
    if (mpFeInterface->IsLogReplaying()) {
        // The log holds the failure as it holds every callback.
        mSaveBuildFailed = false;
        mpFeInterface->OnUpdateLogReplay();
        mInLibraryStep = false;
        return;
    }
    // Save only sets this flag; the failure is delivered here, at the point where the library's
    // own callbacks arrive. The flag is cleared first, so a failing save started from the handler
    // is reported in the next update.
    if (mSaveBuildFailed) {
        mSaveBuildFailed = false;
        OnFailed(RESULT_FAILED, STATUS_CARD_ERROR);
    }
    if (mpIMemcard)
        mpIMemcard->Update(elapsedMs);
    mInLibraryStep = false;
    if (mpFeInterface->IsCapturing())
        mpFeInterface->OnUpdateCapture();
}

// ---- Requests

// While a card flow runs, a request waits for the next update, where it
// goes to the library just before the library's step: the library takes a
// new request only once it has closed the one that answered, and what a
// request records in the input log at once (the entries cleared) then lies
// where a replay reads it.
bool MemcardManager::HoldRequest(std::function<void()> request) {
    // True means the request was queued and the caller must return at once; false means it must
    // carry on now. Queued requests capture raw file pointers, so those files have to live until
    // the request has run.
    if (!mHoldRequests || !IsMemcardEnabled())
        return false;
    // The held request itself goes now; one a flow makes in answer to a
    // callback the request brought at once waits, as in a replay.
    if (mRunningHeld && !mInHeldRequest) {
        mInHeldRequest = true;
        return false;
    }
    mHeldRequests.push_back(std::move(request));
    return true;
}

void MemcardManager::RunHeldRequests() {
    // The queue is swapped out before it is run. Requests added meanwhile land in the emptied
    // member and wait for the next update, and they cannot invalidate the loop over held.
    std::vector<std::function<void()>> held;
    held.swap(mHeldRequests);
    mRunningHeld = true;
    for (std::function<void()> &request : held) {
        // Reset for each request, because HoldRequest lets exactly one call through per queued
        // request: the first, which is the request calling itself again.
        mInHeldRequest = false;
        request();
    }
    mInHeldRequest = false;
    mRunningHeld = false;
}

void MemcardManager::MakeNamePattern(int index, IMemcardFile *file) {
    // This overwrites the file's own name with the search filter, so mFilename names no particular
    // save until it is initialised again.
    file->InitFilename(MemcardInterface::GetFilterForAllEntries());
    // The pattern is copied because mFilename changes with later requests. The copy belongs to the
    // boot parameters and is released by DeleteNamePatterns.
    char *pattern = new char[64]();
    bSafeStrCpy(pattern, file->mFilename, 64);
    mpBootupParams->mEntryNamePattern[index] = pattern;
}

void MemcardManager::InitEntryNamePatterns() {
    IMemcardFile *profile = mpFeInterface->GetCurrentlyActiveProfile();
    mpCurFile = profile;
    if (!profile)
        return;
    // Only index 0 is filled, and DeleteNamePatterns frees only that one; a second pattern would
    // need a change in both places.
    MakeNamePattern(0, profile);
    mpBootupParams->mNumEntryNamePattern = 1;
}

void MemcardManager::DeleteNamePatterns() {
    if (!mpBootupParams)
        return;
    const char *&pattern = mpBootupParams->mEntryNamePattern[0];
    delete[] const_cast<char *>(pattern);
    pattern = nullptr;
}

OvurmcIface::SaveReq **MemcardManager::CreateSaveReqs() {
    const int n = mpFeInterface->GetNumBootCheckSaveTypes();
    // The array starts out as all null pointers, so a type without a file leaves a gap that
    // DeleteSaveReqs skips.
    SaveReq **reqs = new SaveReq *[static_cast<size_t>(n)]();
    for (int i = 0; i < n; ++i) {
        IMemcardFile *file = mpFeInterface->GetIMemcardFile(i);
        if (!file)
            continue;
        file->InitFilename(MemcardInterface::GetFilterForAllEntries());
        reqs[i] = new SaveReq();
        reqs[i]->mNumSaves = static_cast<uint32_t>(file->GetNumSavesForType());
        reqs[i]->mSaveInfo = file->GetCopyOfSaveInfo();
    }
    return reqs;
}

void MemcardManager::DeleteSaveReqs(OvurmcIface::SaveReq **reqs) {
    if (!reqs)
        return;
    // The array does not carry its length, so the count is asked for again. It must be the same as
    // when CreateSaveReqs ran, or entries would be missed or read past the end.
    const int n = mpFeInterface ? mpFeInterface->GetNumBootCheckSaveTypes() : 0;
    for (int i = 0; i < n; ++i) {
        if (!reqs[i])
            continue;
        if (reqs[i]->mSaveInfo)
            IMemcardFile::DeleteSaveInfo(reqs[i]->mSaveInfo);
        delete reqs[i];
    }
    delete[] reqs;
}

void MemcardManager::CleanUpBootParam() {
    if (!mpBootupParams)
        return;
    // The requests and patterns hang from the parameter block, so they are released before the
    // block itself.
    if (mpBootupParams->mSaveReqs) {
        DeleteSaveReqs(mpBootupParams->mSaveReqs);
        mpBootupParams->mSaveReqs = nullptr;
    }
    DeleteNamePatterns();
    MEMCARD_SAFE_DELETE(mpBootupParams);
}

void MemcardManager::BootupCheck() {
    if (HoldRequest([this] { BootupCheck(); }))
        return;
    // A check still waiting for its answer keeps its own parameters.
    CleanUpBootParam();
    // The block outlives this call because the library answers later; OnBootupCheckDone releases
    // it.
    mpBootupParams = new BootupCheckParams();
    InitEntryNamePatterns();
    mpBootupParams->mNumSaveTypes = static_cast<uint32_t>(mpFeInterface->GetNumBootCheckSaveTypes());
    mpBootupParams->mValidCardIds = PORT1_SLOT1;
    mpBootupParams->mSaveReqs = CreateSaveReqs();
    if (OvurmcIface::MemcardInterface *library = Library())
        library->BootupCheck(mpBootupParams, 0, nullptr, nullptr);
}

void MemcardManager::CheckCard(CardId card) {
    if (HoldRequest([this, card] { CheckCard(card); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->CheckCard(card);
}

void MemcardManager::Delete(IMemcardFile *file) {
    if (HoldRequest([this, file] { Delete(file); }))
        return;
    // Set before the library is called, because OnDeleteDone and OnFailed go to this file. Passing
    // null clears the current file and asks nothing of the library.
    mpCurFile = file;
    if (!file)
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->Delete(file->mFilename, file->GetUnicodeSaveTypeName());
}

void MemcardManager::FindAllEntries(IMemcardFile *file, bool) {
    if (HoldRequest([this, file] { FindAllEntries(file, false); }))
        return;
    mpCurFile = file;
    if (!file)
        return;
    file->InitFilename(MemcardInterface::GetFilterForAllEntries());
    // While requests are held, this inner call is queued in its turn, so the search reaches the
    // library one update after FindAllEntries itself has run.
    FindEntries(file, false);
}

void MemcardManager::FindEntries(IMemcardFile *file, bool) {
    if (HoldRequest([this, file] { FindEntries(file, false); }))
        return;
    mpCurFile = file;
    if (!file)
        return;
    // Entries of the previous search are deleted here, so pointers taken from mpEntries do not
    // survive a new search.
    OnClearEntries();
    mNumEntries = 0;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->FindEntries(file->mFilename, mpTitleInfo);
}

void MemcardManager::Load(IMemcardFile *file, bool silent) {
    if (HoldRequest([this, file, silent] { Load(file, silent); }))
        return;
    // The flag is static and shared by all savables; without the reset an abort from an earlier
    // load would carry over into this one.
    IMemcardSavable::sAbortLoad = false;
    mpCurFile = file;
    if (!file)
        return;
    // A normal load switches all messages back on, which also undoes what an earlier silent load
    // or save has hidden.
    if (silent)
        ShowAutoLoadErrorMsgsOnly();
    else
        ShowMessages(true);
    if (OvurmcIface::MemcardInterface *library = Library())
        library->Load(file->mFilename, nullptr, nullptr, file->mwFilename, nullptr,
                      file->GetUnicodeSaveTypeName());
}

void MemcardManager::MessageDone(MessageChoices choice) {
    if (HoldRequest([this, choice] { MessageDone(choice); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->MessageDone(choice);
}

void MemcardManager::Save(IMemcardFile *file, bool silent) {
    if (HoldRequest([this, file, silent] { Save(file, silent); }))
        return;
    mpCurFile = file;
    if (!file)
        return;
    if (silent)
        ShowAutosaveErrorMsgsOnly();
    else
        ShowMessages(true);
    // A body that could not be built is never written: the failure comes
    // back from the next update as the library's own would.
    if (!file->SaveData() && !file->mBodyBuilt) {
        MemcardPrintf("MEMCARD: \"%s\": the save could not be built, not written \n", file->mFilename);
        mSaveBuildFailed = true;
        return;
    }
    if (OvurmcIface::MemcardInterface *library = Library())
        library->Save(file->mFilename, file->mpHeaderBuffer, file->mpDataBuffer, file->mpSaveInfo, nullptr);
}

void MemcardManager::SetActiveCard(CardId card) {
    if (HoldRequest([this, card] { SetActiveCard(card); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->SetActiveCard(card);
}

void MemcardManager::SetAutosave(AutosaveState state) {
    if (HoldRequest([this, state] { SetAutosave(state); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->SetAutosave(state, 0, nullptr, nullptr, CARD_UNKNOWN);
}

void MemcardManager::SetMessage(MessageState state, unsigned int ids) {
    if (HoldRequest([this, state, ids] { SetMessage(state, ids); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->SetMessage(state, ids);
}

void MemcardManager::SetMonitor(MonitorState state) {
    if (HoldRequest([this, state] { SetMonitor(state); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->SetMonitor(state);
}

void MemcardManager::ShowMessages(bool show) {
    if (HoldRequest([this, show] { ShowMessages(show); }))
        return;
    if (OvurmcIface::MemcardInterface *library = Library())
        library->SetMessage(show ? MESSAGE_SHOW : MESSAGE_HIDE, ID_ALLMESSAGES);
    HideMessagesByDefault();
}

void MemcardManager::ShowAutoLoadErrorMsgsOnly() {
    // Hides the progress messages only and does not switch any others on. It calls the library
    // directly, without HoldRequest, because it runs as part of a Load that has already been let
    // through.
    if (OvurmcIface::MemcardInterface *library = Library())
        for (unsigned int id : {ID_CHECKINGFORCARD, ID_LOAD_READY, ID_LOAD_COMPLETE})
            library->SetMessage(MESSAGE_HIDE, id);
    HideMessagesByDefault();
}

void MemcardManager::ShowAutosaveErrorMsgsOnly() {
    if (OvurmcIface::MemcardInterface *library = Library())
        for (unsigned int id : {ID_CHECKINGFORCARD, ID_SAVE_READY, ID_SAVE_COMPLETE, ID_SAVE_WARNING})
            library->SetMessage(MESSAGE_HIDE, id);
    HideMessagesByDefault();
}

void MemcardManager::OnExitFlow() {
    // Leaves the manager ready for the next flow: files are told first, then the current file,
    // boot parameters and entries are dropped, and the interface hears of it after that. Entry
    // pointers are therefore already invalid in the interface's handler.
    MEMCARD_SAFE_DELETE_ARRAY(mpOvurmcMsg);
    MEMCARD_SAFE_DELETE(mpTitleInfo);
    if (mpFeInterface)
        for (int i = 0; i < mpFeInterface->GetNumSaveTypes(); ++i)
            if (IMemcardFile *file = mpFeInterface->GetIMemcardFile(i))
                file->OnExitFlow();
    mpCurFile = nullptr;
    if (mpBootupParams)
        CleanUpBootParam();
    OnClearEntries();
    if (mpFeInterface)
        mpFeInterface->OnExitFlow();
    mReset = false;
    mCardStatus = STATUS_OK;
}

void MemcardManager::AddMemcardEntry(const EntryInfo *info) {
    if (!mpFeInterface || !info)
        return;
    // Old entries are only counted, so in that mode mNumEntries can exceed the size of mpEntries.
    if (mpFeInterface->IsFindingOldEntries()) {
        ++mNumEntries;
        return;
    }
    const char *name = info->mName ? info->mName : "";
    const int type = mpFeInterface->GetSaveTypeFromEntryName(name);
    IMemcardFile *file = mpFeInterface->GetIMemcardFile(type);
    if (!file)
        return;
    const int prefix = file->GetFilenamePrefixLength();
    // A name needs at least one character after its prefix. With a prefix length of 5, an
    // 8-character name is stored as its last 3 characters, while a 5-character name is neither
    // stored nor counted.
    if (static_cast<int>(std::strlen(name)) <= prefix)
        return;
    ++mNumEntries;
    mpEntries.push_back(new MemcardEntry(name + prefix, type, info->mTime.mLastModified));
}

// ---- Handlers of the library's callbacks

void MemcardManager::OnShowMessage(const char16_t *text, unsigned int count, const char16_t *const *choices) {
    if (mpFeInterface)
        mpFeInterface->OnShowMessage(text, count, choices);
}

void MemcardManager::OnClearMessage() {
    if (mpFeInterface)
        mpFeInterface->OnClearMessage();
}

void MemcardManager::OnBootupCheckDone(CardStatus status, BootupCheckResults results) {
    MemcardPrintf("MEMCARD: start-up check done, status %u \n", static_cast<unsigned>(status));
    mCardStatus = status;
    // Released before the interface is told, so that a new check started from its handler does not
    // have its fresh parameters deleted here.
    CleanUpBootParam();
    if (mpFeInterface)
        mpFeInterface->OnBootupCheckDone(status, results);
}

void MemcardManager::OnSaveCheckDone(TaskResult result, CardStatus status) {
    mCardStatus = status;
    if (mpFeInterface)
        mpFeInterface->OnSaveCheckDone(result, status);
}

void MemcardManager::OnSaveDone(const char *name) {
    MemcardPrintf("MEMCARD: saved \"%s\" \n", name ? name : "");
    if (mpCurFile)
        mpCurFile->OnSaveDone(name);
    if (mpFeInterface)
        mpFeInterface->OnSaveDone(name);
}

TaskStatus MemcardManager::OnLoadReady(const char *name, unsigned int headerSize, unsigned int bodySize,
                                       char *&header, char *&body) {
    // A replay has no card data: the recorded values are only read on, so
    // the log stays in step.
    if (Replaying()) {
        if (mpFeInterface)
            mpFeInterface->OnLoadReady(name, headerSize, bodySize, header, body);
        return TASK_CANCEL;
    }
    if (mpCurFile) {
        // The sizes are compared before any buffer is handed out, because the library writes
        // header and body into the file's buffers, which have this kind's sizes.
        if (!mpCurFile->GetDataOk(static_cast<int>(headerSize), static_cast<int>(bodySize))) {
            MemcardPrintf("MEMCARD: \"%s\": sizes %u and %u are not this file's, load cancelled \n",
                          name ? name : "", headerSize, bodySize);
            return TASK_CANCEL;
        }
        // The buffers must exist before their addresses go back through the two reference
        // parameters; LoadData later reads the same memory.
        mpCurFile->CreateDataBuffers();
        header = mpCurFile->mpHeaderBuffer;
        body = mpCurFile->mpDataBuffer;
    }
    if (mpFeInterface)
        mpFeInterface->OnLoadReady(name, headerSize, bodySize, header, body);
    return TASK_CONTINUE;
}

DataStatus MemcardManager::OnCheckLoadedData(const char *body) {
    // A replay's body is the scratch text, not a loaded body: it is not read.
    DataStatus result = DATA_CORRUPT;
    // Without a current file, or in a replay, the result stays DATA_CORRUPT. The interface is
    // still told below, but has no influence on the result.
    if (mpCurFile && !Replaying())
        result = mpCurFile->CheckLoadedData(body);
    if (mpFeInterface)
        mpFeInterface->OnCheckLoadedData(body);
    return result;
}

void MemcardManager::OnLoadDone(const char *name) {
    MemcardPrintf("MEMCARD: loaded \"%s\" \n", name ? name : "");
    if (mpCurFile) {
        // The interface sees the file before LoadData takes the records over from the buffers; its
        // OnLoadDone comes last, when the new state is in place.
        if (mpFeInterface)
            mpFeInterface->OnLoadedData(mpCurFile);
        mpCurFile->LoadData();
        mpCurFile->OnLoadDone(name);
    }
    if (mpFeInterface)
        mpFeInterface->OnLoadDone(name);
}

void MemcardManager::OnDeleteDone(const char *name) {
    if (mpCurFile)
        mpCurFile->OnDeleteDone(name);
    if (mpFeInterface)
        mpFeInterface->OnDeleteDone(name);
}

void MemcardManager::OnClearEntries() {
    while (!mpEntries.empty()) {
        // The list holds owning pointers, so each entry is deleted before its slot is removed.
        delete mpEntries.back();
        mpEntries.pop_back();
    }
    mNumEntries = 0;
    // Only the library's own clear goes to the input log: the manager's
    // (a new search, a flow's end) happens in a replay as it did live.
    if (mpFeInterface && mInLibraryStep)
        mpFeInterface->OnClearEntries();
}

void MemcardManager::OnFoundEntry(const EntryInfo *info) {
    // The interface hears of the entry before it is filtered, so it also gets names that
    // AddMemcardEntry leaves out.
    if (mpFeInterface)
        mpFeInterface->OnFoundEntry(info);
    AddMemcardEntry(info);
}

void MemcardManager::OnFindEntriesDone(CardStatus status) {
    mCardStatus = status;
    // The title info was handed to the library for the search and can go now that the search has
    // ended.
    MEMCARD_SAFE_DELETE(mpTitleInfo);
    if (mpCurFile) {
        // Sorting and counting come before the interface is told, so its handler finds the list in
        // final order.
        mpCurFile->SortEntries(mpEntries);
        mpCurFile->mNumEntriesFound = static_cast<int>(mNumEntries);
    }
    if (mpFeInterface)
        mpFeInterface->OnFindEntriesDone(status);
}

void MemcardManager::OnRetry(CardStatus status) {
    // Here the interface is told first, so during its handler mCardStatus still holds the previous
    // status.
    if (mpFeInterface)
        mpFeInterface->OnRetry(status);
    mCardStatus = status;
}

void MemcardManager::OnFailed(TaskResult result, CardStatus status) {
    MemcardPrintf("MEMCARD: failed, result %d status %u \n", static_cast<int>(result),
                  static_cast<unsigned>(status));
    if (mpCurFile)
        mpCurFile->OnFailed();
    mCardStatus = status;
    if (mpFeInterface)
        mpFeInterface->OnFailed(result, status);
}

void MemcardManager::OnCardChecked(const CardInfo *info) {
    if (mpFeInterface)
        mpFeInterface->OnCardChecked(info);
}

void MemcardManager::OnSetActiveCardDone(TaskResult result, CardStatus status) {
    mCardStatus = status;
    if (mpFeInterface)
        mpFeInterface->OnSetActiveCardDone(result, status);
}

void MemcardManager::OnSetAutosaveDone(TaskResult result, CardStatus status, AutosaveState state) {
    mCardStatus = status;
    // Follows the state the library reports; NeedToEnableAutosave reads it to tell whether
    // autosave still has to be switched on.
    mAutosaveEnabled = state == AUTOSAVE_ENABLE;
    if (mpFeInterface)
        mpFeInterface->OnSetAutosaveDone(result, status, state);
}

void MemcardManager::OnCardRemoved() {
    mCardStatus = STATUS_CARD_REMOVED;
    if (mpFeInterface)
        mpFeInterface->OnCardRemoved();
    // Autosave has to be enabled afresh after a removal. The flag falls only after the interface's
    // handler, which can still see whether autosave was on.
    mAutosaveEnabled = false;
}

void MemcardManager::OnSetMonitorDone(CardStatus status, MonitorState state) {
    mCardStatus = status;
    if (mpFeInterface)
        mpFeInterface->OnSetMonitorDone(status, state);
}

// The form with a status alone changes nothing; the overload below records the change and tells
// the interface.
void MemcardManager::OnCardChanged(CardStatus) {}

void MemcardManager::OnCardChanged(TaskResult result, CardStatus status) {
    // A changed card is recorded as removed, while the interface receives the status as the
    // library reported it.
    mCardStatus = STATUS_CARD_REMOVED;
    if (mpFeInterface)
        mpFeInterface->OnCardChanged(result, status);
}

} // namespace Qiv::Memcard
