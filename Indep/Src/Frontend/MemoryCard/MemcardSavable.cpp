/*
 * Packs the registered game records into one signed save body and unpacks it again.
 * GenerateSavableData lets each record of its list write its values as chunks, a 12-byte header
 * followed by data, then adds the root header and finally the signature. For a load,
 * CheckSavableLoadedData tests signature and record count, and LoadSavableData offers each stored
 * chunk to the list entry at the same position. Inside a record the cursor mpChunk steps from
 * value to value, so LoadData must read in the order SaveData wrote. Failures travel through
 * static flags shared by all records, so two saves or loads must not overlap.
 */
#include "Frontend/MemoryCard/MemcardSavable.hpp"

#include <cstdarg>
#include <cstring>

#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardThread.hpp"
#include "Misc/DigitalSig.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

namespace Qiv::Memcard {

// Raised by a failed read or by LoadData returning false. It ends a load only when AbortLoad finds
// versioning enabled.
bool IMemcardSavable::sAbortLoad = false;
// Raised when a chunk's position or size leaves its record or the body. It ends a load whatever
// the versioning setting.
bool IMemcardSavable::sBadBody = false;
bool IMemcardSavable::sWriteOverflow = false;
bool IMemcardSavable::sRecordFailed = false;
int IMemcardSavable::sGameVersion = 0;

namespace {

constexpr const char *kOutOfDate =
    "MEMCARD: Your data is most likely out of date, delete your memcard files and start over! \n";

// Rounds up to a 16-byte address: one ending in 0xC moves by 4, and the outer mask turns a step of
// 16 into 0 for an aligned one. Padding therefore depends on the buffer's real address, and a body
// must be read at the same address modulo 16 as it was written.
char *Boundary(char *p) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return p + ((16 - (v & 15)) & 15);
}

MemcardChunk ReadChunk(const char *p) {
    MemcardChunk c;
    std::memcpy(&c, p, sizeof(c));
    return c;
}

void WriteChunk(char *p, uint32_t id, int32_t size, uint32_t nested) {
    const MemcardChunk c{id, size, nested};
    std::memcpy(p, &c, sizeof(c));
}

} // namespace

void MemcardPrintf(const char *format, ...) {
    if (!gLogMemcard)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    bVSNPrintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes in as an argument, so a percent sign inside it is not taken for a
    // format.
    bReleasePrintf("%s", text);
}

// ---- Lists

void SavableList::Add(IMemcardSavable *savable) {
    if (mCount < kMaxSavables)
        mItems[mCount++] = savable;
    else
        MemcardPrintf("MEMCARD: too many savables, %s\n", "one left out");
}

// Closes the gap in place and keeps the order of the rest, which decides each record's position in
// a body. A savable that is not listed changes nothing.
void SavableList::Remove(const IMemcardSavable *savable) {
    int kept = 0;
    for (int i = 0; i < mCount; ++i)
        if (mItems[i] != savable)
            mItems[kept++] = mItems[i];
    mCount = kept;
}

// Function-local, zero-initialised before any constructor runs: records
// registered while static objects are built stay listed.
SavableList &ProfileSavables() {
    static SavableList list;
    return list;
}

SavableList &CareerSavables() {
    static SavableList list;
    return list;
}

// ---- A record

IMemcardSavable::~IMemcardSavable() {
    // The record does not remember its group, so both lists are asked to drop it.
    ProfileSavables().Remove(this);
    CareerSavables().Remove(this);
}

void IMemcardSavable::RegisterForSave(const char *name, int group) {
    // The hash becomes the id of the record's chunk. After a change of name, CanLoadData refuses
    // the chunks saved under the old one.
    mNameHash = bStringHash(name ? name : "");
    if (group == 0)
        ProfileSavables().Add(this);
    else if (group == 1)
        CareerSavables().Add(this);
}

char *IMemcardSavable::SaveToBuffer(char *chunk, char *end, int saveType) {
    mpStartOfBuffer = chunk;
    mpEndOfBuffer = end;
    mpChunk = Boundary(chunk + 12);
    if (chunk + 12 > end || mpChunk > end) {
        sWriteOverflow = true;
        mpChunk = nullptr;
        return nullptr;
    }
    SaveData(saveType);
    if (!mpChunk)
        return nullptr;
    // The size is known only once SaveData has moved the cursor, so the header is filled in last.
    // With chunk on a 16-byte boundary and one int written, the cursor ends at chunk + 32 and the
    // size is 20; the next record starts at chunk + 12 + 20.
    mSize = static_cast<uint32_t>(mpChunk - chunk - 12);
    WriteChunk(chunk, mNameHash, static_cast<int32_t>(mSize), 1);
    return mpChunk;
}

