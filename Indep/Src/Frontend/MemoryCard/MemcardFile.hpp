#pragma once
// The two save files the game keeps on the card: the profile ("A" and the
// player's name, one body of 10,240 bytes) and the career ("C" and a slot,
// 460,800 bytes). Each holds its buffers, names, user header and the save
// description handed to the card library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

class MemcardEntry;

// The user header as it lies in the header buffer: little-endian fields
// written one by one (the header objects have a vtable, they are no image).
class IMemcardHeader {
public:
    static constexpr size_t kBinaryDataSizeOffset = 0;
    static constexpr size_t kMemcardVersionOffset = 4;
    static constexpr size_t kGameVersionOffset = 8;
    static constexpr size_t kDataVersionOffset = 12;
    static constexpr size_t kCommonSize = 20;

    virtual ~IMemcardHeader() = default;
    virtual void Default() {}
    virtual size_t Size() const = 0;
    // Writes Size() bytes; reads them back (the reserved word at 16 is not taken over).
    virtual void Write(uint8_t *out) const;
    virtual void Read(const uint8_t *in);

    int32_t mBinaryDataSize = 0;
    int32_t mMemcardVersion = 0;
    int32_t mGameVersion = 0;
    int32_t mDataVersion = 0;
};

class MemcardProfileHeader : public IMemcardHeader {
public:
    static constexpr size_t kProfileNameOffset = 20;
    static constexpr size_t kProfileNameSize = 35;
    static constexpr size_t kHeroPathOffset = 56;
    static constexpr size_t kAntiHeroPathOffset = 60;
    static constexpr size_t kSize = 64;

    size_t Size() const override { return kSize; }
    void Write(uint8_t *out) const override;
    void Read(const uint8_t *in) override;

    char mProfileName[kProfileNameSize] = {};
    float mHeroPath = 0.0f;
    float mAntiHeroPath = 0.0f;
};
static_assert(MemcardProfileHeader::kProfileNameOffset == IMemcardHeader::kCommonSize);
static_assert(MemcardProfileHeader::kProfileNameOffset + MemcardProfileHeader::kProfileNameSize + 1 ==
              MemcardProfileHeader::kHeroPathOffset);
static_assert(MemcardProfileHeader::kAntiHeroPathOffset + 4 == MemcardProfileHeader::kSize);

class MemcardCareerHeader : public IMemcardHeader {
public:
    static constexpr size_t kPercentOffset = 20;
    static constexpr size_t kLocationHashOffset = 24;
    static constexpr size_t kSize = 28;
    static constexpr uint32_t kFrontEndLocation = 0xF5B386C6;

    size_t Size() const override { return kSize; }
    void Write(uint8_t *out) const override;
    void Read(const uint8_t *in) override;

    int32_t mPercentCompelete = 0;
    uint32_t mLocationHash = 0;
};
static_assert(MemcardCareerHeader::kPercentOffset == IMemcardHeader::kCommonSize);
static_assert(MemcardCareerHeader::kLocationHashOffset + 4 == MemcardCareerHeader::kSize);

// A localised (packed) text as the card's names and titles take it: its
// printable ASCII characters only (others are left out), and nothing for
// the missing-text marker, so that the marker never reaches a file name or
// a save. Always terminates out.
void MemcardPlainText(char *out, int size, const char *packed);

class IMemcardFile {
public:
    static constexpr int kFilenameSize = 31;
    static constexpr int kSaveTypeNameSize = 15;
    static constexpr int kIconSysSize = 964;

    IMemcardFile() = default;
    IMemcardFile(const IMemcardFile &) = delete;
    IMemcardFile &operator=(const IMemcardFile &) = delete;
    virtual ~IMemcardFile();

