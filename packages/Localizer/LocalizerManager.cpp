/*
 * Checks language chunks, installs their string tables in a fixed row of slots and answers lookups
 * by label hash. A slot holds pointers into the loaded chunk and copies just the category name, so
 * the chunk must stay in memory until UnloadLanguage has let go of it. The number of slots has to
 * be set, through the constructor or SetMaxCategories, before a table with records can be
 * installed. A lookup walks the slots in order and does a halving search in each occupied one,
 * which relies on the hash order that LoadLanguage checks. Installing or removing a table or the
 * histogram, or changing the language, ends in SetupLanguageFormats.
 */
#include "Localizer/LocalizerManager.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace Qiv::Localizer {

namespace {

// The category name of a chunk for messages: at most 16 bytes, printable.
void CategoryName(const LanguageChunkHeader &header,
                  char (&out)[LanguageChunkHeader::kCategoryNameSize + 1]) {
    int n = 0;
    // The stored name may fill all 16 bytes without a terminator, so the count is tested before
    // the byte; out has a 17th byte for the 0.
    for (; n < LanguageChunkHeader::kCategoryNameSize && header.mStringCategory[n]; ++n) {
        const char c = header.mStringCategory[n];
        // Bytes of 0x80 and more become '?' whether char is signed or not: they fail one of the
        // two comparisons.
        out[n] = c >= 32 && c < 127 ? c : '?';
    }
    out[n] = 0;
}

// A null file leaves out the quoted file name and its colon, so the message starts at the table.
void Refuse(const char *file, const char *category, const char *problem) {
    bReleasePrintf("Localizer: %s%s%slanguage table \"%s\" refused: %s\n", file ? "\"" : "", file ? file : "",
                   file ? "\": " : "", category, problem);
}

// The halving search over a category's records.
const LanguageStringRecord *Search(const LanguageStringRecord *records, uint32_t count, unsigned int hash) {
    // With no records, count - 1 below would wrap to 0xFFFFFFFF.
    if (count == 0)
        return nullptr;
    uint32_t lo = 0;
    uint32_t hi = count - 1;
    for (;;) {
        const uint32_t mid = (lo + hi) / 2;
        if (records[mid].mHash == hash)
            return &records[mid];
        // The bounds move onto mid, not past it, so the first and last records may never become
        // mid; a short range therefore has its ends compared too. For 40 in {10, 20, 30, 40}, mid
        // is 1, then lo becomes 1, and with lo = 1 and hi = 3 the record at hi matches.
        if (hi - lo < 3) {
            if (records[lo].mHash == hash)
                return &records[lo];
            if (records[hi].mHash == hash)
                return &records[hi];
        }
        // mid equals lo once the range is one or two records, all compared by now; going on would
        // not narrow it further.
        if (mid == lo)
            return nullptr;
        // Which side is a coin toss for the processor: chosen without a branch.
        const uint32_t below = 0u - static_cast<uint32_t>(records[mid].mHash < hash);
        // below is all ones when the record at mid is smaller than the hash, else 0. All ones
        // moves lo to mid and keeps hi; 0 keeps lo and moves hi to mid.
        lo = (mid & below) | (lo & ~below);
        hi = (hi & below) | (mid & ~below);
    }
}

} // namespace