void IMemcardSavable::LoadFromBuffer(char *chunk, char *end, int saveType) {
    mpEndOfBuffer = end;
    mpStartOfBuffer = chunk;
    const MemcardChunk head = ReadChunk(chunk);
    mSize = static_cast<uint32_t>(head.Size);
    mpChunk = Boundary(chunk + 12);
    if (!LoadData(saveType))
        sAbortLoad = true;
}

bool IMemcardSavable::CanLoadData(const char *chunk) const {
    return ReadChunk(chunk).ID == mNameHash;
}

char *IMemcardSavable::ReserveRawChunk(uint32_t id, int n) {
    if (!mpChunk)
        return nullptr;
    char *c = mpChunk;
    char *b = Boundary(c + 12);
    if (n < 0 || b > mpEndOfBuffer || mpEndOfBuffer - b < n) {
        // A save that does not fit its body fails as a whole.
        sWriteOverflow = true;
        mpChunk = nullptr;
        return nullptr;
    }
    // The stored size includes the padding before the data. For 4 bytes at an aligned c, the data
    // starts at c + 16, the size is 8 and the next chunk is at c + 32.
    const int32_t size = static_cast<int32_t>(b - (c + 12)) + n;
    WriteChunk(c, id, size, 0);
    mpChunk = Boundary(c + 12 + size);
    return b;
}

bool IMemcardSavable::WriteRawToChunk(uint32_t id, const void *bytes, int n) {
    char *b = ReserveRawChunk(id, n);
    if (!b)
        return false;
    if (n > 0)
        bMemCpy(b, bytes, n);
    return true;
}

void IMemcardSavable::WriteIntToChunk(int value, int fieldId) {
    if (!mpChunk)
        return;
    char *c = mpChunk;
    // An int sits directly behind the header without padding, so it takes 16 bytes where a float
    // takes 32. ReadInt relies on this layout.
    if (mpEndOfBuffer - c < 16) {
        sWriteOverflow = true;
        mpChunk = nullptr;
        return;
    }
    WriteChunk(c, static_cast<uint32_t>(fieldId), 4, 0);
    std::memcpy(c + 12, &value, 4);
    mpChunk = c + 16;
}

void IMemcardSavable::WriteBoolToChunk(bool value, int fieldId) {
    WriteIntToChunk(value ? 1 : 0, fieldId);
}

void IMemcardSavable::WriteFloatToChunk(float value, int fieldId) {
    WriteRawToChunk(static_cast<uint32_t>(fieldId), &value, 4);
}

void IMemcardSavable::WriteStringToChunk(const char *text, int length, int fieldId) {
    // The text must have length readable bytes. A null text is stored without data, and ReadString
    // then refuses it for any positive length.
    WriteRawToChunk(static_cast<uint32_t>(fieldId), text, text ? length : 0);
}

void IMemcardSavable::FailRead(bool outOfDate) {
    if (outOfDate)
        MemcardPrintf(kOutOfDate);
    sAbortLoad = true;
}

// Gate for the typed reads: the outputs may be used only when it returns true. Once a load is
// aborting, later reads fail here too, so LoadData may carry on reading without touching bad data.
bool IMemcardSavable::ValueChunk(MemcardChunk &chunk, char *&boundary) {
    if (!mpChunk || AbortLoad() || sBadBody) {
        sAbortLoad = true;
        return false;
    }
    // The value must lie inside its record, and the record inside the body.
    char *end = RecordEnd();
    if (end > mpEndOfBuffer || mpChunk + 12 > end) {
        sBadBody = true;
        FailRead(false);
        return false;
    }
    chunk = ReadChunk(mpChunk);
    boundary = Boundary(mpChunk + 12);
    if (chunk.isNestedChunk != 0) {
        FailRead(false);
        return false;
    }
    if (chunk.Size < 0 || chunk.Size > end - (mpChunk + 12)) {
        sBadBody = true;
        FailRead(false);
        return false;
    }
    return true;
}