    // Buffers, body and header, then the save description; false when the
    // body could not be made (nothing is then left half built).
    virtual bool SaveData();
    virtual void OnSaveDone(const char *name);
    // Reads header and records from the buffers the library filled.
    virtual void LoadData();
    virtual void OnLoadDone(const char *name);
    virtual void OnDeleteDone(const char *name);
    virtual void OnExitFlow();
    virtual void OnFailed();
    virtual const char *GetSaveDetails() { return GetSaveTypeName(); }
    virtual const char *GetSavePrefix() const { return ""; }
    virtual const char *GetSavePostFix() { return ""; }
    virtual const char *GetSaveTypePrefix() const = 0;
    virtual const char *GetSavePrefixSeperator() const { return ""; }
    virtual const char16_t *GetUnicodeSaveTypeName() const { return mwSaveTypeName; }
    virtual int GetSaveType() const = 0;
    virtual int GetNumSavesForType() const { return 1; }
    virtual bool GetDataOk(int headerSize, int bodySize) const;
    virtual DataStatus CheckLoadedData(const char *body) const = 0;
    virtual void InitWSaveTypeName();
    virtual void InitFilename(const char *name);
    virtual void InitSaveInfo() { InitSaveInfo(mpSaveInfo); }
    virtual void DeleteSaveInfo();
    virtual void ResetToDefault() = 0;
    virtual bool CreateDataBuffers();
    virtual void DeleteDataBuffers();
    virtual const char *GetSaveTypeName() const = 0;
    virtual int GetFilenamePrefixLength() const;
    // Orders the entries of a find as this kind lists them.
    virtual void SortEntries(std::vector<MemcardEntry *> &entries) = 0;
    virtual IMemcardHeader *GetHeader() = 0;
    virtual void DeleteHeader() = 0;
    virtual unsigned int GetHeaderSize() const = 0;
    virtual unsigned int GetSaveSize() const = 0;
    virtual const char *GetNonPrefixFilename() const { return mFilename + GetFilenamePrefixLength(); }
    virtual const char16_t *GetUnicodeNonPrefixFilename() const { return mwFilename; }
    virtual int GetSizeofWSaveTypeName() const { return kSaveTypeNameSize; }
    virtual void InitSaveInfo(OvurmcIface::SaveInfo *&info);
    virtual void InitWFilename() = 0;
    virtual void CommonInitSaveInfo(OvurmcIface::SaveInfo *&info);
    virtual void InitPS2SaveInfo(OvurmcIface::SaveInfo *&info);

    // Also true while memory cards are not in use.
    virtual bool IsLoaded() const;
    void ResetAutosaveTrackingVars() {
        mAutosaveEntryFound = false;
        mAutosaveOverwriteConfirmed = false;
    }
    // A fresh description the caller owns.
    OvurmcIface::SaveInfo *GetCopyOfSaveInfo();
    static void DeleteSaveInfo(OvurmcIface::SaveInfo *info);

    char *mpDataBuffer = nullptr;
    char *mpHeaderBuffer = nullptr;
    bool mJustSaved = false;
    char *mpUnalignedDataBuffer = nullptr;
    char mFilename[kFilenameSize] = {};
    char16_t mwFilename[kFilenameSize] = {};
    OvurmcIface::SaveInfo *mpSaveInfo = nullptr;
    bool mSavablesSorted = true;
    char16_t mwSaveTypeName[kSaveTypeNameSize] = {};
    int mSaveSlot = 0;
    bool mDontLoad = false;
    bool mAutosaveOverwriteConfirmed = false;
    bool mAutosaveEntryFound = false;
    bool mLoaded = false;
    bool mSaved = false;
    int mNumEntriesFound = 0;
    // Header and body of the buffers were built by the last save (a save
    // may still answer false when only the streaming pool had no room and
    // the body came from the default pool).
    bool mBodyBuilt = false;

protected:
    // The body and header of the current state; false when the records did
    // not fit the body.
    bool GenerateSaveData();
    // Buffers, name and body; the result of making room for the body.
    virtual bool InitSaveData() = 0;
    virtual void PopulateHeaderGameData() = 0;
    virtual IMemcardHeader *NewHeader() = 0;
    // The savable half of the kind.
    virtual MemcardSavableImpl &Savables() = 0;
    virtual void *AllocateBody(int size) = 0;
    virtual void FreeBody(void *block) = 0;
    virtual bool MakeRoom(int size) = 0;
    bool IsValidVersion(const IMemcardHeader &header);
    // The name of the game interface's current file of this kind.
    virtual const char *CurrentName() const = 0;
    void FreeAll();
};