// The formats written here are starting values; SetupLanguageFormats is not run until a table, a
// histogram or a language is set.
LocalizerManager::LocalizerManager(int maxCategories)
    : mCategories{}, mMaxCategories(0), mCategoryCount(0), mWideCharHistogram(nullptr), mDefaultStringHash(0),
      mReplaceCallback(nullptr), mNumberStringHash(0), mCurrencyStringHash(0), mDateStringHash(0),
      mTimeStringHash(0), mSortOrderStringHash(0), mLanguageDetails{}, mCurrentLanguage(-1),
      mLanguageType(eLANGUAGE_TYPE_NONE), mDateFormatBuffer{}, mTimeFormatBuffer{}, mStringFormatInfo{},
      mNumStringFormatInfo(0), mFormatsOnFallback(0), mSortOrderStringPacked{}, mSortOrderStringUCS2{} {
    NumberFormatInfo &number = mLanguageDetails.mNumberFormatting;
    number = {'.', ',', 3};
    TimeFormatInfo &time = mLanguageDetails.mTimeFormatting;
    time = {0, 0, ':', 0, 0, ':', 0, 0, ':', 0, 0};
    DateFormatInfo &date = mLanguageDetails.mDateFormatting;
    date = {0, 2, '/', 0, 2, '/', 0, 4, 0};
    CurrencyFormatInfo &currency = mLanguageDetails.mCurrencyFormatting;
    std::memset(&currency, 0, sizeof(currency));
    // The zeroed bytes behind it terminate the symbol.
    currency.mDollarSymbol[0] = '$';
    currency.mGroupChar = ',';
    currency.mGroupLength = 3;
    currency.mDecimalChar = '.';
    currency.mDollarSymbolBefore = true;
    SetMaxCategories(maxCategories);
}

// Unsigned arithmetic wraps at 32 bits: "A" gives 0xFFFFFFFF * 33 + 65 = 32. A null name and an
// empty one both give 0xFFFFFFFF. Bytes are taken as unsigned, so characters above 0x7F hash alike
// whatever the sign of char.
unsigned int LocalizerManager::StringHash(const char *name) {
    unsigned int h = 0xFFFFFFFFu;
    if (name)
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
            h = h * 33u + *p;
    return h;
}

void LocalizerManager::SetMaxCategories(int count) {
    if (count < 0)
        count = 0;
    if (count > kMaxCategorySlots)
        count = kMaxCategorySlots;
    // All slots are cleared, also those beyond the new count. The chunks they pointed into are not
    // freed, since the slots do not own them.
    for (LanguageFileInfo &slot : mCategories)
        slot = LanguageFileInfo{};
    mMaxCategories = count;
    mCategoryCount = 0;
}

// Stores the hashes without rebuilding anything; they can take effect when SetupLanguageFormats
// next runs.
void LocalizerManager::SetFormatStringHashes(unsigned int number, unsigned int currency, unsigned int date,
                                             unsigned int time) {
    mNumberStringHash = number;
    mCurrencyStringHash = currency;
    mDateStringHash = date;
    mTimeStringHash = time;
}