int IMemcardSavable::ReadInt(bool advance) {
    MemcardChunk c;
    char *b;
    if (!ValueChunk(c, b))
        return 0;
    // Only the size is compared, not the field id. A float chunk has size 8 on an aligned cursor,
    // so reading it as an int is refused. The 0 returned then looks like a stored 0; the flags
    // tell the difference.
    if (c.Size != 4) {
        FailRead(true);
        return 0;
    }
    int value;
    std::memcpy(&value, mpChunk + 12, 4);
    if (advance)
        GetNextChunk();
    return value;
}

bool IMemcardSavable::ReadBool(bool advance) {
    return ReadInt(advance) != 0;
}

float IMemcardSavable::ReadFloat(bool advance) {
    MemcardChunk c;
    char *b;
    if (!ValueChunk(c, b))
        return 0.0f;
    if (c.Size - 4 != b - (mpChunk + 12)) {
        FailRead(true);
        return 0.0f;
    }
    float value;
    std::memcpy(&value, b, 4);
    if (advance)
        GetNextChunk();
    return value;
}

// The length must equal the one written. With advance the result says whether another value
// follows, so it is false for the last string of a record although the buffer was filled.
bool IMemcardSavable::ReadString(char *buffer, int length, bool advance) {
    MemcardChunk c;
    char *b;
    if (!buffer || length <= 0 || !ValueChunk(c, b))
        return false;
    if (length != c.Size - (b - (mpChunk + 12))) {
        FailRead(true);
        return false;
    }
    bStrNCpy(buffer, b, length);
    if (advance)
        return GetNextChunk();
    return true;
}

// Returns a pointer into the body itself and leaves the cursor in place; the caller steps on with
// GetNextChunk.
const char *IMemcardSavable::ReadRaw(uint32_t &id, int &size) {
    MemcardChunk c;
    char *b;
    if (!ValueChunk(c, b))
        return nullptr;
    const long payload = c.Size - (b - (mpChunk + 12));
    if (payload < 0) {
        FailRead(false);
        return nullptr;
    }
    id = c.ID;
    size = static_cast<int>(payload);
    return b;
}

bool IMemcardSavable::IsMoreChunks() const {
    if (!mpChunk)
        return false;
    const MemcardChunk c = ReadChunk(mpChunk);
    if (c.Size < 0)
        return false;
    char *next = Boundary(mpChunk + 12 + c.Size);
    // mSize leaves out the record's 12-byte header, so this limit lies 12 bytes before the
    // record's end. With two ints in an aligned record, mSize is 36: from the first, next is 32
    // and passes; from the second, next is 48 and fails. The cursor thus stays on the last value.
    return next <= mpStartOfBuffer + mSize;
}

// Counts the value under the cursor as well, and stops at the first nested or badly sized chunk.
int IMemcardSavable::GetNumValuesLeft() const {
    if (!mpChunk || !mpStartOfBuffer)
        return 0;
    char *end = RecordEnd();
    if (end > mpEndOfBuffer)
        return 0;
    int n = 0;
    for (char *p = mpChunk; p + 12 <= end;) {
        const MemcardChunk c = ReadChunk(p);
        if (c.isNestedChunk != 0 || c.Size < 0 || c.Size > end - (p + 12))
            break;
        ++n;
        p = Boundary(p + 12 + c.Size);
    }
    return n;
}

bool IMemcardSavable::GetNextChunk() {
    if (!IsMoreChunks())
        return false;
    mpChunk = Boundary(mpChunk + 12 + ReadChunk(mpChunk).Size);
    return true;
}

bool IMemcardSavable::AbortLoad() {
    if (sBadBody)
        return true;
    if (!sAbortLoad)
        return false;
    MemcardManager *manager = MemcardManager::spInstance;
    IFEMemcard *fe = manager ? manager->GetFeMemcardInterface() : nullptr;
    // Without a front-end interface the game's own (versioning on) rules.
    return fe ? fe->IsMemcardVersioningEnabled() : true;
}

// ---- A body

void SignBody(const char *body, unsigned int size, uint8_t (&signature)[16]) {
    DigitalSig sig;
    // The first 16 bytes are left out because the signature itself is stored there.
    sig.Calculate(reinterpret_cast<const unsigned char *>(body) + 16, static_cast<int>(size) - 16);
    std::memcpy(signature, sig.mBytes, 16);
}

