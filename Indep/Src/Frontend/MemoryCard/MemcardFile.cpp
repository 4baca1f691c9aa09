/*
 * Moves a save between the game's records and two raw buffers, a fixed-size header and a body, and
 * builds the description of it that the card library takes. Saving runs from SaveData into the
 * subclass's InitSaveData, which names the file, allocates both buffers and has GenerateSaveData
 * fill them. Loading runs the other way: LoadData decodes the header, checks its versions and the
 * body's signature, and only then lets the records read. The base class fixes the order of these
 * steps, while the profile and career classes supply names, header type and allocator. The static
 * version and abort flag of IMemcardSavable are shared by both files.
 */
#include "Frontend/MemoryCard/MemcardFile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackStreamer.hpp"

namespace Qiv::Memcard {

namespace {

// Writes the lowest byte first whatever the machine's own order, so 0x60 becomes the bytes 60 00
// 00 00. `out + at` needs no alignment.
void Put32(uint8_t *out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each byte is widened to unsigned before the shift; a plain int would run a top byte of 0x80 or
// more into its sign bit.
uint32_t Get32(const uint8_t *in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

// The bits are copied with memcpy because reading a float through an integer pointer would break
// the aliasing rules. 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat(uint8_t *out, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(out, at, bits);
}

float GetFloat(const uint8_t *in, size_t at) {
    const uint32_t bits = Get32(in, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Null while there is no manager, so callers test the result before they use it.
IFEMemcard *GameInterface() {
    MemcardManager *manager = MemcardManager::spInstance;
    return manager ? manager->GetFeMemcardInterface() : nullptr;
}

// ASCII to the 16-bit characters of a name shown to the player.
void ToWide(char16_t *out, int chars, const char *text) {
    // The 64-unit buffer caps the result at 63 characters and a terminator, however large `chars`
    // is.
    unsigned short wide[64] = {};
    const int n = chars < 64 ? chars : 64;
    Localize::PackedStringToWideString(wide, n, text ? text : "");
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(wide[i]);
    // Cuts a text that fills the whole width. `chars` must be at least 1, or this would write in
    // front of `out`.
    out[n - 1] = 0;
}

// The career's progress in percent, as the data layer works it out.
int CareerProgression() {
    DALCareerCommands::CalcCareerProgression progression;
    gTheDALManager.HandleCommand(&progression, -1);
    return progression.mCareerProgression;
}

constexpr const char *kIconFilePath = "memcard";
constexpr const char *kIconFilename = "slime1.ico";

} // namespace

// ---- Headers

void IMemcardHeader::Write(uint8_t *out) const {
    // The clear has to come before any field, and the derived writers call this version first for
    // the same reason: run later, it would wipe what they had stored.
    std::memset(out, 0, Size());
    Put32(out, kBinaryDataSizeOffset, static_cast<uint32_t>(mBinaryDataSize));
    Put32(out, kMemcardVersionOffset, static_cast<uint32_t>(mMemcardVersion));
    Put32(out, kGameVersionOffset, static_cast<uint32_t>(mGameVersion));
    Put32(out, kDataVersionOffset, static_cast<uint32_t>(mDataVersion));
}

// Only decodes; the versions read here are judged afterwards by IsValidVersion.
void IMemcardHeader::Read(const uint8_t *in) {
    mBinaryDataSize = static_cast<int32_t>(Get32(in, kBinaryDataSizeOffset));
    mMemcardVersion = static_cast<int32_t>(Get32(in, kMemcardVersionOffset));
    mGameVersion = static_cast<int32_t>(Get32(in, kGameVersionOffset));
    mDataVersion = static_cast<int32_t>(Get32(in, kDataVersionOffset));
}

void MemcardProfileHeader::Write(uint8_t *out) const {
    IMemcardHeader::Write(out);
    std::memcpy(out + kProfileNameOffset, mProfileName, kProfileNameSize);
    out[kProfileNameOffset + kProfileNameSize - 1] = 0;
    PutFloat(out, kHeroPathOffset, mHeroPath);
    PutFloat(out, kAntiHeroPathOffset, mAntiHeroPath);
}

void MemcardProfileHeader::Read(const uint8_t *in) {
    IMemcardHeader::Read(in);
    std::memcpy(mProfileName, in + kProfileNameOffset, kProfileNameSize);
    // These bytes come from the card and may hold no terminator, so the last one is forced to zero
    // before the name is used as a string.
    mProfileName[kProfileNameSize - 1] = 0;
    mHeroPath = GetFloat(in, kHeroPathOffset);
    mAntiHeroPath = GetFloat(in, kAntiHeroPathOffset);
}

void MemcardCareerHeader::Write(uint8_t *out) const {
    IMemcardHeader::Write(out);
    Put32(out, kPercentOffset, static_cast<uint32_t>(mPercentCompelete));
    Put32(out, kLocationHashOffset, mLocationHash);
}

void MemcardCareerHeader::Read(const uint8_t *in) {
    IMemcardHeader::Read(in);
    mPercentCompelete = static_cast<int32_t>(Get32(in, kPercentOffset));
    mLocationHash = Get32(in, kLocationHashOffset);
}

// ---- The common file

IMemcardFile::~IMemcardFile() {
    // The derived destructors have already emptied the buffers, so this finds null pointers. A
    // subclass with its own FreeBody must do likewise, since a virtual call from here no longer
    // reaches it.
    DeleteDataBuffers();
    DeleteSaveInfo();
}

// Also true when there is nothing to load from: cards disabled, no manager, or no game interface.
// A caller therefore cannot take true as proof that LoadData ran.
bool IMemcardFile::IsLoaded() const {
    MemcardManager *manager = MemcardManager::spInstance;
    IFEMemcard *fe = manager ? manager->GetFeMemcardInterface() : nullptr;
    return mLoaded || !MemcardManager::mMemcardEnabled || !fe || !fe->IsMemcardEnabled();
}

// Must add up the same three pieces that InitFilename puts in front of the name. With pieces of 4,
// 2 and 1 characters the result is 7, and OnDeleteDone compares from character 7 on.
int IMemcardFile::GetFilenamePrefixLength() const {
    return static_cast<int>(std::strlen(GetSavePrefix()) + std::strlen(GetSaveTypePrefix()) +
                            std::strlen(GetSavePrefixSeperator()));
}

// Both sizes must match exactly; a larger save is refused just like a smaller one.
bool IMemcardFile::GetDataOk(int headerSize, int bodySize) const {
    return headerSize == static_cast<int>(GetHeaderSize()) && bodySize == static_cast<int>(GetSaveSize());
}

void IMemcardFile::InitWSaveTypeName() {
    ToWide(mwSaveTypeName, kSaveTypeNameSize, GetSaveTypeName());
}

void IMemcardFile::InitFilename(const char *name) {
    // A null name keeps the present mFilename and only rebuilds the wide name.
    // MemcardCareer::InitSaveData relies on this when the career has no name yet.
    if (name) {
        // Building the text in a local first lets `name` point into mFilename itself. A name that
        // is too long is cut.
        char full[kFilenameSize] = {};
        std::snprintf(full, sizeof(full), "%s%s%s%s", GetSavePrefix(), GetSaveTypePrefix(),
                      GetSavePrefixSeperator(), name);
        std::memcpy(mFilename, full, sizeof(mFilename));
        mFilename[kFilenameSize - 1] = 0;
    }
    InitWFilename();
}

bool IMemcardFile::CreateDataBuffers() {
    DeleteDataBuffers();
    // The 15 spare bytes leave room to move the body up to the next 16-byte boundary.
    const int n = static_cast<int>(GetSaveSize()) + 15;
    // A failure to make room does not stop the attempt to allocate. The method can thus return
    // false with both buffers in place, and callers test mpDataBuffer as well as the result.
    const bool room = MakeRoom(n);
    void *block = AllocateBody(n);
    char *header = block ? static_cast<char *>(bMalloc(static_cast<int>(GetHeaderSize()), 0)) : nullptr;
    if (!block || !header) {
        // Nothing half built: both buffers or neither.
        MemcardPrintf("MEMCARD: no room for the %u-byte save buffers of \"%s\" \n", GetSaveSize(), mFilename);
        if (block)
            FreeBody(block);
        return false;
    }
    mpUnalignedDataBuffer = static_cast<char *>(block);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // A block ending in 9 moves up by (16 - 9) & 15 = 7 bytes; one already aligned gives 16 & 15 =
    // 0 and stays put. The original address is kept because only that one can be freed.
    mpDataBuffer = mpUnalignedDataBuffer + ((16 - (at & 15)) & 15);
    mpHeaderBuffer = header;
    return room;
}

// mpDataBuffer is not freed itself, as it points inside the unaligned block. All three pointers
// end up null, so a second call does nothing.
void IMemcardFile::DeleteDataBuffers() {
    mBodyBuilt = false;
    if (mpUnalignedDataBuffer)
        FreeBody(mpUnalignedDataBuffer);
    if (mpHeaderBuffer)
        bFree(mpHeaderBuffer);
    mpUnalignedDataBuffer = nullptr;
    mpDataBuffer = nullptr;
    mpHeaderBuffer = nullptr;
}

bool IMemcardFile::GenerateSaveData() {
    mBodyBuilt = false;
    if (!mpDataBuffer || !mpHeaderBuffer)
        return false;
    // The body is written before the header because the header stores the number of bytes used. A
    // negative size means the records could not be written, and mBodyBuilt then stays false.
    const int size = Savables().GenerateSavableData(mpDataBuffer);
    if (size < 0)
        return false;
    // NewHeader overwrites the pointer without freeing the old object, so the delete must come
    // first.
    DeleteHeader();
    IMemcardHeader *header = NewHeader();
    header->mBinaryDataSize = size;
    header->mMemcardVersion = 1;
    IFEMemcard *fe = GameInterface();
    header->mGameVersion = fe ? fe->GetGameVersion() : 0;
    // Fills the subclass's fields through mpHeader, so it must follow NewHeader and precede Write.
    PopulateHeaderGameData();
    header->Write(reinterpret_cast<uint8_t *>(mpHeaderBuffer));
    mBodyBuilt = true;
    return true;
}

bool IMemcardFile::SaveData() {
    // A false result alone does not end the work: if the buffers exist, the save info is still
    // built and false is returned. Only a missing buffer frees everything.
    const bool ok = InitSaveData();
    if (!mpDataBuffer) {
        FreeAll();
        return false;
    }
    InitSaveInfo();
    return ok;
}

void IMemcardFile::FreeAll() {
    DeleteDataBuffers();
    DeleteSaveInfo();
    DeleteHeader();
}

void IMemcardFile::OnSaveDone(const char *) {
    FreeAll();
    mSaved = true;
    mJustSaved = true;
}

void IMemcardFile::OnLoadDone(const char *) {
    // Only the raw buffers go; the header object decoded by LoadData stays available.
    DeleteDataBuffers();
}

void IMemcardFile::OnFailed() {
    FreeAll();
}

void IMemcardFile::OnExitFlow() {
    FreeAll();
    mJustSaved = false;
    // The flag is static, so a load refused for one file would otherwise still be marked as
    // aborted when the other is loaded.
    IMemcardSavable::sAbortLoad = false;
}

void IMemcardFile::OnDeleteDone(const char *name) {
    const char *current = CurrentName();
    const int prefix = GetFilenamePrefixLength();
    // `name` is the full entry name with its prefix. The length test keeps `name + prefix` inside
    // the string.
    if (!name || !current || static_cast<int>(std::strlen(name)) < prefix)
        return;
    // Only the deletion of the save now in use resets the game data; deleting another entry leaves
    // this file alone.
    if (bStrCmp(name + prefix, current) == 0) {
        ResetToDefault();
        mLoaded = false;
        mSaved = false;
    }
}

bool IMemcardFile::IsValidVersion(const IMemcardHeader &header) {
    // Published before any check, so the version is set even for a save that is then refused.
    IMemcardSavable::sGameVersion = header.mGameVersion;
    IFEMemcard *fe = GameInterface();
    // 1 is the value GenerateSaveData writes; change the two together.
    if (header.mMemcardVersion != 1) {
        MemcardPrintf(
            "WARNING MemcardCareer: Memcard Lib version has changed. file is out of date and is not "
            "being loaded!\n");
        IMemcardSavable::sAbortLoad = true;
        return false;
    }
    // Without a game interface this check is skipped and the version accepted.
    if (fe && !fe->GetGameVersionValid(header.mGameVersion)) {
        MemcardPrintf(
            "WARNING MemcardCareer: The Game version changed so the memcard file is not being loaded!\n");
        IMemcardSavable::sAbortLoad = true;
        return false;
    }
    if (fe && !fe->IsMemcardVersioningEnabled())
        return true;
    if (IMemcardSavable::AbortLoad()) {
        MemcardPrintf(
            "WARNING MemcardCareer: Aborting load as the data has changed so the memcard file is not "
            "being loaded!\n");
        return false;
    }
    return true;
}

void IMemcardFile::LoadData() {
    if (!mpDataBuffer || !mpHeaderBuffer)
        return;
    DeleteHeader();
    IMemcardHeader *header = NewHeader();
    header->Read(reinterpret_cast<const uint8_t *>(mpHeaderBuffer));
    IMemcardSavable::sGameVersion = header->mGameVersion;
    // With mDontLoad set only the header is decoded, and the loaded and saved flags keep their
    // values.
    if (mDontLoad)
        return;
    // Cleared before the checks, so every early return below leaves the file marked as not loaded.
    mSaved = false;
    mLoaded = false;
    if (!IsValidVersion(*header))
        return;
    if (IMemcardSavable::AbortLoad())
        return;
    // The body's signature and record count come first: a damaged or foreign
    // body loads nothing and every record keeps what it holds.
    if (Savables().CheckSavableLoadedData(mpDataBuffer) != DATA_OK) {
        MemcardPrintf("MEMCARD: \"%s\": the body's signature or record count does not match, not loaded \n",
                      mFilename);
        return;
    }
    Savables().LoadSavableData(mpDataBuffer, header->mBinaryDataSize);
    IFEMemcard *fe = GameInterface();
    // The flag is tested again once the records have read; if it is up, both flags keep the false
    // set above.
    if ((!fe || fe->IsMemcardVersioningEnabled()) && IMemcardSavable::AbortLoad()) {
        MemcardPrintf(GetSaveType() == 0 ? "WARNING MemcardProfile: Aborting memcard load!\n"
                                         : "WARNING MemcardCareer: Aborting memcard load!\n");
        return;
    }
    mLoaded = true;
    mSaved = true;
}

// ---- Save description

void IMemcardFile::DeleteSaveInfo(OvurmcIface::SaveInfo *info) {
    if (!info)
        return;
    // The two blocks come from different allocators: the first from new[] in InitPS2SaveInfo, the
    // second from bGetFile. The structure itself is left for the caller to delete.
    delete[] info->mPs2Info.mIconSysData;
    if (info->mPs2Info.mStaticIconData)
        bFree(info->mPs2Info.mStaticIconData);
    info->mPs2Info.Clear();
}

void IMemcardFile::DeleteSaveInfo() {
    DeleteSaveInfo(mpSaveInfo);
    delete mpSaveInfo;
    mpSaveInfo = nullptr;
}

void IMemcardFile::InitSaveInfo(OvurmcIface::SaveInfo *&info) {
    CommonInitSaveInfo(info);
    info->mContentName = mwFilename;
}

void IMemcardFile::CommonInitSaveInfo(OvurmcIface::SaveInfo *&info) {
    // `info` must be null or an object made with new, since whatever it points to is released
    // here.
    DeleteSaveInfo(info);
    delete info;
    info = nullptr;
    InitPS2SaveInfo(info);
    if (!info)
        info = new OvurmcIface::SaveInfo();
    info->mTypeName = mwSaveTypeName;
    // These are the full fixed sizes that GetDataOk compares with, not the used length kept in
    // mBinaryDataSize.
    info->mHeaderSize = GetHeaderSize();
    info->mBodySize = GetSaveSize();
}

// The caller owns the copy and must release its contents with DeleteSaveInfo(info) before deleting
// it. Starting from null keeps InitSaveInfo from freeing a stray pointer.
OvurmcIface::SaveInfo *IMemcardFile::GetCopyOfSaveInfo() {
    OvurmcIface::SaveInfo *info = nullptr;
    InitSaveInfo(info);
    return info;
}

void IMemcardFile::InitPS2SaveInfo(OvurmcIface::SaveInfo *&info) {
    info = new OvurmcIface::SaveInfo();
    // The trailing parentheses zero the block, so every byte not set below is 0.
    uint8_t *icon = reinterpret_cast<uint8_t *>(new char[kIconSysSize]());
    std::memcpy(icon, "PS2D", 4);
    Put32(icon, 12, 0x60);

    IFEMemcard *fe = GameInterface();
    const char *title = fe ? fe->MemcardGameTitleShort() : "";
    char text[128];
    std::snprintf(text, sizeof(text), "%s %s %s", title ? title : "", GetSaveTypeName(),
                  GetNonPrefixFilename());
    // 34 units of 16 bits are 68 bytes, so the title fills offsets 192 to 259 and ends just where
    // the first icon name starts.
    unsigned short sjis[34];
    MemcardManager::ConvertAsciiToSjisString(text, sjis, 34);
    std::memcpy(icon + 192, sjis, sizeof(sjis));
    const size_t titleLength = title ? std::strlen(title) : 0;
    // Characters of the converted title take two bytes each, so a game title of 10 characters
    // gives 20, stored low byte first.
    icon[6] = static_cast<uint8_t>(2 * titleLength);
    icon[7] = static_cast<uint8_t>((2 * titleLength) >> 8);

    struct Settings {
        size_t at;
        float v[4];
    };
    // Four corners of four 32-bit values fill offsets 16 to 79; corner 1, value 2 lands at 16 + 16
    // + 8 = 40.
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k < 4; ++k)
            Put32(icon, 16 + 16 * corner + 4 * k, k < 3 ? 50 : 255);
    // Seven rows of four floats, 16 bytes apart, fill offsets 80 to 191, right up to the title.
    const Settings lights[] = {
        {80, {0.5f, 0.5f, 0.5f, 0.0f}},    {96, {0.0f, -0.4f, -0.1f, 0.0f}},
        {112, {-0.5f, -0.5f, 0.5f, 0.0f}}, {128, {0.48f, 0.48f, 0.03f, 0.0f}},
        {144, {0.5f, 0.33f, 0.2f, 0.0f}},  {160, {0.14f, 0.14f, 0.38f, 0.0f}},
        {176, {0.5f, 0.5f, 0.5f, 0.0f}},
    };
    for (const Settings &s : lights)
        for (int k = 0; k < 4; ++k)
            PutFloat(icon, s.at + 4 * k, s.v[k]);

    char path[96];
    std::snprintf(path, sizeof(path), "%s/%s", kIconFilePath, kIconFilename);
    int iconSize = 0;
    // A missing icon file does not fail the save: the pointer stays null and the size is set to 0
    // below.
    char *iconData = bFileExists(path) ? static_cast<char *>(bGetFile(path, &iconSize, 0)) : nullptr;
    // The same name goes into three fields 64 bytes apart; the + 1 copies its terminator too.
    for (size_t at : {260u, 324u, 388u})
        std::memcpy(icon + at, kIconFilename, std::strlen(kIconFilename) + 1);

    OvurmcIface::Ps2SaveInfo &ps2 = info->mPs2Info;
    // From here the info owns both blocks, and DeleteSaveInfo frees them. The file name is a
    // constant and is never freed.
    ps2.mIconSysData = reinterpret_cast<char *>(icon);
    ps2.mIconSysDataSize = kIconSysSize;
    ps2.mStaticIconData = iconData;
    ps2.mStaticIconDataSize = iconData ? static_cast<uint32_t>(iconSize) : 0;
    ps2.mStaticIconFilename = kIconFilename;
}

// ---- Profile

MemcardProfile::~MemcardProfile() {
    // The body goes back to where this class took it from, which the base
    // destructor can no longer reach.
    DeleteDataBuffers();
    DeleteHeader();
}

const char *MemcardProfile::GetSaveTypeName() const {
    return Localize::GetLocalizedString(kSaveTypeNameHash);
}

void MemcardProfile::DeleteHeader() {
    delete mpHeader;
    mpHeader = nullptr;
}

IMemcardHeader *MemcardProfile::NewHeader() {
    mpHeader = new MemcardProfileHeader();
    return mpHeader;
}

void MemcardProfile::InitWFilename() {
    // The length is that of the full name with its prefix, so the shorter name without it fits.
    // Adding 1 keeps the count above zero, as ToWide needs.
    ToWide(mwFilename, static_cast<int>(std::strlen(mFilename)) + 1, GetNonPrefixFilename());
}

const char *MemcardProfile::CurrentName() const {
    IFEMemcard *fe = GameInterface();
    return fe ? fe->GetProfileName() : nullptr;
}

bool MemcardProfile::InitSaveData() {
    const bool room = CreateDataBuffers();
    IFEMemcard *fe = GameInterface();
    char name[MemcardProfileHeader::kProfileNameSize] = {};
    // Without a profile name the file name is the prefix alone.
    if (fe && fe->GetProfileName())
        bSafeStrCpy(name, fe->GetProfileName(), sizeof(name));
    InitFilename(name);
    if (!mpDataBuffer)
        return false;
    // GenerateSaveData stands first so that it runs even when room could not be made; swapping the
    // operands would leave the buffers unfilled in that case.
    return GenerateSaveData() && room;
}

void MemcardProfile::PopulateHeaderGameData() {
    IFEMemcard *fe = GameInterface();
    const char *name = fe ? fe->GetProfileName() : nullptr;
    bSafeStrCpy(mpHeader->mProfileName, name ? name : "", sizeof(mpHeader->mProfileName));
    mpHeader->mHeroPath = 50.0f;
    mpHeader->mAntiHeroPath = 25.0f;
}

// Must stay paired with FreeBody below: the profile's body comes from bMalloc, the career's from
// the track streamer.
void *MemcardProfile::AllocateBody(int size) {
    return bMalloc(size, 0x47);
}

void MemcardProfile::FreeBody(void *block) {
    bFree(block);
}

bool MemcardProfile::MakeRoom(int size) {
    return TheTrackStreamer.MakeSpaceInPool(size, true, FORCE_DEFRAG_TOP);
}

// ---- Career

MemcardCareer::~MemcardCareer() {
    // The body goes back to where this class took it from, which the base
    // destructor can no longer reach.
    DeleteDataBuffers();
    DeleteHeader();
}

const char *MemcardCareer::GetSaveTypeName() const {
    return Localize::GetLocalizedString(kSaveTypeNameHash);
}

void MemcardCareer::DeleteHeader() {
    delete mpHeader;
    mpHeader = nullptr;
}

IMemcardHeader *MemcardCareer::NewHeader() {
    mpHeader = new MemcardCareerHeader();
    return mpHeader;
}

void MemcardCareer::InitWFilename() {
    char text[96];
    std::snprintf(text, sizeof(text), "%s %s", GetSaveTypeName(), GetNonPrefixFilename());
    ToWide(mwFilename, kFilenameSize, text);
}

const char *MemcardCareer::CurrentName() const {
    IFEMemcard *fe = GameInterface();
    return fe ? fe->GetCareerName() : nullptr;
}

// The text lives in a member buffer, so the next call overwrites what an earlier one returned.
const char *MemcardCareer::GetSavePostFix() {
    char percent[28];
    FE::String::LocSNPrintf(percent, sizeof(percent), Localize::GetLocalizedString(kProgressFormatHash),
                            static_cast<float>(CareerProgression()));
    std::snprintf(mPostfix, sizeof(mPostfix), " - %s", percent);
    return mPostfix;
}

void MemcardProfile::SortEntries(std::vector<MemcardEntry *> &entries) {
    // Being stable, the sort keeps entries with equal dates in the order they were found.
    std::stable_sort(entries.begin(), entries.end(), &MemcardEntry::SortByDate);
}

void MemcardCareer::SortEntries(std::vector<MemcardEntry *> &entries) {
    std::stable_sort(entries.begin(), entries.end(), &MemcardEntry::SortByName);
}

void MemcardCareer::InitFileNameWithSlot(int slot) {
    char digits[8];
    // Slot 7 gives "07" and slot 42 gives "42". InitCareerFileName reads the last two characters
    // back as the slot number, so the leading zero matters.
    if (slot >= 0 && slot < 10)
        std::snprintf(digits, sizeof(digits), "0%d", slot);
    else
        std::snprintf(digits, sizeof(digits), "%2d", slot % 100);
    mSaveSlot = slot;
    InitFilename(digits);
}

// Picks the lowest slot that no entry uses: with names ending in 01 and 03 it takes 2. When all
// are taken it returns false and leaves the file name as it was.
bool MemcardCareer::InitCareerFileName() {
    MemcardManager *manager = MemcardManager::spInstance;
    for (int slot = 1; slot <= kCareerSlots; ++slot) {
        bool taken = false;
        for (const MemcardEntry *entry : manager ? manager->mpEntries : std::vector<MemcardEntry *>{}) {
            const size_t n = std::strlen(entry->mFilename);
            // Names shorter than two characters are passed over. An ending that is not a number
            // reads as 0, which matches nothing because slots start at 1.
            if (n >= 2 && std::atoi(entry->mFilename + n - 2) == slot)
                taken = true;
        }
        if (!taken) {
            InitFileNameWithSlot(slot);
            return true;
        }
    }
    return false;
}

bool MemcardCareer::InitSaveData() {
    IFEMemcard *fe = GameInterface();
    const char *career = fe ? fe->GetCareerName() : nullptr;
    // An empty career name is passed as null, which keeps a name set earlier by
    // InitCareerFileName.
    InitFilename(career && career[0] ? career : nullptr);
    const bool room = CreateDataBuffers();
    if (!mpDataBuffer)
        return false;
    return GenerateSaveData() && room;
}

void MemcardCareer::PopulateHeaderGameData() {
    mpHeader->mPercentCompelete = CareerProgression();
    int custom = 0;
    gTheDALManager.GetInt(14021, custom);
    // In the front end, or with the custom value set, a fixed location is stored. Otherwise the
    // first query yields a hub, which then serves as the index for the hash query.
    if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND || custom != 0) {
        mpHeader->mLocationHash = MemcardCareerHeader::kFrontEndLocation;
    } else {
        int hub = 0;
        int hash = 0;
        gTheDALManager.GetInt(14001, hub);
        gTheDALManager.GetInt(14002, hash, hub);
        mpHeader->mLocationHash = static_cast<uint32_t>(hash);
    }
}

void *MemcardCareer::AllocateBody(int size) {
    // The body lies in the streamer's memory, so it must go back through FreeUserMemory and not
    // bFree.
    return TheTrackStreamer.AllocateUserMemory(size, "Memcard SaveBuffer", 0);
}

void MemcardCareer::FreeBody(void *block) {
    TheTrackStreamer.FreeUserMemory(block);
}

bool MemcardCareer::MakeRoom(int size) {
    return TheTrackStreamer.MakeSpaceInPool(size, true, FORCE_DEFRAG_TOP);
}

} // namespace Qiv::Memcard