// Each check comes before the first write to a slot, so a refused chunk leaves the manager as it
// was. A null chunk or another chunk ID returns false without a message.
bool LocalizerManager::LoadLanguage(bChunk *chunk, const char *file) {
    if (!chunk || chunk->GetID() != kLanguageChunkID)
        return false;
    const int size = chunk->GetSize();
    const char *payload = chunk->GetData();
    LanguageChunkHeader header{};
    char category[LanguageChunkHeader::kCategoryNameSize + 1] = "?";
    // The cast keeps the comparison signed; against a plain sizeof a negative size would count as
    // huge.
    if (size < static_cast<int>(sizeof(LanguageChunkHeader))) {
        Refuse(file, category, "the chunk is too short for its header");
        return false;
    }
    std::memcpy(&header, payload, sizeof(header));
    CategoryName(header, category);
    // 64-bit arithmetic keeps the product below from wrapping: 0x20000000 records of 8 bytes would
    // come to 0 in 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(size);
    const uint64_t records = header.mNumStringRecords;
    const uint64_t tablePos = header.mStringRecordTablePos;
    const uint64_t stringsPos = header.mStringTablePos;
    char problem[160];
    // The position is tested first so that bytes - tablePos cannot wrap. In a 60-byte payload with
    // the table at 28, four records (32 bytes) just fit and five are refused.
    if (tablePos > bytes || records * sizeof(LanguageStringRecord) > bytes - tablePos) {
        bSNPrintf(problem, sizeof(problem), "its %u records at 0x%X do not fit its %d bytes",
                  header.mNumStringRecords, header.mStringRecordTablePos, size);
        Refuse(file, category, problem);
        return false;
    }
    // The records are read in place, not copied. The test covers the position within the payload,
    // so the payload itself has to start on a 4-byte boundary.
    if (records > 0 && (tablePos % alignof(LanguageStringRecord)) != 0) {
        bSNPrintf(problem, sizeof(problem), "its record table at 0x%X is not on a 4-byte boundary",
                  header.mStringRecordTablePos);
        Refuse(file, category, problem);
        return false;
    }
    // A position equal to the size passes and leaves zero bytes of strings, which the next check
    // accepts for a table without records.
    if (stringsPos > bytes) {
        bSNPrintf(problem, sizeof(problem), "its strings at 0x%X lie past its %d bytes",
                  header.mStringTablePos, size);
        Refuse(file, category, problem);
        return false;
    }
    const char *strings = payload + stringsPos;
    const uint32_t stringsSize = static_cast<uint32_t>(bytes - stringsPos);
    // A terminator at the end makes every offset inside the strings a terminated text.
    if (records > 0 && (stringsSize == 0 || strings[stringsSize - 1] != 0)) {
        Refuse(file, category, "its strings do not end in a terminator");
        return false;
    }
    const auto *table = reinterpret_cast<const LanguageStringRecord *>(payload + tablePos);
    for (uint32_t i = 0; i < header.mNumStringRecords; ++i) {
        if (table[i].mStringOffset >= stringsSize) {
            bSNPrintf(problem, sizeof(problem),
                      "record %u (hash 0x%08X) points at 0x%X, past its %u bytes of strings", i,
                      table[i].mHash, table[i].mStringOffset, stringsSize);
            Refuse(file, category, problem);
            return false;
        }
        // Search would miss records in an unsorted table. Equal neighbours pass, and which of them
        // a lookup finds depends on where the halving lands.
        if (i > 0 && table[i].mHash < table[i - 1].mHash) {
            bSNPrintf(problem, sizeof(problem),
                      "its records are not sorted by hash (record %u, 0x%08X after 0x%08X)", i,
                      table[i].mHash, table[i - 1].mHash);
            Refuse(file, category, problem);
            return false;
        }
    }
    // A table without records answers nothing: it takes no slot.
    if (records == 0)
        return true;
    LanguageFileInfo *slot = nullptr;
    // The lowest free slot wins, so a table loaded after an unload can sit before older ones and
    // answer a shared hash ahead of them.
    for (int i = 0; i < mMaxCategories && !slot; ++i)
        if (mCategories[i].mNumberStringRecords == 0)
            slot = &mCategories[i];
    if (!slot) {
        bSNPrintf(problem, sizeof(problem), "all %d table slots are in use", mMaxCategories);
        Refuse(file, category, problem);
        return false;
    }
    // The slot's name has 17 bytes and 16 are copied, so the last zero terminates even a
    // full-length name.
    std::memset(slot->mStringCategory, 0, sizeof(slot->mStringCategory));
    std::memcpy(slot->mStringCategory, header.mStringCategory, LanguageChunkHeader::kCategoryNameSize);
    // A count other than 0 is also what marks the slot as taken.
    slot->mNumberStringRecords = header.mNumStringRecords;
    slot->mPackedStringTables = strings;
    slot->mPackedStringTableSize = stringsSize;
    slot->mRecordTables = table;
    mCategoryCount += 1;
    SetupLanguageFormats();
    return true;
}

// Call this while the chunk's data is still readable, as the header is copied from it. A chunk
// that was refused or had no records matches no slot and gives 0. The name comparison stops at 16
// bytes because the chunk's name may lack a terminator.
int LocalizerManager::UnloadLanguage(bChunk *chunk) {
    if (!chunk || chunk->GetID() != kLanguageChunkID ||
        chunk->GetSize() < static_cast<int>(sizeof(LanguageChunkHeader)))
        return 0;
    LanguageChunkHeader header;
    std::memcpy(&header, chunk->GetData(), sizeof(header));
    // Compared, never read: a refused chunk's position may lie anywhere.
    const uintptr_t records = reinterpret_cast<uintptr_t>(chunk->GetData()) + header.mStringRecordTablePos;
    for (int i = 0; i < mMaxCategories; ++i) {
        LanguageFileInfo &slot = mCategories[i];
        // The slot of this very chunk: another file may hold a table of the same name.
        if (slot.mNumberStringRecords != 0 && reinterpret_cast<uintptr_t>(slot.mRecordTables) == records &&
            std::strncmp(slot.mStringCategory, header.mStringCategory,
                         LanguageChunkHeader::kCategoryNameSize) == 0) {
            slot = LanguageFileInfo{};
            mCategoryCount -= 1;
            // Runs after the slot is cleared, so lookups made during the rebuild cannot reach the
            // departing chunk.
            SetupLanguageFormats();
            return 1;
        }
    }
    return 0;
}