class MemcardProfile : public IMemcardFile, public MemcardSavableImpl {
public:
    static constexpr unsigned int kSaveSize = 10240;
    static constexpr unsigned int kHeaderSize = MemcardProfileHeader::kSize;
    static constexpr uint32_t kSaveTypeNameHash = 0xAE07B73F;

    MemcardProfile() : MemcardSavableImpl(&ProfileSavables()) {}
    ~MemcardProfile() override;
    static void AddSavable(IMemcardSavable *savable) { ProfileSavables().Add(savable); }
    unsigned int GetHeaderSize() const override { return kHeaderSize; }
    unsigned int GetSaveSize() const override { return kSaveSize; }
    int GetSaveType() const override { return 0; }
    const char *GetSaveTypePrefix() const override { return "A"; }
    const char *GetSaveTypeName() const override;
    DataStatus CheckLoadedData(const char *body) const override { return CheckSavableLoadedData(body); }
    void ResetToDefault() override { ResetSavablesToDefault(); }
    // Newest first.
    void SortEntries(std::vector<MemcardEntry *> &entries) override;
    MemcardProfileHeader *GetHeader() override { return mpHeader; }
    void DeleteHeader() override;
    void InitWFilename() override;
    bool InitSaveData() override;

    MemcardProfileHeader *mpHeader = nullptr;

protected:
    void PopulateHeaderGameData() override;
    IMemcardHeader *NewHeader() override;
    MemcardSavableImpl &Savables() override { return *this; }
    void *AllocateBody(int size) override;
    void FreeBody(void *block) override;
    bool MakeRoom(int size) override;
    const char *CurrentName() const override;
};

class MemcardCareer : public IMemcardFile, public MemcardSavableImpl {
public:
    static constexpr unsigned int kSaveSize = 460800;
    static constexpr unsigned int kHeaderSize = MemcardCareerHeader::kSize;
    static constexpr uint32_t kSaveTypeNameHash = 0x9C9DB116;
    static constexpr uint32_t kProgressFormatHash = 0x1141B47D;
    static constexpr int kCareerSlots = 3;

    MemcardCareer() : MemcardSavableImpl(&CareerSavables()) {}
    ~MemcardCareer() override;
    static void AddSavable(IMemcardSavable *savable) { CareerSavables().Add(savable); }
    unsigned int GetHeaderSize() const override { return kHeaderSize; }
    unsigned int GetSaveSize() const override { return kSaveSize; }
    int GetSaveType() const override { return 1; }
    const char *GetSaveTypePrefix() const override { return "C"; }
    const char *GetSaveTypeName() const override;
    const char *GetSavePostFix() override;
    DataStatus CheckLoadedData(const char *body) const override { return CheckSavableLoadedData(body); }
    void ResetToDefault() override { ResetSavablesToDefault(); }
    // By name.
    void SortEntries(std::vector<MemcardEntry *> &entries) override;
    // The header of the career on the card, null when there is none.
    MemcardCareerHeader *GetHeader() override { return mpHeader; }
    void DeleteHeader() override;
    void InitWFilename() override;
    bool InitSaveData() override;
    void InitFileNameWithSlot(int slot);
    // The first of the slots 1-3 that no entry of the card names; false
    // (the name unchanged) when all three are taken.
    bool InitCareerFileName();

    MemcardCareerHeader *mpHeader = nullptr;
    char mPostfix[32] = {};

protected:
    void PopulateHeaderGameData() override;
    IMemcardHeader *NewHeader() override;
    MemcardSavableImpl &Savables() override { return *this; }
    void *AllocateBody(int size) override;
    void FreeBody(void *block) override;
    bool MakeRoom(int size) override;
    const char *CurrentName() const override;
};

} // namespace Qiv::Memcard
