/*
 * Keeps one language's texts and fonts in memory and swaps them as the language or the game state
 * changes. InitLocalization builds the language table, sizes the memory pools from the files on
 * disc and picks the first language. SetCurrentLanguage drops the old resources and has
 * LoadLanguageResources fill the file slots and font groups for the new one. The chunk loaders
 * pass text tables to gLocalizer, and the formatting calls at the end forward to that same object.
 */
#include "Frontend/Localization/Localize.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "PSX2Platform.hpp"

#include <cstring>

namespace Localize {

namespace {

using Qiv::Localizer::LocalizerManager;

constexpr int kNumCategorySlots = 5;
constexpr int kResourceSlots = 3;
// Language files go on 128-byte boundaries.
constexpr int kFileAlignmentFlags = 0x2000;
// Above the largest front-end file: the block's header and alignment, and
// some growth of the texts.
constexpr int kFrontendPoolRoom = 4096;

LocalizerManager gLocalizer(kNumCategorySlots);

FontNameInfo gFontNameInfo;
bPrintfLocaleInfo gPrintfLocales[Tables::kNumLanguageRows];
LanguageInfo gLanguageInfoTable[Tables::kNumLanguageRows];
bool gTableBuilt = false;

eLanguages CurrentLanguage = eLANGUAGE_NONE;
// Slot 0 holds the global file. Slot 1 is shared by the front-end and in-game files, so the two
// are not held at once.
ResourceFile *pLanguageResourceFiles[kResourceSlots] = {};
// Tells which file is in slot 1: true for the front-end one, false for the in-game one or an empty
// slot.
bool FrontendRecordsLoaded = false;
// Stays -1 until InitLocalization has both a free pool number and the memory; loads use the pool
// only when the number is above 0.
int LanguageMemoryPoolNumber = -1;
void *pLanguageMemoryPoolMemory = nullptr;
int LanguageMemoryPoolSize = 0;
int FELanguageMemoryPoolNumber = -1;
void *pFELanguageMemoryPoolMemory = nullptr;
int FELanguageMemoryPoolSize = 0;

// Zeroes the unused tail, because LargestFont stops at the first zero name.
void CopyFonts(unsigned int (&to)[FontNameInfo::kMaxFonts], const unsigned int *from, int n) {
    for (int i = 0; i < FontNameInfo::kMaxFonts; ++i)
        to[i] = i < n ? from[i] : 0;
}

// Fills the static tables once. GetLanguageInfo and GetFontNameInfo call it themselves, so they
// also work before InitLocalization.
void BuildLanguageTable() {
    if (gTableBuilt)
        return;
    gTableBuilt = true;
    CopyFonts(gFontNameInfo.GlobalFonts, Tables::kGlobalFonts,
              static_cast<int>(std::size(Tables::kGlobalFonts)));
    CopyFonts(gFontNameInfo.InGameFonts, Tables::kInGameFonts,
              static_cast<int>(std::size(Tables::kInGameFonts)));
    CopyFonts(gFontNameInfo.FrontendFonts, Tables::kFrontendFonts,
              static_cast<int>(std::size(Tables::kFrontendFonts)));
    for (int i = 0; i < Tables::kNumLanguageRows; ++i) {
        const Tables::LanguageRow &row = Tables::kLanguageRows[i];
        LanguageInfo &info = gLanguageInfoTable[i];
        info.Language = static_cast<eLanguages>(row.Language);
        info.Name = row.Name;
        info.StreamFilter = row.StreamFilter;
        // Japanese has no texts of its own: it shows the English ones.
        const char *files = row.Language == eLANGUAGE_JAPANESE ? Tables::kLanguageRows[0].Name : row.Name;
        bSNPrintf(info.GlobalResourceFilename, LanguageInfo::kFilenameSize, "LANGUAGES\\%s_GLOBAL.BIN",
                  files);
        // LoadLanguageResourceFile searches for this _FRONTEND.BIN ending to choose the pool, so
        // the two strings must change together.
        bSNPrintf(info.FrontendResourceFilename, LanguageInfo::kFilenameSize, "LANGUAGES\\%s_FRONTEND.BIN",
                  files);
        bSNPrintf(info.IngameResourceFilename, LanguageInfo::kFilenameSize, "LANGUAGES\\%s_INGAME.BIN",
                  files);
        info.pFontNameInfo = &gFontNameInfo;
        // LanguageInfo keeps only a pointer to the separators, so they live in a static array
        // under the same index.
        gPrintfLocales[i] = {row.Decimal, row.Group, row.GroupLength};
        info.pbPrintfLocaleInfo = &gPrintfLocales[i];
    }
}

// 1 and 128 both give 128, 129 gives 256; zero or less gives 0, so an absent file adds nothing to
// a sum.
int RoundUp128(int size) {
    return size > 0 ? (size + 127) & ~127 : 0;
}

int SizeOnDisc(const char *name) {
    const int size = bFileSize(name);
    return size > 0 ? size : 0;
}

// The largest entry of a font list in the language texture pack.
int LargestFont(const unsigned int *fonts) {
    int largest = 0;
    for (int i = 0; i < FontNameInfo::kMaxFonts && fonts[i]; ++i)
        if (const eStreamingEntry *e = StreamingTexturePackLoader.GetStreamingEntry(fonts[i])) {
            // The bigger of the two sizes counts, so an entry whose chunk is larger than its
            // unpacked data is still covered.
            const int size = e->UncompressedSize > e->ChunkByteSize ? e->UncompressedSize : e->ChunkByteSize;
            largest = size > largest ? size : largest;
        }
    return largest;
}

ResourceFile *LoadLanguageResourceFile(const char *name, bool wait) {
    ResourceFile *file = CreateResourceFile(name, RESOURCE_FILE_LANGUAGE, 0, 0, 0);
    const int size = file->SizeofChunks;
    int params = kFileAlignmentFlags;
    // A front-end file goes to its own pool without a size test, since that pool was sized from
    // the largest front-end file plus kFrontendPoolRoom. Any other file, or a front-end file while
    // that pool is not open, takes the language pool only if its largest free block is big enough.
    // Otherwise params keeps the alignment flag alone and no pool number.
    if (bStrStr(name, "_FRONTEND.BIN") && FELanguageMemoryPoolNumber > 0)
        params = FELanguageMemoryPoolNumber | kFileAlignmentFlags;
    // The largest malloc already keeps the block's header and alignment apart.
    else if (LanguageMemoryPoolNumber > 0 &&
             bLargestMalloc(LanguageMemoryPoolNumber | kFileAlignmentFlags) >= size)
        params = LanguageMemoryPoolNumber | kFileAlignmentFlags;
    file->SetAllocationParams(params, name);
    file->BeginLoading(nullptr, nullptr);
    // Without the wait, the returned file may still be loading.
    if (wait)
        WaitForResourceLoadingComplete();
    return file;
}

// Slot 1 also resets FrontendRecordsLoaded, which keeps the flag from staying true over an empty
// slot.
void UnloadSlot(int slot) {
    if (pLanguageResourceFiles[slot])
        UnloadResourceFile(pLanguageResourceFiles[slot]);
    pLanguageResourceFiles[slot] = nullptr;
    if (slot == 1)
        FrontendRecordsLoaded = false;
}

// Called on demand before a front-end file loads. It does nothing if the pool is open or if
// start-up found no front-end file (size 0). The globals are set only once both number and memory
// are there, so after a failure the number is still -1 and the next call tries again.
void CreateFELanguageMemoryPool() {
    if (FELanguageMemoryPoolSize <= 0 || FELanguageMemoryPoolNumber > 0)
        return;
    const int number = bGetFreeMemoryPoolNum();
    void *memory = number > 0 ? bMalloc(FELanguageMemoryPoolSize, kFileAlignmentFlags) : nullptr;
    if (!memory) {
        bReleasePrintf(
            "Localize: no memory for the %d-byte front-end text pool; the texts go to the main pool\n",
            FELanguageMemoryPoolSize);
        return;
    }
    bInitMemoryPool(number, memory, FELanguageMemoryPoolSize, "FELanguageMemoryPool");
    FELanguageMemoryPoolNumber = number;
    pFELanguageMemoryPoolMemory = memory;
}

// Wide text as UTF-8 for the terminal.
void ToUtf8(char *out, int size, const unsigned short *wide) {
    int n = 0;
    for (; *wide; ++wide) {
        const unsigned int c = *wide;
        const int need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Stops before a character that would not fit whole, keeping a byte for the terminator:
        // with size 4 a three-byte character fits at n = 0 but not at n = 1.
        if (n + need >= size)
            break;
        if (need == 1) {
            out[n++] = static_cast<char>(c);
        } else if (need == 2) {
            // 0xE9 becomes 0xC3 0xA9.
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // 0x20AC becomes 0xE2 0x82 0xAC.
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
}

// The setting is itself a text of the current language, so the texts must be loaded first. Only an
// exact, lower-case "true" turns it on.
void ReadKeepLeadingZeros() {
    char keep[10] = "false";
    GetLocalizedString(keep, sizeof(keep), Tables::kKeepLeadingZerosHash);
    gLocalizer.SetKeepLeadingZeros(std::strcmp(keep, "true") == 0);
}

// Resets the speedo units with each language change, to 0 for English and 1 for the others,
// replacing what was stored. The front-end engine may not exist yet, hence the test before its
// packages are marked dirty.
void LanguageHasChanged() {
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, CurrentLanguage != eLANGUAGE_ENGLISH ? 1 : 0, -1, -1, -1);
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
}

// Drops a loaded group that is not wanted (loading false) or asks for a
// wanted one that is not loaded (loading true), never twice.
void FontGroup(unsigned int *names, bool &loaded, bool wanted, bool loading) {
    if (!loading && loaded && !wanted) {
        eUnloadStreamingTexture(names, FontNameInfo::kMaxFonts);
        loaded = false;
    } else if (loading && !loaded && wanted) {
        eLoadStreamingTexture(names, FontNameInfo::kMaxFonts, nullptr, nullptr,
                              LanguageMemoryPoolNumber > 0 ? LanguageMemoryPoolNumber : 0, -1);
        // Set when the load is requested, not when the fonts arrive; waiting is left to
        // LoadLanguageResources.
        loaded = true;
    }
}

} // namespace

// A null text gives an empty string; a null buffer or a size of 0 or less writes nothing.
void WideToUtf8(char *out, int size, const unsigned short *wide) {
    if (out && size > 0 && wide)
        ToUtf8(out, size, wide);
    else if (out && size > 0)
        out[0] = '\0';
}

LocalizerManager &GetLocalizer() {
    return gLocalizer;
}

// Null for a language without a row, so callers must test the result.
const LanguageInfo *GetLanguageInfo(eLanguages language) {
    BuildLanguageTable();
    for (const LanguageInfo &info : gLanguageInfoTable)
        if (info.Language == language)
            return &info;
    return nullptr;
}

const char *GetLanguageName(eLanguages language) {
    const LanguageInfo *info = GetLanguageInfo(language);
    return info ? info->Name : "UNKNOWN";
}

const char *GetLanguageStreamFilter(eLanguages language) {
    const LanguageInfo *info = GetLanguageInfo(language);
    return info ? info->StreamFilter : "EN";
}

// Order matters here: the pools are sized before anything is loaded into them, and the localizer
// gets its slot count and label hashes before the first language's tables arrive.
void InitLocalization() {
    BuildLanguageTable();
    int largest = 0;
    int largestFrontend = 0;
    for (const LanguageInfo &info : gLanguageInfoTable) {
        // A language's global and in-game files can be loaded together, so their rounded sizes are
        // added before the largest is taken: 1000 and 500 bytes count as 1024 + 512 = 1536.
        // Front-end files are measured apart, for their own pool.
        const int sum = RoundUp128(SizeOnDisc(info.GlobalResourceFilename)) +
                        RoundUp128(SizeOnDisc(info.IngameResourceFilename));
        largest = sum > largest ? sum : largest;
        const int frontend = RoundUp128(SizeOnDisc(info.FrontendResourceFilename));
        largestFrontend = frontend > largestFrontend ? frontend : largestFrontend;
    }
    // The fonts of the English row size the pool (this build has no Korean one).
    if (eLoadStreamingTexturePack(Tables::kLanguageTexturesName, nullptr, nullptr, 0))
        eWaitForStreamingTexturePackLoading(Tables::kLanguageTexturesName);
    // LargestFont reads the sizes from the texture pack's entries, so it comes after the wait
    // above; a name without an entry counts as 0.
    const int globalFonts = LargestFont(gFontNameInfo.GlobalFonts);
    const int ingameFonts = LargestFont(gFontNameInfo.InGameFonts);
    // With 1536 bytes of texts and largest fonts of 1000 and 500 bytes: 1536 + 64 + 1024 + 32 +
    // 512 + 32 + 192 = 3392.
    LanguageMemoryPoolSize = largest + 64 + RoundUp128(globalFonts) + 32 + RoundUp128(ingameFonts) + 32 + 192;
    // 0 tells CreateFELanguageMemoryPool to make no pool.
    FELanguageMemoryPoolSize = largestFrontend > 0 ? largestFrontend + kFrontendPoolRoom : 0;
    // The test of the memory pointer keeps a repeated call from allocating a second pool.
    if (LanguageMemoryPoolNumber != 0 && LanguageMemoryPoolNumber != 7 && !pLanguageMemoryPoolMemory) {
        const int number = bGetFreeMemoryPoolNum();
        // The number is asked for first, so when none is free no memory has been taken that would
        // need giving back.
        void *memory = number > 0 ? bMalloc(LanguageMemoryPoolSize, kFileAlignmentFlags) : nullptr;
        if (memory) {
            bInitMemoryPool(number, memory, LanguageMemoryPoolSize, "LanguageMemoryPool");
            LanguageMemoryPoolNumber = number;
            pLanguageMemoryPoolMemory = memory;
        } else {
            bReleasePrintf(
                "Localize: no memory for the %d-byte language pool; the texts go to the main pool\n",
                LanguageMemoryPoolSize);
        }
    }
    gLocalizer.SetMaxCategories(kNumCategorySlots);
    gLocalizer.SetDefaultStringHash(LocalizerManager::StringHash(Tables::kDefaultLabel));
    // The date format follows the build's region, not the language: English in a Europe build
    // still uses the Europe label.
    gLocalizer.SetFormatStringHashes(
        LocalizerManager::StringHash(Tables::kNumberLabel),
        LocalizerManager::StringHash(Tables::kCurrencyLabel),
        LocalizerManager::StringHash(BuildRegion::IsEurope() ? Tables::kDateEuropeLabel : Tables::kDateLabel),
        LocalizerManager::StringHash(Tables::kTimeLabel));
    LoadCurrentLanguage();
    // SetCurrentLanguage returns early when the language is unchanged and then skips its own read,
    // so the setting is read here as well.
    ReadKeepLeadingZeros();
    // What start-up ended with: the language, the marker of a missing text and the pools.
    unsigned short marker[64] = {};
    // 63 characters of at most three bytes and a terminator need 190 bytes, so the marker fits
    // whole.
    char utf8[192];
    if (const char *text = gLocalizer.GetPackedString(gLocalizer.GetDefaultStringHash(), false))
        gLocalizer.PackedToUCS2(marker, 64, text);
    ToUtf8(utf8, sizeof(utf8), marker);
    bPrintf("Localize: %s; a missing text shows \"%s\"; language pool %d bytes, front-end pool %d bytes\n",
            GetLanguageName(CurrentLanguage), utf8, LanguageMemoryPoolSize, FELanguageMemoryPoolSize);
}

void LoadCurrentLanguage() {
    SetCurrentLanguage(GetOSLanguage());
}

eLanguages GetOSLanguage() {
    // The platform's number is cast, not translated, so it has to follow the values of eLanguages.
    return static_cast<eLanguages>(PS2_GetOSLanguage());
}

eLanguages GetCurrentLanguage() {
    return CurrentLanguage;
}

void SetCurrentLanguage(eLanguages language) {
    if (language == CurrentLanguage)
        return;
    // Done while CurrentLanguage is still the old one; asking for nothing empties the slots and
    // drops the font groups.
    if (CurrentLanguage != eLANGUAGE_NONE)
        LoadLanguageResources(false, false, false, false);
    const eLanguageType type = language == eLANGUAGE_LARGEST  ? Qiv::Localizer::eLANGUAGE_TYPE_LARGEST
                               : language == eLANGUAGE_LABELS ? Qiv::Localizer::eLANGUAGE_TYPE_LABELS
                                                              : Qiv::Localizer::eLANGUAGE_TYPE_LANGUAGE;
    gLocalizer.SetCurrentLanguage(language, type);
    // Must be set before the load below, because LoadLanguageResources finds its file names
    // through CurrentLanguage.
    CurrentLanguage = language;
    if (language != eLANGUAGE_NONE) {
        const GameFlowState state = TheGameFlowManager.GetState();
        // The global texts load in every state, the others only in the front end or in a race. The
        // load waits, since ReadKeepLeadingZeros needs the texts right after.
        LoadLanguageResources(true, state == GAMEFLOW_STATE_IN_FRONTEND, state == GAMEFLOW_STATE_RACING,
                              true);
        if (const LanguageInfo *info = GetLanguageInfo(language))
            bPrintfSetLocaleInfo(info->pbPrintfLocaleInfo->decimal_char, info->pbPrintfLocaleInfo->group_char,
                                 info->pbPrintfLocaleInfo->group_len);
        LanguageHasChanged();
    }
    ReadKeepLeadingZeros();
    // Sent after the load, and also when the language was set to eLANGUAGE_NONE.
    LoadMemcardLanguage command(CurrentLanguage);
    gTheDALManager.HandleCommand(&command, -1);
}

// The flags state what should be in memory afterwards, not what to add: a false one unloads its
// group. Going from the front end to a race with (true, false, true) keeps the global file and
// replaces the front-end file in slot 1 with the in-game one. What is already loaded and still
// wanted is not loaded again.
void LoadLanguageResources(bool global, bool frontend, bool ingame, bool wait) {
    const LanguageInfo *info = GetLanguageInfo(CurrentLanguage);
    FontNameInfo &fonts = gFontNameInfo;
    if (!global) {
        UnloadSlot(0);
        UnloadSlot(2);
    }
    // Empties slot 1 when the kind of file it holds is no longer wanted, which makes room for the
    // other kind below.
    if (pLanguageResourceFiles[1] &&
        ((FrontendRecordsLoaded && !frontend) || (!FrontendRecordsLoaded && !ingame)))
        UnloadSlot(1);
    // All three groups get their chance to unload before any file or font is loaded, so the freed
    // memory can be used again.
    FontGroup(fonts.GlobalFonts, fonts.GlobalFontsLoaded, global, false);
    FontGroup(fonts.FrontendFonts, fonts.FrontendFontsLoaded, frontend, false);
    FontGroup(fonts.InGameFonts, fonts.InGameFontsLoaded, ingame, false);
    // For a language without a row only the unloading above takes place.
    if (info) {
        if (global && !pLanguageResourceFiles[0])
            pLanguageResourceFiles[0] = LoadLanguageResourceFile(info->GlobalResourceFilename, wait);
        // A file that is not on the disc is skipped and the slot stays empty. If both kinds are
        // asked for while slot 1 is empty, the front-end file takes it and the in-game one is
        // passed over.
        if (frontend && !pLanguageResourceFiles[1] && bFileExists(info->FrontendResourceFilename)) {
            // Has to come before the load, which chooses the pool by its number.
            CreateFELanguageMemoryPool();
            pLanguageResourceFiles[1] = LoadLanguageResourceFile(info->FrontendResourceFilename, wait);
            FrontendRecordsLoaded = true;
        }
        if (ingame && !pLanguageResourceFiles[1] && bFileExists(info->IngameResourceFilename)) {
            pLanguageResourceFiles[1] = LoadLanguageResourceFile(info->IngameResourceFilename, wait);
            FrontendRecordsLoaded = false;
        }
        FontGroup(fonts.GlobalFonts, fonts.GlobalFontsLoaded, global, true);
        FontGroup(fonts.FrontendFonts, fonts.FrontendFontsLoaded, frontend, true);
        FontGroup(fonts.InGameFonts, fonts.InGameFontsLoaded, ingame, true);
    }
    if (wait)
        eWaitForStreamingTexturePackLoading(Tables::kLanguageTexturesName);
}

void CloseFELanguageMemoryPool() {
    if (FELanguageMemoryPoolNumber <= 0)
        return;
    // The pool is freed with whatever is in it: a front-end file still loaded goes first.
    if (pLanguageResourceFiles[1] && FrontendRecordsLoaded)
        UnloadSlot(1);
    // The pool is closed before the block under it is freed. The number then goes back to -1, so
    // the next front-end load opens a new pool.
    bCloseMemoryPool(FELanguageMemoryPoolNumber);
    bFree(pFELanguageMemoryPoolMemory);
    FELanguageMemoryPoolNumber = -1;
    pFELanguageMemoryPoolMemory = nullptr;
}

// Null for a slot number out of range as well as for an empty slot.
ResourceFile *GetLanguageResourceFile(int slot) {
    return slot >= 0 && slot < kResourceSlots ? pLanguageResourceFiles[slot] : nullptr;
}

bool AreFrontendRecordsLoaded() {
    return pLanguageResourceFiles[1] && FrontendRecordsLoaded;
}

const FontNameInfo &GetFontNameInfo() {
    BuildLanguageTable();
    return gFontNameInfo;
}

int GetLanguageMemoryPoolNumber() {
    return LanguageMemoryPoolNumber;
}

int GetLanguageMemoryPoolSize() {
    return LanguageMemoryPoolSize;
}

int GetFELanguageMemoryPoolNumber() {
    return FELanguageMemoryPoolNumber;
}

int GetFELanguageMemoryPoolSize() {
    return FELanguageMemoryPoolSize;
}

// ---- Chunk loaders

namespace {
void ReportTable(const char *what, bChunk *chunk) {
    if (!PrintChunkLoading)
        return;
    // Starts zeroed, so a chunk too small for a header reports an empty name and 0 texts.
    Qiv::Localizer::LanguageChunkHeader header{};
    if (chunk->GetSize() >= static_cast<int>(sizeof(header)))
        std::memcpy(&header, chunk->GetData(), sizeof(header));
    // One byte more than the field, which ends the name even when it fills all its bytes.
    char category[Qiv::Localizer::LanguageChunkHeader::kCategoryNameSize + 1] = {};
    std::memcpy(category, header.mStringCategory, sizeof(header.mStringCategory));
    // Bytes outside printable ASCII become '?', so a damaged name cannot upset the log.
    for (char &c : category)
        if (c && (c < 32 || c > 126))
            c = '?';
    bPrintf("Localize: \"%s\": %s table \"%s\" (%u texts), %d of %d slots in use\n",
            GetCurrentChunkFileName(), what, category, header.mNumStringRecords,
            gLocalizer.GetCategoryCount(), gLocalizer.GetMaxCategories());
}
} // namespace

// Returns 1 for any language chunk, even one the localizer refused: the result says whose chunk it
// is, not whether it loaded. Other chunks and null give 0.
int LoaderLanguage(bChunk *chunk) {
    if (!chunk || chunk->GetID() != Qiv::Localizer::kLanguageChunkID)
        return 0;
    const bool taken = gLocalizer.LoadLanguage(chunk, GetCurrentChunkFileName());
    ReportTable(taken ? "loaded" : "refused", chunk);
    return 1;
}

int UnloaderLanguage(bChunk *chunk) {
    if (!chunk || chunk->GetID() != Qiv::Localizer::kLanguageChunkID)
        return 0;
    // The report reads the chunk's own header, not the localizer's table, so it can follow the
    // unload.
    if (gLocalizer.UnloadLanguage(chunk))
        ReportTable("unloaded", chunk);
    return 1;
}

int LoaderLanguageHistogram(bChunk *chunk) {
    if (!chunk || chunk->GetID() != Qiv::Localizer::kHistogramChunkID)
        return 0;
    // LoadHistogram stands first in the condition so that it runs whether or not printing is on.
    if (gLocalizer.LoadHistogram(chunk, GetCurrentChunkFileName()) && PrintChunkLoading)
        bPrintf("Localize: \"%s\": loaded the character histogram (%d entries)\n", GetCurrentChunkFileName(),
                gLocalizer.GetHistogram()->mNumEntries);
    return 1;
}

int UnloaderLanguageHistogram(bChunk *chunk) {
    if (!chunk || chunk->GetID() != Qiv::Localizer::kHistogramChunkID)
        return 0;
    // As in the loader, the unload must stay left of the && to happen with printing off.
    if (gLocalizer.UnloadHistogram(chunk) && PrintChunkLoading)
        bPrintf("Localize: \"%s\": unloaded the character histogram\n", GetCurrentChunkFileName());
    return 1;
}

// ---- Forwarders

void WideToCharString(char *out, unsigned int max, const short *wide) {
    LocalizerManager::UCS2ToAscii(out, max, reinterpret_cast<const unsigned short *>(wide));
}

bool PackedStringToWideString(unsigned short *out, int maxChars, const char *packed) {
    return gLocalizer.PackedToUCS2(out, maxChars, packed);
}

bool WideStringToPackedString(char *out, int maxBytes, const unsigned short *wide) {
    return gLocalizer.UCS2ToPacked(out, maxBytes, wide);
}

int FormatStringExplicit(char *out, int outSize, const char *format, const FormatArgument *args,
                         int numArgs) {
    return gLocalizer.FormatStringExplicit(out, outSize, format, args, numArgs);
}

int FormatStringExplicit(char *out, int outSize, unsigned int formatHash, const FormatArgument *args,
                         int numArgs) {
    return gLocalizer.FormatStringExplicit(out, outSize, formatHash, args, numArgs);
}

int FormatDate(char *out, int outSize, int day, int month, int year, bool prefix) {
    return gLocalizer.FormatDate(out, outSize, day, month, year, prefix);
}

int FormatTime(char *out, int outSize, int hours, int minutes, int seconds, int fraction, bool prefix,
               int mode) {
    // These single modes drop the prefix whatever the caller asked for; mode 3, for example, keeps
    // the caller's choice.
    if (mode == 1 || mode == 2 || mode == 4 || mode == 8 || mode == 16)
        prefix = false;
    return gLocalizer.FormatTime(out, outSize, hours, minutes, seconds, fraction, prefix, mode);
}

} // namespace Localize