bool LocalizerManager::LoadHistogram(bChunk *chunk, const char *file) {
    if (!chunk || chunk->GetID() != kHistogramChunkID)
        return false;
    const char *name = file ? file : "(a language file)";
    // The full structure is required even when mNumEntries is small, so every index of mEntryTable
    // lies inside the chunk.
    if (chunk->GetSize() < static_cast<int>(sizeof(LocalizerHistogram))) {
        bReleasePrintf("Localizer: \"%s\": character histogram refused: %d bytes, it needs %d\n", name,
                       chunk->GetSize(), static_cast<int>(sizeof(LocalizerHistogram)));
        return false;
    }
    auto *histogram = reinterpret_cast<LocalizerHistogram *>(chunk->GetData());
    if (histogram->mNumEntries < 0 || histogram->mNumEntries > LocalizerHistogram::kMaxEntries) {
        bReleasePrintf("Localizer: \"%s\": character histogram refused: %d entries, at most %d\n", name,
                       histogram->mNumEntries, LocalizerHistogram::kMaxEntries);
        return false;
    }
    histogram->EndianSwap();
    // Takes the place of an earlier histogram without freeing it; the data stays in the chunk.
    mWideCharHistogram = histogram;
    SetupLanguageFormats();
    return true;
}

int LocalizerManager::UnloadHistogram(bChunk *chunk) {
    if (!chunk || chunk->GetID() != kHistogramChunkID)
        return 0;
    // Unloading an older chunk after a newer histogram took over returns 0 and leaves the newer
    // one installed.
    if (mWideCharHistogram != reinterpret_cast<const LocalizerHistogram *>(chunk->GetData()))
        return 0;
    mWideCharHistogram = nullptr;
    SetupLanguageFormats();
    return 1;
}

const char *LocalizerManager::FindInCategories(unsigned int hash) const {
    // Goes by mMaxCategories and not mCategoryCount, because unloading can leave a gap before an
    // occupied slot.
    for (int i = 0; i < mMaxCategories; ++i) {
        const LanguageFileInfo &slot = mCategories[i];
        if (slot.mNumberStringRecords == 0)
            continue;
        if (const LanguageStringRecord *r = Search(slot.mRecordTables, slot.mNumberStringRecords, hash))
            return slot.mPackedStringTables + r->mStringOffset;
    }
    return nullptr;
}

// The callback's hash replaces the requested one entirely: if it is missing, the original is not
// tried. The default hash does not pass through the callback. The text returned lies in the chunk
// and is valid as long as the chunk is.
const char *LocalizerManager::GetPackedString(unsigned int hash, bool useDefault) const {
    if (mReplaceCallback)
        hash = mReplaceCallback(hash);
    if (const char *text = FindInCategories(hash))
        return text;
    return useDefault ? FindInCategories(mDefaultStringHash) : nullptr;
}

const char *LocalizerManager::GetPackedString(const char *name, bool useDefault) const {
    return GetPackedString(StringHash(name), useDefault);
}

bool LocalizerManager::DoesStringExist(unsigned int hash) const {
    return FindInCategories(hash) != nullptr;
}

void LocalizerManager::SetCurrentLanguage(int language, eLanguageType type) {
    mCurrentLanguage = language;
    mLanguageType = type;
    SetupLanguageFormats();
}

void LocalizerManager::SetupLanguageFormats() {
    SetupNumberFormat();
    SetupTimeFormat();
    SetupCurrencyFormat();
    SetupDateFormat();
    SetupSortingOrder();
}

} // namespace Qiv::Localizer