int MemcardSavableImpl::GenerateSavableData(char *body) {
    const unsigned int size = GetSaveSize();
    if (!body || size < kBodyFirstRecordOffset)
        return -1;
    // Clearing keeps old memory contents out of the padding and the unused tail, which are signed
    // and saved too.
    std::memset(body, 0, size);
    const uint32_t count = static_cast<uint32_t>(mpSavables->size());
    std::memcpy(body + kBodyCountOffset, &count, 4);
    char *end = body + size;
    char *cursor = body + kBodyFirstRecordOffset;
    IMemcardSavable::sWriteOverflow = false;
    IMemcardSavable::sRecordFailed = false;
    for (int i = 0; i < mpSavables->size() && cursor; ++i)
        cursor = (*mpSavables)[i]->SaveToBuffer(cursor, end, GetSaveType());
    if (IMemcardSavable::sRecordFailed) {
        MemcardPrintf("MEMCARD: a record could not write its data, nothing saved \n");
        IMemcardSavable::sRecordFailed = false;
        IMemcardSavable::sWriteOverflow = false;
        return -1;
    }
    if (!cursor || IMemcardSavable::sWriteOverflow) {
        MemcardPrintf("MEMCARD: the records do not fit the %u-byte save, nothing saved \n", size);
        IMemcardSavable::sWriteOverflow = false;
        return -1;
    }
    // The root header needs the final cursor, and the signature covers that header, so the order
    // is records, root, signature.
    const int32_t rootSize = static_cast<int32_t>(cursor - (body + kBodyRootOffset) - 12);
    WriteChunk(body + kBodyRootOffset, kMemcardRootHash, rootSize, 1);
    uint8_t signature[16];
    SignBody(body, size, signature);
    std::memcpy(body, signature, 16);
    return rootSize;
}

void MemcardSavableImpl::LoadSavableData(char *body, int) {
    if (!body)
        return;
    const unsigned int size = GetSaveSize();
    char *end = body + size;
    char *chunk = body + kBodyFirstRecordOffset;
    SortSavables();
    IMemcardSavable::sBadBody = false;
    IMemcardSavable::sAbortLoad = false;
    int count = 0;
    // Pairs the i-th list entry with the i-th stored chunk, so the list order must match the one
    // used for saving.
    for (int i = 0; i < mpSavables->size() && !IMemcardSavable::AbortLoad(); ++i) {
        // The record's chunk must lie inside the body before anything reads it.
        if (end - chunk < 12) {
            IMemcardSavable::sBadBody = true;
            break;
        }
        const MemcardChunk head = ReadChunk(chunk);
        if (head.Size < 0 || head.Size > end - (chunk + 12)) {
            IMemcardSavable::sBadBody = true;
            break;
        }
        IMemcardSavable *record = (*mpSavables)[i];
        if (record->CanLoadData(chunk))
            record->LoadFromBuffer(chunk, end, GetSaveType());
        // The step uses the stored size, even for a record whose id did not match, so the
        // following records still line up.
        chunk += 12 + head.Size;
        ++count;
    }
    if (IMemcardSavable::AbortLoad()) {
        MemcardPrintf("MEMCARD: Aborting load, defaulting all data \n");
        // One failure resets the whole list, including records already loaded, so that old and
        // default data do not mix. With mDoNotDefaultData set, they keep what they have.
        ResetSavablesToDefault();
    } else {
        MemcardPrintf("MEMCARD: TOTAL SAVABLES LOADED %d \n", count);
    }
    IMemcardSavable::sBadBody = false;
}

DataStatus MemcardSavableImpl::CheckSavableLoadedData(const char *body) const {
    const unsigned int size = GetSaveSize();
    if (!body || size < kBodyFirstRecordOffset)
        return DATA_CORRUPT;
    uint8_t signature[16];
    SignBody(body, size, signature);
    if (std::memcmp(signature, body, 16) != 0)
        return DATA_CORRUPT;
    uint32_t count;
    std::memcpy(&count, body + kBodyCountOffset, 4);
    // The count must match exactly: a body with 20 records is reported corrupt when the list now
    // holds 21.
    return count == static_cast<uint32_t>(mpSavables->size()) ? DATA_OK : DATA_CORRUPT;
}

void MemcardSavableImpl::ResetSavablesToDefault() {
    MemcardManager *manager = MemcardManager::spInstance;
    if (manager && manager->mDoNotDefaultData)
        return;
    for (int i = 0; i < mpSavables->size(); ++i)
        (*mpSavables)[i]->DefaultData(GetSaveType());
}

} // namespace Qiv::Memcard
