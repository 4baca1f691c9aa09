#pragma once
// Savable records: every object the game keeps on the memory card registers
// under a name and a file group, writes its values as small chunks aligned
// to 16 bytes into the file's body and reads them back in the same order.
// A body is a fixed-size block: a 16-byte signature of the rest, the record
// count, a root chunk, then one nested chunk per record in registration order.

#include <cstddef>
#include <cstdint>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Qiv::Memcard {

struct MemcardChunk {
    uint32_t ID;
    int32_t Size;           // bytes after this header up to the end of the contents
    uint32_t isNestedChunk; // 1 root and record chunks, 0 values
};
static_assert(sizeof(MemcardChunk) == 12);
static_assert(offsetof(MemcardChunk, ID) == 0 && offsetof(MemcardChunk, Size) == 4 &&
              offsetof(MemcardChunk, isNestedChunk) == 8);

using OvurmcIface::DATA_CORRUPT;
using OvurmcIface::DATA_OK;
using OvurmcIface::DataStatus;

constexpr uint32_t kMemcardRootHash = 0x59F2D89B; // "MEMCARD_ROOT"
constexpr int kBodyCountOffset = 16;
constexpr int kBodyRootOffset = 64;
constexpr int kBodyFirstRecordOffset = 76;

class IMemcardSavable {
public:
    IMemcardSavable() = default;
    IMemcardSavable(const char *name, int group) { RegisterForSave(name, group); }
    // A record leaves its lists when it goes, so no list points at a
    // destroyed record.
    virtual ~IMemcardSavable();

    // Takes the name's hash (replacing any earlier one) and appends the
    // record to the profile (0) or career (1) list; other groups list nowhere.
    virtual void RegisterForSave(const char *name, int group);
    virtual void SaveData(int saveType) = 0;
    virtual bool LoadData(int saveType) = 0;
    virtual void DefaultData(int saveType) = 0;

    // Writes the record's nested chunk at chunk; returns the next chunk
    // position, or null when the record did not fit before end.
    char *SaveToBuffer(char *chunk, char *end, int saveType);
    void LoadFromBuffer(char *chunk, char *end, int saveType);
    bool CanLoadData(const char *chunk) const;

    void WriteIntToChunk(int value, int fieldId);
    void WriteBoolToChunk(bool value, int fieldId);
    void WriteFloatToChunk(float value, int fieldId);
    void WriteStringToChunk(const char *text, int length, int fieldId);
    // A value chunk of n raw bytes at the cursor's first boundary; false
    // when it does not fit.
    bool WriteRawToChunk(uint32_t id, const void *bytes, int n);
    // The same chunk with its n payload bytes left for the caller to fill:
    // the payload, or null when it does not fit.
    char *ReserveRawChunk(uint32_t id, int n);

    int ReadInt(bool advance);
    bool ReadBool(bool advance);
    float ReadFloat(bool advance);
    bool ReadString(char *buffer, int length, bool advance);
    // The raw chunk under the cursor: its payload and size, or null (the
    // load is then aborted) when the chunk is not a value inside the record.
    const char *ReadRaw(uint32_t &id, int &size);

    bool GetNextChunk();
    bool IsMoreChunks() const;
    // The value chunks from the cursor to the end of the record, counting
    // the one under the cursor: a reader checks a stored count against it,
    // as reading past the last value reads that value again.
    int GetNumValuesLeft() const;

    static bool AbortLoad();

    uint32_t mNameHash = 0xFFFFFFFF;
    char *mpChunk = nullptr;
    char *mpEndOfBuffer = nullptr;
    char *mpStartOfBuffer = nullptr;
    uint32_t mSize = 0;

    static bool sAbortLoad;
    // Set when a body's chunks lie outside their record or the body: the
    // load stops whether or not versioning is on.
    static bool sBadBody;
    // Set when a writer ran past the end of the body: the save fails.
    static bool sWriteOverflow;
    // Set by a record that could not produce its data: the save fails.
    static bool sRecordFailed;
    static int sGameVersion;

private:
    // The value chunk under the cursor and its first boundary, or false
    // (and the load aborted) when there is none to read.
    bool ValueChunk(MemcardChunk &chunk, char *&boundary);
    void FailRead(bool outOfDate);
    char *RecordEnd() const { return mpStartOfBuffer + 12 + mSize; }
};

// The records of one file kind, in registration order. The lists keep what
// registers during static construction.
struct SavableList {
    static constexpr int kMaxSavables = 32;
    IMemcardSavable *mItems[kMaxSavables];
    int mCount;

    void Add(IMemcardSavable *savable);
    void Remove(const IMemcardSavable *savable);
    int size() const { return mCount; }
    IMemcardSavable *operator[](int i) const { return mItems[i]; }
};

SavableList &ProfileSavables();
SavableList &CareerSavables();

// The half of a save file that walks its records over a body.
class MemcardSavableImpl {
public:
    explicit MemcardSavableImpl(SavableList *savables) : mpSavables(savables) {}
    virtual ~MemcardSavableImpl() = default;
    virtual unsigned int GetHeaderSize() const = 0;
    virtual unsigned int GetSaveSize() const = 0;
    virtual int GetSaveType() const = 0;

    // Writes the whole body (16-byte aligned, GetSaveSize() bytes, zeroed
    // first) and returns the root chunk's size, or -1 when the records do
    // not fit.
    int GenerateSavableData(char *body);
    void LoadSavableData(char *body, int dataSize);
    DataStatus CheckSavableLoadedData(const char *body) const;
    void ResetSavablesToDefault();
    void SortSavables() {}

    SavableList *mpSavables;
};

// The signature of bytes 16 .. size-1 of a body.
void SignBody(const char *body, unsigned int size, uint8_t (&signature)[16]);

// The memory card's diagnostic print.
void MemcardPrintf(const char *format, ...);

} // namespace Qiv::Memcard
