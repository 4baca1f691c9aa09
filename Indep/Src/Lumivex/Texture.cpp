/*
 * Loads texture packs from chunks and streams, uses their records in place and keeps handles,
 * animations and replacement tables pointing at textures that have pixels. A pack's header chunk
 * is checked as a whole, then gets a TexturePack and has its records attached; the pixels come
 * either from a data chunk matched by filename hash or with single streamed entries. Assigning
 * pixels sets the image pointers, initialises the textures and then notifies handles and solids.
 * Unloading goes the other way: pixels, then records, then the pack object. Lookups by hash first
 * ask TextureLoadedTable, then search the packs, and finally try render targets and the renderer's
 * own textures.
 */
#include "Lumivex/Texture.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/DefragFixer.hpp"
#include "Render/LoadedTable.hpp"

#include <cmath>
#include <cstring>

unsigned int TextureInfo::kCubeEnvironmentMapClassName = bStringHash("Cubic Environment Map");

// Lookups skip all packs when this table rules a hash out. Attaching a record to an index entry
// adds its hash and detaching it from the entry removes it, so the two must stay paired for each
// record.
LoadedTable TextureLoadedTable;
// The order is the search order, and it changes: GetTextureInfo moves the pack in which it found a
// texture to the head.
bTList<TexturePack> TexturePackList;
// The nodes are headers lying inside loaded chunks. One stays here until a pack with the same
// FilenameHash takes it or its chunk is unloaded.
bTList32<TextureVRAMDataHeader> TextureVRAMDataHeaderList;
// Holds the handles that have a hash but no texture at present. A handle with a nonzero hash is in
// one list at a time: this one, its pack's list or UserCreatedTextureList.
bTList<eTexture> eTexture::UnloadedTextureList;
bTList<eTexture> UserCreatedTextureList;
// Set when a record with kDefaultTextureNameHash is attached and cleared when that record is
// detached, so it can be null.
TextureInfo *DefaultTextureInfo = nullptr;
SlotPool *TexturePackSlotPool = nullptr;
int DuplicateTextureWarningEnabled = 0;

int g_NumTextureRanges[kMaxTexturePageRangeSets] = {};
TexturePageRange *g_TextureRanges[kMaxTexturePageRangeSets] = {};
unsigned int g_TextureRangeNameHash[kMaxTexturePageRangeSets] = {};
int g_numGlobTpages = 0;

// One table of 128 entries shared by all replacement objects, so just one substitution can be in
// force at a time: Restore must follow an Apply before the next Apply.
eTextureEntry *eReplacementTextures::msReplacementTable = nullptr;
bTList<eReplacementTextures> ReplacementTextureTables;

namespace {

// Stored records are used in place: their fields are read as they lie.
bool IsAligned4(const void *p) {
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// Stored records vary in length, as each ends with its own name, so they cannot be indexed as an
// array. The step relies on DebugNameSize, which CheckPackHeaderChunks has to accept first.
TextureInfo *NextStoredTextureInfo(TextureInfo *info) {
    return reinterpret_cast<TextureInfo *>(reinterpret_cast<char *>(info) + kStoredTextureInfoFixedBytes +
                                           info->DebugNameSize);
}

// A bounded copy of a fixed-size name field that may lack its terminator.
template <size_t N> void CopyName(char (&out)[N], const char *field, size_t fieldSize) {
    size_t n = 0;
    // The field's end is tested before its next character is read. With N = 29 at most 28
    // characters are taken, which leaves room for the terminator.
    while (n < fieldSize && n + 1 < N && field[n])
        ++n;
    std::memcpy(out, field, n);
    out[n] = 0;
}

// What one scan of a pack's info chunk found. The pointers lead into the chunk itself and own
// nothing; a null one means that the child was missing or, for the header, unusable.
struct PackHeaderChunks {
    TexturePackHeader *Header = nullptr;
    TextureIndexEntry *Index = nullptr;
    int NumIndex = 0;
    eStreamingEntry *StreamEntries = nullptr;
    TextureInfo *Infos = nullptr;
    int InfosSize = 0;
    TextureInfoPlatInfo *PlatInfos = nullptr;
    int NumPlatInfos = 0;
    bChunk *Animations = nullptr;
    bool ChildOffItsBoundary = false;
};

// Loading and unloading both run this scan, so an unload finds the same records that the load
// attached. If a child appears twice, the later one counts. A header that is too short or off its
// boundary is left null, while the alignment of the tables is left to CheckPackHeaderChunks.
void FindPackHeaderChunks(bChunk *chunk, PackHeaderChunks &c) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // A header is read in place, so one off its boundary is not read at all.
        if (!bChunkIsAligned(child, kChunkHeaderAlignment)) {
            c.ChildOffItsBoundary = true;
            break;
        }
        switch (child->GetID()) {
        case BCHUNK_TEXTURE_PACK_INFO_HEADER:
            if (child->GetSize() >= static_cast<int>(sizeof(TexturePackHeader)) &&
                IsAligned4(child->GetData()))
                c.Header = reinterpret_cast<TexturePackHeader *>(child->GetData());
            break;
        case BCHUNK_TEXTURE_PACK_INFO_INDEX:
            c.Index = reinterpret_cast<TextureIndexEntry *>(child->GetData());
            c.NumIndex = child->GetSize() / static_cast<int>(sizeof(TextureIndexEntry));
            break;
        case BCHUNK_TEXTURE_PACK_INFO_STREAM_ENTRIES:
            c.StreamEntries = reinterpret_cast<eStreamingEntry *>(child->GetData());
            break;
        case BCHUNK_TEXTURE_PACK_INFO_TEXTURES:
            c.Infos = reinterpret_cast<TextureInfo *>(child->GetData());
            c.InfosSize = child->GetSize();
            break;
        case BCHUNK_TEXTURE_PACK_INFO_PLATFORM:
            c.PlatInfos = reinterpret_cast<TextureInfoPlatInfo *>(child->GetData());
            c.NumPlatInfos = child->GetSize() / static_cast<int>(sizeof(TextureInfoPlatInfo));
            break;
        case BCHUNK_TEXTURE_ANIM_PACK:
            c.Animations = child;
            break;
        default:
            break;
        }
    }
}

// Checks what the pack loader will walk; the fault, or null when the
// chunks can be used in place.
const char *CheckPackHeaderChunks(const PackHeaderChunks &c, char *buffer, int size) {
    if (c.ChildOffItsBoundary)
        return "a chunk of its header is not on a 4-byte boundary";
    if (!c.Header)
        return "it has no pack header";
    if ((c.Index && !IsAligned4(c.Index)) || (c.Infos && !IsAligned4(c.Infos)) ||
        (c.PlatInfos && !IsAligned4(c.PlatInfos)) || (c.StreamEntries && !IsAligned4(c.StreamEntries)))
        return "a table is not on a 4-byte boundary";
    // Platform records pair with index entries by position, so the counts must agree:
    // AttachTextureTable hands entry i the platform record i.
    if (c.PlatInfos && c.NumPlatInfos != c.NumIndex) {
        bSNPrintf(buffer, size, "%d platform records for %d index entries", c.NumPlatInfos, c.NumIndex);
        return buffer;
    }
    // Hashes must not descend, but equal neighbours are allowed. UnattachTextureInfo counts on
    // duplicates lying side by side when it steps forward to the entry that holds its record.
    for (int i = 1; i < c.NumIndex; ++i)
        if (c.Index[i].NameHash < c.Index[i - 1].NameHash) {
            bSNPrintf(buffer, size, "index entry %d (0x%08X) is out of order", i, c.Index[i].NameHash);
            return buffer;
        }
    // A pack may come with an index and no records: a streamed pack receives them one by one
    // later, together with their platform records.
    if (!c.Infos || c.NumIndex == 0)
        return nullptr;
    if (!c.PlatInfos)
        return "its texture records have no platform records";
    const char *base = reinterpret_cast<const char *>(c.Infos);
    int offset = 0;
    for (int i = 0; i < c.NumIndex; ++i) {
        const TextureInfo *info = reinterpret_cast<const TextureInfo *>(base + offset);
        // This test must come before DebugNameSize is read, because the name size itself lies in
        // the fixed part of the record.
        if (c.InfosSize - offset < kStoredTextureInfoFixedBytes) {
            bSNPrintf(buffer, size, "texture record %d of %d lies past the end of its chunk", i, c.NumIndex);
            return buffer;
        }
        const int nameSize = info->DebugNameSize;
        const int recordSize = kStoredTextureInfoFixedBytes + nameSize;
        // The name needs at least one byte, its terminator, and the whole record must be a
        // multiple of 4 so that the next one starts aligned. The last byte of the name is read
        // after the record is known to fit, which the order of the conditions ensures.
        if (nameSize < 1 || nameSize > static_cast<int>(sizeof(info->DebugName)) || (recordSize & 3) != 0 ||
            c.InfosSize - offset < recordSize || info->DebugName[nameSize - 1] != 0) {
            bSNPrintf(buffer, size, "texture record %d has a bad name size (%d)", i, nameSize);
            return buffer;
        }
        // Record i is attached to index entry i without a search, so a mismatch would file the
        // texture under another hash.
        if (info->NameHash != c.Index[i].NameHash) {
            bSNPrintf(buffer, size, "texture record %d (0x%08X) does not match index entry %d (0x%08X)", i,
                      info->NameHash, i, c.Index[i].NameHash);
            return buffer;
        }
        offset += recordSize;
    }
    return nullptr;
}

// Works for a refused pack too, whose header may be missing. The text lies in the caller's buffer,
// so it lasts as long as that buffer.
const char *HeaderName(const TexturePackHeader *header, char (&out)[29]) {
    if (!header)
        return "<null>";
    CopyName(out, header->Name, sizeof(header->Name));
    return out;
}

// The pixel data of a registered VRAM data chunk: from the first 128-byte
// boundary of its payload to the payload's end. False when there is none.
bool PixelDataOf(TextureVRAMDataHeader *vram, char **data, int *size) {
    bChunk *chunk = vram->VRAMDataChunk.get();
    if (!chunk)
        return false;
    // Alignment can move the start past the end: a payload of 64 bytes at address 0x1010 ends at
    // 0x1050, but its first 128-byte boundary is 0x1080, so there are no pixels. A start equal to
    // the end passes with a size of 0.
    char *start = chunk->GetAlignedData(128);
    char *end = chunk->GetData() + chunk->GetSize();
    if (start > end)
        return false;
    *data = start;
    *size = static_cast<int>(end - start);
    return true;
}

TextureVRAMDataHeader *FindVRAMData(unsigned int filename_hash) {
    for (TextureVRAMDataHeader *h : TextureVRAMDataHeaderList)
        if (h->FilenameHash == filename_hash)
            return h;
    return nullptr;
}

// The download sends the levels one after another from the image, each a
// quarter of the one before: they must lie inside it.
bool LevelsInsideImage(const TextureInfo *info) {
    // The sum is 64-bit, so seven large levels cannot overflow it. With a base of 4096 bytes and
    // three levels it is 4096 + 1024 + 256 = 5376, which ImageSize must reach. More than seven
    // levels or a negative base size are refused by the return line.
    int64_t levels_bytes = 0;
    for (int l = 0; l < info->NumMipMapLevels && l < 7; ++l)
        levels_bytes += info->BaseImageSize >= 0 ? info->BaseImageSize >> (2 * l) : 0;
    return info->NumMipMapLevels <= 7 && info->BaseImageSize >= 0 && levels_bytes <= info->ImageSize;
}

// Every attached texture's image and palette lie inside `size` bytes of
// pixel data; the fault otherwise.
const char *CheckPlacements(TexturePack *pack, int size, char *buffer, int bufferSize) {
    TexturePackHeader *header = pack->GetTexturePackHeader();
    TextureIndexEntry *index = header->TextureIndexEntryTable.get();
    // Comparing bytes with size - placement avoids a sum that could overflow: with size 1000 and
    // placement 900, 200 bytes fail because 100 are left.
    auto inside = [size](int placement, int bytes) {
        return placement >= 0 && bytes >= 0 && placement <= size && bytes <= size - placement;
    };
    for (int i = 0; index && i < pack->GetNumTextures(); ++i) {
        const TextureInfo *info = index[i].pTextureInfo.get();
        if (!info)
            continue;
        // An image of size 0 passes whatever its placement, because AssignTextureData does not
        // give such an image a pointer. The palette test below follows the same rule.
        if (info->ImageSize < 0 || (info->ImageSize > 0 && !inside(info->ImagePlacement, info->ImageSize))) {
            bSNPrintf(buffer, bufferSize,
                      "the image of \"%s\" (%d bytes at %d) is not inside its %d bytes of pixels",
                      info->DebugName, info->ImageSize, info->ImagePlacement, size);
            return buffer;
        }
        if (!LevelsInsideImage(info)) {
            bSNPrintf(
                buffer, bufferSize,
                "the %d mip levels of \"%s\" (%d bytes at the base) are not inside its image of %d bytes",
                info->NumMipMapLevels, info->DebugName, info->BaseImageSize, info->ImageSize);
            return buffer;
        }
        if (info->PaletteSize < 0 ||
            (info->PaletteSize > 0 && !inside(info->PalettePlacement, info->PaletteSize))) {
            bSNPrintf(buffer, bufferSize,
                      "the palette of \"%s\" (%d bytes at %d) is not inside its %d bytes of pixels",
                      info->DebugName, info->PaletteSize, info->PalettePlacement, size);
            return buffer;
        }
    }
    return nullptr;
}

// Tests where a block starts, not where it ends; the extents are checked earlier by
// CheckPlacements or FindStreamedTexture. The end is excluded: a range of 500 bytes from 1000
// takes 1000 to 1499. The 64-bit sum keeps a large begin_pos from overflowing.
bool InRange(int placement, int begin_pos, int num_bytes) {
    return placement >= begin_pos &&
           static_cast<int64_t>(placement) < static_cast<int64_t>(begin_pos) + num_bytes;
}

// Goes by position: the first child is the header, the second is passed over and the third holds
// the pixels. This just registers the header; LoaderTexturePack connects the pixels to a pack.
void InternalLoadVRAMDataChunks(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *first = walker.Next();
    walker.Next();
    bChunk *third = walker.Next();
    if (!first || first->GetSize() < static_cast<int>(sizeof(TextureVRAMDataHeader)) ||
        !IsAligned4(first->GetData()) || !third) {
        eReportBadData("texture pixel data", "", "it lacks its header or its pixel chunk; not used");
        return;
    }
    // The header is written to (its list links): a container there would
    // have a child's header overwritten.
    if (!first->IsDataChunk()) {
        eReportBadData("texture pixel data", "", "its header chunk 0x%08X holds chunks, not data; not used",
                       first->GetID());
        return;
    }
    auto *header = reinterpret_cast<TextureVRAMDataHeader *>(first->GetData());
    if (header->EndianSwapped == 0)
        header->EndianSwapped = 1;
    // The pointer leads to a chunk in the loaded data, so that data must stay in memory while the
    // header is in the list or a pack uses its pixels.
    header->VRAMDataChunk.set(third);
    // The links come from the file and mean nothing here, so they are cleared before the header
    // becomes a list node.
    header->Next.Offset = header->Prev.Offset = 0;
    TextureVRAMDataHeaderList.AddTail(header);
}

// A pixel-data header of this chunk still waiting for its pack leaves the
// list with the chunk.
void InternalUnloadVRAMDataChunks(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *first = walker.Next();
    if (!first || !first->IsDataChunk() || first->GetSize() < static_cast<int>(sizeof(TextureVRAMDataHeader)))
        return;
    auto *header = reinterpret_cast<TextureVRAMDataHeader *>(first->GetData());
    // A header that a pack has taken, or that was refused on loading, is no longer or never was in
    // the list, and removing it would damage other links.
    if (TextureVRAMDataHeaderList.IsInList(header))
        TextureVRAMDataHeaderList.Remove(header);
}

} // namespace

// Setup uses this for the size of a run-time image. The first group takes half a byte per pixel,
// with an odd width rounded up in each row: 5 x 4 pixels give 3 * 4 = 12 bytes. A type not listed
// gives 0, which other code here takes as having no image.
int TextureImageBytes(int comp_type, int width, int height) {
    switch (comp_type) {
    case 4:
    case 33:
    case 34:
    case 36:
    case 41:
    case 42:
    case 43:
        return ((width + 1) / 2) * height;
    case 8:
    case 128:
    case 129:
        return width * height;
    case 16:
    case 17:
    case 18:
    case 19:
        return width * height * 2;
    case 24:
        return width * height * 3;
    case 32:
        return width * height * 4;
    default:
        return 0;
    }
}

namespace {

// The smallest s for which 1 << s reaches size: 64 gives 6 and 100 gives 7. Stopping at 30 keeps
// the shift inside a positive int.
int8_t ShiftOf(int size) {
    int8_t s = 0;
    while (s < 30 && (1 << s) < size)
        ++s;
    return s;
}

} // namespace

// May be called again: the pool and the table are made once and kept.
void eInitTextures() {
    if (!TexturePackSlotPool)
        TexturePackSlotPool = bNewSlotPool(sizeof(TexturePack), 128, "TexturePackSlotPool", 0);
    if (!eReplacementTextures::msReplacementTable)
        eReplacementTextures::msReplacementTable =
            static_cast<eTextureEntry *>(bMalloc(128 * sizeof(eTextureEntry), bMemoryAlignmentFlags(16)));
    StreamingTexturePackLoader.DebugGetNameFunc = eGetTextureName;
}

// Registered with the other loaders before the program starts.
bChunkLoader TexPageLoader(BCHUNK_TEXTURE_PAGE_RANGES, TexturePageLoader, TexturePageUnloader);
bChunkLoader bChunkLoaderTexturePackList(BCHUNK_TEXTURE_PACK, LoaderTexturePack, UnloaderTexturePack);
bChunkLoader bChunkLoaderVramDataChunks(BCHUNK_TEXTURE_PACK_DATA, LoaderTexturePack, UnloaderTexturePack);
bChunkLoader bChunkLoaderTextureAnimPack(BCHUNK_TEXTURE_ANIM_PACK_LIST, LoaderTexturePack,
                                         UnloaderTexturePack);
bChunkLoader bChunkLoaderPcaWeights(BCHUNK_PCA_WEIGHTS, LoaderPcaWeights, UnloaderPcaWeights);

// ---- TexturePack

void *TexturePack::operator new(size_t) noexcept {
    // Since this operator is noexcept, a null result makes the new expression yield null without
    // running the constructor. The pack loader tests for that when the pool has no free slot.
    return bOMalloc(TexturePackSlotPool);
}

void TexturePack::operator delete(void *p) {
    bFree(TexturePackSlotPool, p);
}

// A name comes from the argument, else from the header's field, else it is "<null>". The fields
// are copied into bounded buffers first because they may lack a terminator. The pack puts itself
// at the tail of the search list, so it can be found by lookups from then on.
TexturePack::TexturePack(TexturePackHeader *pack_header, int num_textures, const char *pack_name,
                         const char *filename)
    : pPackHeader(pack_header), NumTextures(num_textures), TextureDataSize(0) {
    char name[29] = "";
    char file[65] = "";
    if (!pack_name && pack_header) {
        CopyName(name, pack_header->Name, sizeof(pack_header->Name));
        pack_name = name[0] ? name : nullptr;
    }
    if (!filename && pack_header) {
        CopyName(file, pack_header->Filename, sizeof(pack_header->Filename));
        filename = file[0] ? file : nullptr;
    }
    Name = bAllocateSharedString(pack_name ? pack_name : "<null>");
    Filename = bAllocateSharedString(filename ? filename : "<null>");
    NameHash = bStringHash(Name);
    TexturePackList.AddTail(this);
}

TexturePack::~TexturePack() {
    // Must come first: the handles are looked up anew below, and a pack still in the list could be
    // found again.
    TexturePackList.Remove(this);
    bFreeSharedString(Name);
    bFreeSharedString(Filename);
    while (!eTextureList.IsEmpty()) {
        eTexture *handle = eTextureList.GetHead();
        // The handle goes to another pack or to the unloaded list.
        const unsigned int hash = handle->NameHash;
        // SetNameHash returns at once for an unchanged hash, so going through 0 is what forces the
        // new lookup and the move to another list.
        handle->SetNameHash(0);
        handle->SetNameHash(hash);
        if (eTextureList.GetHead() == handle)
            eTextureList.Remove(handle);
    }
}

// An entry is found whether or not its texture has arrived; its pTextureInfo is null until a
// record is attached. Without a header the result is null.
TextureIndexEntry *TexturePack::GetTextureIndexEntry(unsigned int hash) {
    if (!pPackHeader)
        return nullptr;
    TextureIndexEntry *index = pPackHeader->TextureIndexEntryTable.get();
    return static_cast<TextureIndexEntry *>(
        ScanHashTableKey32(hash, index, NumTextures, 0, static_cast<int>(sizeof(TextureIndexEntry))));
}

TextureInfo *TexturePack::GetTexture(unsigned int hash) {
    TextureIndexEntry *entry = GetTextureIndexEntry(hash);
    return entry ? entry->pTextureInfo.get() : nullptr;
}

// Loaded means more than attached: the image must have its pointer, and so must the palette when
// PaletteSize is not 0. A texture whose palette is still missing is therefore treated as absent.
TextureInfo *TexturePack::GetLoadedTexture(unsigned int hash) {
    if (!TextureLoadedTable.MayBeLoaded(hash))
        return nullptr;
    TextureInfo *info = GetTexture(hash);
    if (!info)
        return nullptr;
    if (info->ImageData && (info->PaletteSize == 0 || info->PaletteData))
        return info;
    return nullptr;
}

// The caller has checked that count records lie one after another and match the index. Passing
// entry i directly, rather than searching by hash, gives duplicates of a hash an entry of their
// own.
void TexturePack::AttachTextureTable(TextureInfo *infos, TextureInfoPlatInfo *plat_infos, int count) {
    TextureIndexEntry *index = pPackHeader ? pPackHeader->TextureIndexEntryTable.get() : nullptr;
    TextureInfo *info = infos;
    for (int i = 0; i < count; ++i) {
        AttachTextureInfo(info, plat_infos + i, index ? index + i : nullptr);
        info = NextStoredTextureInfo(info);
    }
}

// Steps through the stored name sizes again, so the records must still be in memory and unchanged
// since they were attached.
void TexturePack::UnattachTextureTable(TextureInfo *infos) {
    TextureInfo *info = infos;
    for (int i = 0; i < NumTextures; ++i) {
        UnattachTextureInfo(info);
        info = NextStoredTextureInfo(info);
    }
}

// Ties a record to its pack but leaves it without pixels until AssignTextureData. With no entry
// given it searches by hash; if that fails too, the record still learns its pack but cannot be
// found by name and is not counted in TextureLoadedTable.
void TexturePack::AttachTextureInfo(TextureInfo *info, TextureInfoPlatInfo *plat_info,
                                    TextureIndexEntry *index_entry) {
    if (!index_entry)
        index_entry = GetTextureIndexEntry(info->NameHash);
    if (index_entry) {
        index_entry->pTextureInfo.set(info);
        TextureLoadedTable.Add(info->NameHash);
    }
    info->pTexturePack.set(this);
    // Offset 0 is the null pointer here. What the file stored would otherwise make
    // GetLoadedTexture take the texture for loaded.
    info->ImageData.Offset = 0;
    info->PaletteData.Offset = 0;
    info->SetPlatInfo(plat_info);
    if (info->NameHash == kDefaultTextureNameHash)
        DefaultTextureInfo = info;
    eDirtyTextures = 1;
}

void TexturePack::UnattachTextureInfo(TextureInfo *info) {
    // Among the entries of the hash, the one that holds this record.
    TextureIndexEntry *entry = GetTextureIndexEntry(info->NameHash);
    TextureIndexEntry *end = entry ? pPackHeader->TextureIndexEntryTable.get() + NumTextures : nullptr;
    while (entry && entry < end && entry->NameHash == info->NameHash && entry->pTextureInfo.get() != info)
        ++entry;
    if (entry && entry < end && entry->pTextureInfo.get() == info) {
        // The table is told of a removal just when this record really held the entry, so one Add
        // is matched by one Remove.
        entry->pTextureInfo.Offset = 0;
        TextureLoadedTable.Remove(info->NameHash);
    }
    // Left set, this would point into a chunk that is about to be released.
    if (DefaultTextureInfo == info)
        DefaultTextureInfo = nullptr;
}

// texture_data is the byte that stands at position begin_pos of the pack's pixels, so a placement
// is found at texture_data + (placement - begin_pos): with begin_pos 4096, placement 4608 lies 512
// bytes in. A num_bytes of -1 leaves the pointers alone and runs Init again on each attached
// texture that has an image or palette size.
void TexturePack::AssignTextureData(char *texture_data, int begin_pos, int num_bytes) {
    if (NumTextures < 1) {
        eNotifyTextureLoading(this, nullptr, true);
        eDirtyTextures = 1;
        return;
    }
    TextureIndexEntry *index = pPackHeader->TextureIndexEntryTable.get();
    int count = 0;
    TextureInfo *last = nullptr;
    for (int i = 0; index && i < NumTextures; ++i) {
        TextureInfo *info = index[i].pTextureInfo.get();
        if (!info)
            continue;
        bool touched = false;
        if (info->ImageSize != 0) {
            if (num_bytes == -1) {
                touched = true;
            } else if (InRange(info->ImagePlacement, begin_pos, num_bytes)) {
                info->ImageData.set(
                    reinterpret_cast<uint8_t *>(texture_data + (info->ImagePlacement - begin_pos)));
                touched = true;
            }
        }
        if (info->PaletteSize != 0) {
            if (num_bytes == -1) {
                touched = true;
            } else if (InRange(info->PalettePlacement, begin_pos, num_bytes)) {
                info->PaletteData.set(
                    reinterpret_cast<uint8_t *>(texture_data + (info->PalettePlacement - begin_pos)));
                touched = true;
            }
        }
        // Init waits for the image: a palette that arrives alone gets its pointer but does not
        // start the texture.
        if (touched && (info->ImageData || num_bytes == -1)) {
            info->Init();
            ++count;
            last = info;
        }
    }
    // When exactly one texture changed, it is named and handles are matched against its hash
    // alone. For none or several, null makes the handles search the pack. This must follow the
    // loop, as that search needs the new pointers.
    eNotifyTextureLoading(this, count == 1 ? last : nullptr, true);
    eDirtyTextures = 1;
}

// The counterpart of AssignTextureData, for pixels in the same numbering. Pointers that are null
// already are skipped, so a repeated call does not close a texture twice.
void TexturePack::UnAssignTextureData(int begin_pos, int num_bytes) {
    TextureIndexEntry *index = pPackHeader ? pPackHeader->TextureIndexEntryTable.get() : nullptr;
    int count = 0;
    TextureInfo *last = nullptr;
    for (int i = 0; index && i < NumTextures; ++i) {
        TextureInfo *info = index[i].pTextureInfo.get();
        if (!info)
            continue;
        bool nulled = false;
        if (info->ImageSize != 0 && InRange(info->ImagePlacement, begin_pos, num_bytes) && info->ImageData) {
            info->ImageData.Offset = 0;
            nulled = true;
        }
        if (info->PaletteSize != 0 && InRange(info->PalettePlacement, begin_pos, num_bytes) &&
            info->PaletteData) {
            info->PaletteData.Offset = 0;
            nulled = true;
        }
        // Close depends on the image: losing just the palette clears its pointer and leaves the
        // texture open.
        if (nulled && !info->ImageData) {
            info->Close();
            ++count;
            last = info;
        }
    }
    // Sent after the pointers are cleared, so that handles looking up their hash again find
    // another pack's texture or go to the unloaded list.
    eNotifyTextureLoading(this, count == 1 ? last : nullptr, false);
    eDirtyTextures = 1;
}

// ---- Pack chunks

TexturePackHeader *InternalLoadTexturePackHeaderChunks(bChunk *chunk) {
    // Works in stages so that a refusal leaves nothing behind: scan, clear run-time fields, check,
    // create the pack, then attach. Null means refused and already reported.
    PackHeaderChunks c;
    FindPackHeaderChunks(chunk, c);
    // The run-time fields first: an unload after a refusal must find no
    // pack of the file's making to delete.
    if (c.Header) {
        c.Header->pTexturePack.Offset = 0;
        c.Header->TextureIndexEntryTable.Offset = 0;
        c.Header->TextureStreamEntryTable.Offset = 0;
    }
    char problem[160];
    char name[29];
    if (const char *fault = CheckPackHeaderChunks(c, problem, sizeof(problem))) {
        eReportBadData("texture pack", HeaderName(c.Header, name), "%s; the pack is not loaded", fault);
        return nullptr;
    }
    TexturePackHeader *header = c.Header;
    // Index entries are run-time: a streamed pack fills them as its
    // textures arrive, so what the file holds there is never used.
    for (int i = 0; i < c.NumIndex; ++i)
        c.Index[i].pTextureInfo.Offset = 0;
    header->TextureIndexEntryTable.set(c.Index);
    header->TextureStreamEntryTable.set(c.StreamEntries);
    header->EndianSwapped = 1;
    TexturePack *pack = new TexturePack(header, c.NumIndex, nullptr, nullptr);
    if (!pack) {
        // No pack slot left (or the renderer is not started): nothing of the
        // file's is attached, so its unload finds nothing to delete.
        header->TextureIndexEntryTable.Offset = 0;
        header->TextureStreamEntryTable.Offset = 0;
        eReportBadData("texture pack", HeaderName(header, name),
                       "no texture pack slot is free; the pack is not loaded");
        return nullptr;
    }
    // This link is how the unload gets from the chunk back to the pack, and how streamed entries
    // find the pack they belong to.
    header->pTexturePack.set(pack);
    if (c.Infos && c.NumIndex > 0)
        pack->AttachTextureTable(c.Infos, c.PlatInfos, c.NumIndex);
    // The animations are just listed here. Their frames are tied to textures by
    // InitTextureAnimations, once there are pixels.
    if (c.Animations)
        LoadTextureAnimationChunks(c.Animations, pack);
    return header;
}

void InternalUnloadTexturePackHeaderChunks(bChunk *chunk) {
    PackHeaderChunks c;
    FindPackHeaderChunks(chunk, c);
    // Animations go first, because releasing their frame data calls into textures that are still
    // attached at this point.
    if (c.Animations)
        UnloadTextureAnimationChunks(c.Animations);
    TexturePack *pack = c.Header ? c.Header->pTexturePack.get() : nullptr;
    if (!pack)
        return;
    if (PrintChunkLoading)
        bPrintf("Lumivex: unloaded texture pack \"%s\"\n", pack->GetName());
    // The size is the one stored when the pack's pixels were assigned as a whole. If that did not
    // happen it is 0, the range is empty and no texture is touched.
    pack->UnAssignTextureData(0, pack->GetTextureDataSize());
    if (c.Infos)
        pack->UnattachTextureTable(c.Infos);
    // Deleting the pack moves its remaining handles elsewhere. The records have to be detached by
    // then, since that step uses the pack's index.
    delete pack;
    // The header outlives the pack, and a second unload of the same chunk then finds nothing to
    // delete.
    c.Header->pTexturePack.Offset = 0;
}

// Returns 0 for a chunk of another kind and 1 for one it dealt with, even when the contents were
// refused. Pixels are matched while the pack chunk loads, so a separate pixel chunk has to be
// loaded before its pack.
int LoaderTexturePack(bChunk *chunk) {
    const unsigned int id = chunk->GetID();
    if (id == BCHUNK_TEXTURE_PACK_DATA) {
        if (!eChunksOnBoundaries(chunk))
            eReportBadData("texture pixels", "",
                           "a chunk inside them is not on a 4-byte boundary; not loaded");
        else
            InternalLoadVRAMDataChunks(chunk);
        return 1;
    }
    if (id != BCHUNK_TEXTURE_PACK)
        return 0;
    if (!eChunksOnBoundaries(chunk)) {
        eReportBadData("texture pack", "", "a chunk inside it is not on a 4-byte boundary; it is not loaded");
        return 1;
    }
    TexturePackHeader *header = nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        if (child->GetID() == BCHUNK_TEXTURE_PACK_INFO)
            header = InternalLoadTexturePackHeaderChunks(child);
        else if (child->GetID() == BCHUNK_TEXTURE_PACK_DATA)
            InternalLoadVRAMDataChunks(child);
    }
    TexturePack *pack = header ? header->pTexturePack.get() : nullptr;
    if (!pack)
        return 1;
    TextureVRAMDataHeader *vram = FindVRAMData(header->FilenameHash);
    if (!vram)
        return 1;
    // Taken out before the checks, so pixels that turn out to be unusable are not offered to a
    // later pack.
    TextureVRAMDataHeaderList.Remove(vram);
    char *data = nullptr;
    int size = 0;
    char problem[200];
    // Both failures leave the pack loaded: its records can be found with
    // include_unloaded_textures, but none of them has pixels.
    const char *fault = PixelDataOf(vram, &data, &size)
                            ? CheckPlacements(pack, size, problem, sizeof(problem))
                            : "its pixel chunk is too short for the 128-byte boundary";
    if (fault) {
        eReportBadData("texture pack", pack->GetName(), "%s; its textures have no pixels", fault);
        return 1;
    }
    // The order matters: the animations look for loaded textures, which exist once the pixels are
    // assigned. The stored size lets the unload cover the same range again.
    pack->AssignTextureData(data, 0, size);
    pack->SetTextureDataSize(size);
    InitTextureAnimations(pack);
    if (PrintChunkLoading)
        bPrintf("Lumivex: loaded texture pack \"%s\" (%d textures, %d bytes of pixels)\n", pack->GetName(),
                pack->GetNumTextures(), size);
    return 1;
}

int UnloaderTexturePack(bChunk *chunk) {
    const unsigned int id = chunk->GetID();
    if (id == BCHUNK_TEXTURE_ANIM_PACK_LIST)
        return 1;
    if (id == BCHUNK_TEXTURE_PACK_DATA) {
        // A container that fails this test was refused whole on loading, so none of its headers
        // was registered.
        if (eChunksOnBoundaries(chunk))
            InternalUnloadVRAMDataChunks(chunk);
        return 1;
    }
    if (id != BCHUNK_TEXTURE_PACK)
        return 0;
    if (!eChunksOnBoundaries(chunk))
        return 1; // refused whole when loaded
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        if (child->GetID() == BCHUNK_TEXTURE_PACK_INFO)
            InternalUnloadTexturePackHeaderChunks(child);
        else if (child->GetID() == BCHUNK_TEXTURE_PACK_DATA)
            InternalUnloadVRAMDataChunks(child);
    }
    return 1;
}

// ---- Lookups

TextureInfo *GetTextureInfo(unsigned int hash, int return_default_texture_if_not_found,
                            int include_unloaded_textures) {
    // Hash 0 stands for no texture and is answered without a search.
    if (hash == 0)
        return return_default_texture_if_not_found ? DefaultTextureInfo : nullptr;
    if (TextureLoadedTable.MayBeLoaded(hash)) {
        for (TexturePack *pack = TexturePackList.GetHead(); pack != TexturePackList.EndOfList();
             pack = pack->GetNext()) {
            TextureInfo *info =
                include_unloaded_textures ? pack->GetTexture(hash) : pack->GetLoadedTexture(hash);
            if (!info)
                continue;
            // The pack goes to the head so that the next lookups try it first. When several packs
            // hold the same hash, the recently used one therefore wins. Code that walks the list
            // must not call this function in mid-walk and rely on the order.
            if (pack != TexturePackList.GetHead()) {
                TexturePackList.Remove(pack);
                TexturePackList.AddHead(pack);
            }
            info->UsedFlag = 1;
            return info;
        }
    }
    // Reached when no pack has a suitable texture, so a pack's texture takes precedence over a
    // render target or a registered texture of the same hash.
    if (TextureInfo *info = eGetRenderTargetTextureInfo(static_cast<int>(hash)))
        return info;
    if (TextureInfo *info = eGetOtherLumivexTexture(hash))
        return info;
    return return_default_texture_if_not_found ? DefaultTextureInfo : nullptr;
}

// The text lies in the texture's record, so it must not be kept beyond the unloading of that
// record. Textures without pixels give null.
const char *eGetTextureName(unsigned int hash) {
    TextureInfo *info = GetTextureInfo(hash, 0, 0);
    return info ? info->DebugName : nullptr;
}

// Returns what a stored texture pointer should become when a pack changes. On loading, just a
// pointer equal to DefaultTextureInfo is replaced, by the real texture if the pack now has it. On
// unloading, a pointer into this pack changes when the pack no longer gives the same loaded
// texture, to another one of that hash or to the default. The pixels must therefore be unassigned
// first.
TextureInfo *FixupTextureInfo(TextureInfo *info, unsigned int hash, TexturePack *pack, bool loading) {
    if (loading) {
        if (info == DefaultTextureInfo) {
            if (TextureInfo *found = pack->GetLoadedTexture(hash)) {
                found->UsedFlag = 1;
                return found;
            }
        }
        return info;
    }
    if (info && info->GetTexturePack() == pack && pack->GetLoadedTexture(hash) != info) {
        TextureInfo *other = GetTextureInfo(hash, 0, 0);
        return other ? other : DefaultTextureInfo;
    }
    return info;
}

void SetDuplicateTextureWarning(int enabled) {
    DuplicateTextureWarningEnabled = enabled;
}

void MaybePrintUnusedTextures() {}

// ---- Handles

eTexture::eTexture(TextureInfo *info) : NameHash(0), pTextureInfo(nullptr) {
    Next = Prev = nullptr;
    SetNameHash(info ? info->NameHash : 0, info);
}

eTexture::~eTexture() {
    SetNameHash(0);
}

eTexture &eTexture::operator=(TextureInfo *info) {
    SetNameHash(info ? info->NameHash : 0, info);
    return *this;
}

// Keeps the rule that a nonzero NameHash means the handle is in a list and zero means it is in
// none. An unchanged hash returns at once even if info differs, so callers that want a new lookup
// set 0 first. A given info is used as it is, without a search.
void eTexture::SetNameHash(unsigned int hash, TextureInfo *info) {
    if (hash == NameHash)
        return;
    if (NameHash != 0)
        Remove();
    NameHash = hash;
    if (hash == 0) {
        pTextureInfo = nullptr;
        Next = Prev = nullptr;
        return;
    }
    pTextureInfo = info ? info : ::GetTextureInfo(hash, 0, 0);
    // The list follows the texture: no texture gives the unloaded list, a texture with a pack
    // gives that pack's list, and one without a pack gives the user-created list.
    if (!pTextureInfo)
        UnloadedTextureList.AddTail(this);
    else if (TexturePack *pack = pTextureInfo->GetTexturePack())
        pack->GetTextureList()->AddTail(this);
    else
        UserCreatedTextureList.AddTail(this);
}

void eTexture::NotifyTexturePackLoading(TexturePack *pack, TextureInfo *texture) {
    eTexture *handle = UnloadedTextureList.GetHead();
    while (handle != UnloadedTextureList.EndOfList()) {
        // Fetched before the move below, which changes the handle's links to those of another
        // list.
        eTexture *next = handle->GetNext();
        TextureInfo *candidate = nullptr;
        // A named texture needs just a hash comparison; otherwise the pack is searched for each
        // waiting handle. Handles that already have a texture are not in this list and keep it.
        if (texture)
            candidate = texture->NameHash == handle->NameHash ? texture : nullptr;
        else
            candidate = pack->GetLoadedTexture(handle->NameHash);
        if (candidate) {
            handle->pTextureInfo = candidate;
            UnloadedTextureList.Remove(handle);
            pack->GetTextureList()->AddTail(handle);
        }
        handle = next;
    }
}

void eTexture::NotifyTexturePackUnloading(TexturePack *pack, TextureInfo *unloading_texture_info) {
    // Handles that stay with this pack keep their place; the others leave.
    bTList<eTexture> *list = pack->GetTextureList();
    bTList<eTexture> visiting;
    // The handles are moved to a local list so that those put back on the pack's list are not
    // visited a second time.
    visiting.AddTail(list);
    while (!visiting.IsEmpty()) {
        eTexture *handle = visiting.RemoveHead();
        handle->Next = handle->Prev = nullptr;
        // The handle goes back before anything else because SetNameHash(0) unlinks it and so needs
        // it to be in a list.
        list->AddTail(handle);
        if (unloading_texture_info && handle->pTextureInfo != unloading_texture_info)
            continue;
        const unsigned int hash = handle->NameHash;
        handle->SetNameHash(0);
        handle->SetNameHash(hash);
    }
}

// ---- Run-time records

void TextureInfo::Setup(const char *name, void *image_data, int image_width, int image_height, int comp_type,
                        void *palette_data, int num_palette_entries, int alpha_usage, int alpha_blend, int) {
    const int size = TextureImageBytes(comp_type, image_width, image_height);
    ShiftWidth = image_width < 2 ? 0 : ShiftOf(image_width);
    ShiftHeight = image_height < 2 ? 0 : ShiftOf(image_height);
    std::memset(DebugName, 0, sizeof(DebugName));
    bStrNCpy(DebugName, name, static_cast<int>(sizeof(DebugName)));
    // Ends the name even if the copy filled the whole field.
    DebugName[sizeof(DebugName) - 1] = 0;
    const int length = bStrLen(name);
    // One less than a multiple of 4, with room for the terminator: a name of 5 letters gives (10 &
    // ~3) - 1 = 7, one of 8 letters gives 12 - 1 = 11.
    DebugNameSize = static_cast<uint8_t>(((length + 5) & ~3) - 1);
    NameHash = bStringHash(name);
    Width = static_cast<int16_t>(image_width);
    Height = static_cast<int16_t>(image_height);
    ImageSize = BaseImageSize = size;
    ImageCompressionType = static_cast<uint8_t>(comp_type);
    ImageData.set(static_cast<uint8_t *>(image_data));
    PaletteData.set(static_cast<uint8_t *>(palette_data));
    NumPaletteEntries = static_cast<int16_t>(num_palette_entries);
    AlphaUsageType = static_cast<int8_t>(alpha_usage);
    AlphaBlendType = static_cast<int8_t>(alpha_blend);
    NumMipMapLevels = 1;
    OffsetS = OffsetT = 0;
    ScaleS = ScaleT = 256;
    ClassNameHash = 0;
    ImagePlacement = PalettePlacement = 0;
    // With a palette size of 0, GetLoadedTexture does not ask for palette data.
    PaletteSize = 0;
    PaletteCompressionType = 0;
    ApplyAlphaSorting = 0;
    RenderingOrder = 0;
    TilableUV = 0;
    Flags = 0;
    ScrollType = 0;
    BiasLevel = 0;
    UsedFlag = 0;
    // Without a pack, handles to this texture go to UserCreatedTextureList and pack notifications
    // pass it by.
    pTexturePack.Offset = 0;
}

// Gives the fractional part of time * speed: time 2.5 at speed 0.5 is 1.25 and gives 0.25. The
// snapping type first turns time into whole steps, so speed is then per step: time 2.5 with step 1
// and speed 0.3 gives 2 * 0.3 = 0.6. The step must not be 0 for that type. A negative speed gives
// a result between -1 and 0.
float TextureInfo::GetScroll(float time, float speed, int scroll_type, float time_step) {
    if (scroll_type == TEXSCROLL_NONE)
        return 0.0f;
    float t = time;
    if (scroll_type == TEXSCROLL_SNAP)
        t = std::trunc(time / time_step);
    const float r = t * speed;
    return r - std::trunc(r);
}

// ---- Page ranges

bool SetTexturePageRanges(int count, TexturePageRange *ranges) {
    // The ranges are kept by pointer, not copied, so they must stay in memory while the set is in
    // use. A full table changes nothing and returns false.
    if (g_numGlobTpages >= kMaxTexturePageRangeSets)
        return false;
    const int set = g_numGlobTpages++;
    g_NumTextureRanges[set] = count;
    g_TextureRanges[set] = ranges;
    g_TextureRangeNameHash[set] = 0;
    return true;
}

int TexturePageLoader(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TEXTURE_PAGE_RANGES)
        return 0;
    auto *ranges = reinterpret_cast<TexturePageRange *>(chunk->GetAlignedData(16));
    const int count = chunk->GetAlignedSize(16) / static_cast<int>(sizeof(TexturePageRange));
    if (!SetTexturePageRanges(count, ranges))
        eReportBadData("texture page ranges", "", "%d sets are in use already; these %d ranges are not used",
                       kMaxTexturePageRangeSets, count);
    return 1;
}

int TexturePageUnloader(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TEXTURE_PAGE_RANGES)
        return 0;
    for (int i = 0; i < kMaxTexturePageRangeSets; ++i) {
        g_NumTextureRanges[i] = 0;
        g_TextureRanges[i] = nullptr;
    }
    g_numGlobTpages = 0;
    return 1;
}

// ---- PCA weights

namespace {

// Returns the weights record, or null. mean and frames are written just when their chunks are
// found, so callers set them to null first. Sizes are taken after the 16-byte alignment, as the
// padding in front is not data.
ePcaWeights *FindPcaRecord(bChunk *chunk, float **mean, float **frames) {
    ePcaWeights *record = nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        char *data = child->GetAlignedData(16);
        const int size = child->GetAlignedSize(16);
        if (child->GetID() == BCHUNK_PCA_WEIGHTS_RECORD && size >= static_cast<int>(sizeof(ePcaWeights)))
            record = reinterpret_cast<ePcaWeights *>(data);
        else if (child->GetID() == BCHUNK_PCA_WEIGHTS_MEAN && size > 0)
            *mean = reinterpret_cast<float *>(data);
        else if (child->GetID() == BCHUNK_PCA_WEIGHTS_FRAMES && size > 0)
            *frames = reinterpret_cast<float *>(data);
    }
    return record;
}

} // namespace

int LoaderPcaWeights(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_PCA_WEIGHTS)
        return 0;
    float *mean = nullptr;
    float *frames = nullptr;
    ePcaWeights *record = FindPcaRecord(chunk, &mean, &frames);
    if (!record) {
        eReportBadData("PCA weights", "", "the container has no weights record; not used");
        return 1;
    }
    if (mean)
        record->Mean.set(mean);
    if (frames)
        record->Frames.set(frames);
    // The record travels in the texture's palette pointer. The texture must have its pixels by
    // now, as this lookup passes over unloaded ones.
    if (TextureInfo *texture = GetTextureInfo(record->NameHash, 0, 0))
        texture->PaletteData.set(reinterpret_cast<uint8_t *>(record));
    return 1;
}

int UnloaderPcaWeights(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_PCA_WEIGHTS)
        return 0;
    // A texture that keeps its record would point into the released chunk.
    float *mean = nullptr;
    float *frames = nullptr;
    // Here unloaded textures are included, since one may have lost its image and still hold the
    // pointer. Comparing addresses leaves a palette or record from elsewhere alone.
    if (ePcaWeights *record = FindPcaRecord(chunk, &mean, &frames))
        if (TextureInfo *texture = GetTextureInfo(record->NameHash, 0, 1))
            if (texture->PaletteData.get() == reinterpret_cast<uint8_t *>(record))
                texture->PaletteData.Offset = 0;
    return 1;
}

// ---- Texture animations

bTList32<TextureAnim> TextureAnimList;

namespace {

// The record and frame table of one 0xB3312004 chunk, or null with the
// fault when they do not lie inside it.
TextureAnim *AnimRecordOf(bChunk *chunk, const char **fault) {
    // Two pieces follow each other, each behind 8 bytes whose second word is its size: the record
    // at 8, the frame table at 16 + first. In a chunk of 200 bytes with first = 64, the second
    // size is read at 76, the frames start at 80 and may take up to 120 bytes. Sizes are copied
    // out with memcpy because they are read before alignment is known.
    const int size = chunk->GetSize();
    char *data = chunk->GetData();
    int first = 0;
    if (size >= 8)
        std::memcpy(&first, data + 4, sizeof(first));
    // The limit of size - 16 keeps the second piece's 8 bytes inside the chunk before its size is
    // read.
    if (size < 8 || first < static_cast<int>(sizeof(TextureAnim)) || first > size - 16 ||
        !IsAligned4(data + 8)) {
        *fault = "its record does not fit in its chunk";
        return nullptr;
    }
    auto *anim = reinterpret_cast<TextureAnim *>(data + 8);
    int second = 0;
    std::memcpy(&second, data + 8 + first + 4, sizeof(second));
    // A negative count is treated as no frames; such a record is accepted but does not become
    // valid later.
    const int frames = anim->NumFrames > 0 ? anim->NumFrames : 0;
    if (second < 0 || second > size - 16 - first ||
        frames * static_cast<int>(sizeof(TextureAnimEntry)) > second || !IsAligned4(data + 16 + first)) {
        *fault = "its frame table does not fit in its chunk";
        return nullptr;
    }
    return anim;
}

// How a refused animation is named: its record's name where the record
// holds one, else its place among the pack's animations.
const char *AnimNameOf(bChunk *chunk, int number, char (&out)[24]) {
    constexpr int kNameAt = 8 + static_cast<int>(sizeof(bTNode32<TextureAnim>));
    constexpr int kNameBytes = static_cast<int>(sizeof(TextureAnim::Name));
    int first = 0;
    if (chunk->GetSize() >= 8)
        std::memcpy(&first, chunk->GetData() + 4, sizeof(first));
    // The record was refused, so this checks for itself that the name lies inside both the chunk
    // and the record. The extra byte in the zeroed copy ends a name that fills its field.
    if (chunk->GetSize() >= kNameAt + kNameBytes && first >= kNameAt - 8 + kNameBytes &&
        first <= chunk->GetSize() - 8) {
        char name[kNameBytes + 1] = {};
        std::memcpy(name, chunk->GetData() + kNameAt, kNameBytes);
        if (name[0]) {
            bSNPrintf(out, sizeof(out), "%s", name);
            return out;
        }
    }
    bSNPrintf(out, sizeof(out), "number %d", number);
    return out;
}

// Does no checks of its own: it is for chunks that AnimRecordOf has accepted.
TextureAnimEntry *AnimFramesOf(bChunk *chunk) {
    int first = 0;
    std::memcpy(&first, chunk->GetData() + 4, sizeof(first));
    return reinterpret_cast<TextureAnimEntry *>(chunk->GetData() + 16 + first);
}

} // namespace

void LoadTextureAnimationChunks(bChunk *anim_chunks, TexturePack *parent_texture_pack) {
    bChunkWalker walker(anim_chunks->GetData(), anim_chunks->GetSize());
    int number = 0;
    while (bChunk *child = walker.Next()) {
        if (child->GetID() != BCHUNK_TEXTURE_ANIM)
            continue;
        // Counts refused animations too, so the number in a message is the place among the pack's
        // animation chunks.
        number += 1;
        const char *fault = nullptr;
        TextureAnim *anim = AnimRecordOf(child, &fault);
        if (!anim) {
            char name[24];
            eReportBadData("texture animation", AnimNameOf(child, number, name),
                           "of texture pack \"%s\": %s; it is not used", parent_texture_pack->GetName(),
                           fault);
            continue;
        }
        anim->Name[sizeof(anim->Name) - 1] = 0;
        // Stays 0 until InitTextureAnimations has tied the frames to textures, and
        // UpdateTextureAnimations skips the record until then.
        anim->Valid = 0;
        anim->CurrentFrame = 0;
        anim->TextureAnimTable.set(AnimFramesOf(child));
        anim->ParentTexturePack.set(parent_texture_pack);
        anim->EndianSwapped = 1;
        TextureAnimEntry *frames = anim->TextureAnimTable.get();
        for (int i = 0; i < anim->NumFrames; ++i) {
            // InitTextureAnimations creates frame data where the pointer is null, so a value left
            // over from the file would be taken for finished data.
            frames[i].pTextureInfo.Offset = 0;
            frames[i].pPlatAnimData.Offset = 0;
        }
        anim->Next.Offset = anim->Prev.Offset = 0;
        // The list node is the record inside the chunk, so it has to be unlinked before the chunk
        // is released.
        TextureAnimList.AddTail(anim);
    }
}

void UnloadTextureAnimationChunks(bChunk *anim_chunks) {
    bChunkWalker walker(anim_chunks->GetData(), anim_chunks->GetSize());
    while (bChunk *child = walker.Next()) {
        if (child->GetID() != BCHUNK_TEXTURE_ANIM)
            continue;
        const char *fault = nullptr;
        TextureAnim *anim = AnimRecordOf(child, &fault);
        // A record refused on loading, or taken out already, is not in the list and has nothing to
        // release.
        if (!anim || !TextureAnimList.IsInList(anim))
            continue;
        TextureAnimEntry *frames = anim->TextureAnimTable.get();
        for (int i = 0; i < anim->NumFrames; ++i) {
            // The data is given back through the texture that created it, which is why animations
            // are unloaded while the textures are still attached.
            if (frames[i].pPlatAnimData && frames[i].pTextureInfo)
                frames[i].pTextureInfo.get()->ReleaseAnimData(frames[i].pPlatAnimData.get());
            frames[i].pPlatAnimData.Offset = 0;
        }
        TextureAnimList.Remove(anim);
    }
}

// Run after the pack's pixels are assigned, as frames are sought among its loaded textures alone.
// An animation that stays invalid is tried again by a later call, which keeps the frame data made
// so far.
void InitTextureAnimations(TexturePack *pack) {
    for (TextureAnim *anim : TextureAnimList) {
        if (anim->ParentTexturePack.get() != pack || anim->Valid)
            continue;
        // Without frames the frame number has no modulus: such an
        // animation never runs.
        anim->Valid = anim->NumFrames > 0 ? 1 : 0;
        TextureAnimEntry *frames = anim->TextureAnimTable.get();
        for (int i = 0; i < anim->NumFrames; ++i) {
            TextureInfo *info = pack->GetLoadedTexture(frames[i].NameHash);
            frames[i].pTextureInfo.set(info);
            if (!frames[i].pPlatAnimData && info)
                frames[i].pPlatAnimData.set(static_cast<TextureAnimFrameData *>(info->CreateAnimData()));
            // One frame without data makes the whole animation invalid, because the update hands
            // the data of every frame on to some texture.
            if (!frames[i].pPlatAnimData)
                anim->Valid = 0;
        }
    }
}

// With 8 frames at 15 per second, t = 2 gives 30 % 8 = 6. Without frames it gives -1, which avoids
// a division by zero and is skipped by the update.
int GetTextureAnimFrame(const TextureAnim *anim, float t) {
    if (anim->NumFrames <= 0)
        return -1;
    return bFloatToInt(static_cast<float>(anim->FramesPerSecond) * t) % anim->NumFrames;
}

void UpdateTextureAnimations() {
    // Both counters are turned into seconds at 60 frames per second.
    const float world = static_cast<float>(WorldTimeFrames) * (1.0f / 60.0f);
    const float wall = static_cast<float>(RealTimeFrames) * (1.0f / 60.0f);
    const bool frontEnd = TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND;
    for (TextureAnim *anim : TextureAnimList) {
        if (!anim->Valid)
            continue;
        // Wall time is used when the animation asks for it with TimeBase, and for all animations
        // in the front end; otherwise it is world time.
        const float t = anim->TimeBase || frontEnd ? wall : world;
        const int frame = GetTextureAnimFrame(anim, t);
        if (frame < 0 || frame == anim->CurrentFrame)
            continue;
        anim->CurrentFrame = static_cast<int8_t>(frame);
        TextureAnimEntry *frames = anim->TextureAnimTable.get();
        for (int k = 0; k < anim->NumFrames; ++k) {
            TextureInfo *info = frames[k].pTextureInfo.get();
            // Every texture of the animation is moved on, each staying k frames ahead: with 4
            // frames and frame 3, texture 0 shows frame 3, texture 1 frame 0 and texture 2 frame
            // 1. A surface that uses any of these textures therefore animates.
            const int from = (frame + k) % anim->NumFrames;
            if (info)
                info->SetAnimData(frames[from].pPlatAnimData.get());
        }
    }
}

// ---- Streamed textures

namespace {

// The parts of one arrived entry, as pointers into its bytes. Start is the position of its pixels
// in the pack's numbering, not an offset in the entry, and Bytes is their length.
struct StreamedTexture {
    TexturePack *Pack = nullptr;
    TextureInfo *Info = nullptr;
    TextureInfoPlatInfo *Plat = nullptr;
    int Start = 0;
    int Bytes = 0;
};

// Where the records and pixels of an arrived entry lie; the fault, or null.
const char *FindStreamedTexture(bChunk *data, eStreamingEntry *entry, eStreamingPack *spack,
                                StreamedTexture &t, char *buffer, int size) {
    TexturePackHeader *header = spack ? spack->pTexturePackHeader : nullptr;
    t.Pack = header ? header->pTexturePack.get() : nullptr;
    if (!t.Pack)
        return "its pack has no texture pack header";
    // The pixels come first and the records last, so both records are found by counting back from
    // the end. A size in whole words keeps them aligned when the entry itself is.
    const int n = entry->UncompressedSize;
    if (n < kStreamedTextureRecordBytes || (n & 3) != 0) {
        bSNPrintf(buffer, size, "%d bytes, too short for its records or not whole words", n);
        return buffer;
    }
    uint8_t *bytes = reinterpret_cast<uint8_t *>(data);
    t.Info = reinterpret_cast<TextureInfo *>(bytes + n - kStreamedTextureRecordBytes);
    t.Plat =
        reinterpret_cast<TextureInfoPlatInfo *>(bytes + n - static_cast<int>(sizeof(TextureInfoPlatInfo)));
    // The name is printed in messages: it ends inside the record.
    t.Info->DebugName[sizeof(t.Info->DebugName) - 1] = 0;
    const TextureInfo *info = t.Info;
    // Load and unload both run this function, so the hash test ties the bytes to the entry each
    // time before they are used.
    if (info->NameHash != entry->NameHash) {
        bSNPrintf(buffer, size, "its record names texture 0x%08X", info->NameHash);
        return buffer;
    }
    // The pixels run from the image to the end of the palette, or of the image when
    // PalettePlacement is -1. An image of 2048 bytes at 4096 with a palette of 1024 bytes at 6144
    // gives 4096 to 7168, so 3072 bytes. The 64-bit values keep stored numbers from overflowing
    // before they are tested.
    const int64_t start = info->ImagePlacement;
    const int64_t end = info->PalettePlacement == -1
                            ? start + info->ImageSize
                            : static_cast<int64_t>(info->PalettePlacement) + info->PaletteSize;
    const bool palette = info->PalettePlacement != -1;
    if (info->ImageSize < 0 || info->PaletteSize < 0 || start < 0 || end < start + info->ImageSize ||
        (palette && info->PalettePlacement < start) || end - start > n - kStreamedTextureRecordBytes) {
        bSNPrintf(buffer, size, "its record places its pixels (%d bytes at %d) outside its %d bytes",
                  static_cast<int>(end - start), info->ImagePlacement, n - kStreamedTextureRecordBytes);
        return buffer;
    }
    if (!LevelsInsideImage(info)) {
        bSNPrintf(buffer, size,
                  "its %d mip levels (%d bytes at the base) are not inside its image of %d bytes",
                  info->NumMipMapLevels, info->BaseImageSize, info->ImageSize);
        return buffer;
    }
    t.Start = static_cast<int>(start);
    t.Bytes = static_cast<int>(end - start);
    return nullptr;
}

// How a refused entry is named: its record's name where the record is there.
const char *StreamedTextureName(const StreamedTexture &t, const eStreamingEntry *entry, char *buffer,
                                int size) {
    char hash[16];
    const char *entry_name = StreamingTexturePackLoader.EntryName(entry->NameHash, hash);
    // Info is set once the entry is long enough to hold its records, and its name is ended at the
    // same time, so it can be printed even if a later check failed.
    if (t.Info && t.Info->DebugName[0])
        bSNPrintf(buffer, size, "texture \"%s\" (entry %s)", t.Info->DebugName, entry_name);
    else
        bSNPrintf(buffer, size, "texture entry %s", entry_name);
    return buffer;
}

void TextureLoadingStreamingPackPhase1(eStreamingPackHeaderLoadingInfoPhase1 *info) {
    eLocateStreamingPackHeader(info);
}

void TextureLoadingStreamingPackPhase2(eStreamingPackHeaderLoadingInfoPhase2 *info) {
    bChunk *chunk = info->HeaderChunks;
    // On a refusal the fields of info below are not set here, and the problem has been reported.
    if (chunk->GetID() != BCHUNK_TEXTURE_PACK_INFO) {
        eReportBadData("streaming texture pack", info->Filename,
                       "its header is chunk 0x%08X, not a pack header", chunk->GetID());
        return;
    }
    TexturePackHeader *header = InternalLoadTexturePackHeaderChunks(chunk);
    if (!header)
        return;
    info->pTexturePackHeader = header;
    info->StreamingEntryTable = header->TextureStreamEntryTable.get();
    // The stream entries are counted by the pack's index size; without a stream table the count is
    // 0.
    info->StreamingEntryNumEntries =
        header->TextureStreamEntryTable ? header->pTexturePack.get()->GetNumTextures() : 0;
}

void TextureLoadedStreamingEntryCallback(bChunk *data, eStreamingEntry *entry, eStreamingPack *spack) {
    StreamedTexture t;
    char problem[160];
    char name[80];
    if (const char *fault = FindStreamedTexture(data, entry, spack, t, problem, sizeof(problem))) {
        eReportBadStreamedData(StreamedTextureName(t, entry, name, sizeof(name)),
                               spack ? spack->Filename : "", "%s; it is not loaded", fault);
        return;
    }
    // The entry is needed by lookups and by the unload callback, so a texture outside the index is
    // refused rather than attached without one.
    TextureIndexEntry *index = t.Pack->GetTextureIndexEntry(t.Info->NameHash);
    if (!index) {
        eReportBadStreamedData(StreamedTextureName(t, entry, name, sizeof(name)), spack->Filename,
                               "it is not in its pack's index; it is not loaded");
        return;
    }
    // Attach comes first, because AssignTextureData reaches the record through its index entry.
    // Passing Start as begin_pos puts the image at the first byte of data.
    t.Pack->AttachTextureInfo(t.Info, t.Plat, index);
    t.Pack->AssignTextureData(reinterpret_cast<char *>(data), t.Start, t.Bytes);
    if (PrintChunkLoading)
        bPrintf("TextureStreaming: streamed %s, 0x%08X, %d x %d, from \"%s\"\n",
                StreamedTextureName(t, entry, name, sizeof(name)), t.Info->NameHash, t.Info->Width,
                t.Info->Height, spack ? spack->Filename : "");
}

void TextureUnloadedStreamingEntryCallback(bChunk *data, eStreamingEntry *entry, eStreamingPack *spack) {
    StreamedTexture t;
    char problem[160];
    if (FindStreamedTexture(data, entry, spack, t, problem, sizeof(problem)))
        return;
    // An entry that was refused at arrival was never attached.
    TextureIndexEntry *index = t.Pack->GetTextureIndexEntry(t.Info->NameHash);
    if (!index || index->pTextureInfo.get() != t.Info)
        return;
    // Replacement tables drop their pointers first. The pixels go next, while the index still
    // leads to the record, and the record is detached last.
    eFixupReplacementTexturesAfterUnloading(t.Info);
    t.Pack->UnAssignTextureData(t.Start, t.Bytes);
    t.Pack->UnattachTextureInfo(t.Info);
}

void TextureUnloadingStreamingPack(eStreamingPack *pack) {
    // Without pTexturePackHeader the header was refused, and no pack was made from it.
    if (pack->pTexturePackHeader && pack->HeaderChunks)
        InternalUnloadTexturePackHeaderChunks(pack->HeaderChunks);
    pack->pTexturePackHeader = nullptr;
}

} // namespace

eStreamPackLoader StreamingTexturePackLoader(128, TextureLoadedStreamingEntryCallback,
                                             TextureUnloadedStreamingEntryCallback,
                                             TextureLoadingStreamingPackPhase1,
                                             TextureLoadingStreamingPackPhase2,
                                             TextureUnloadingStreamingPack);

bool eLoadStreamingTexturePack(const char *filename, void (*callback)(void *), void *param,
                               int header_memory_pool) {
    return StreamingTexturePackLoader.CreateStreamingPack(filename, callback, param, header_memory_pool) !=
           nullptr;
}

void eUnloadStreamingTexturePack(const char *filename) {
    StreamingTexturePackLoader.DeleteStreamingPack(filename);
}

void eLoadStreamingTexture(unsigned int *name_hash_table, int num_hashes, void (*callback)(void *),
                           void *param0, int memory_pool_num, int overflow_memory_pool_num) {
    StreamingTexturePackLoader.LoadStreamingEntry(name_hash_table, num_hashes, callback, param0,
                                                  memory_pool_num, overflow_memory_pool_num);
}

void eUnloadStreamingTexture(unsigned int *name_hash_table, int num_hashes) {
    StreamingTexturePackLoader.UnloadStreamingEntry(name_hash_table, num_hashes);
}

void eWaitForStreamingTexturePackLoading(const char *filename) {
    StreamingTexturePackLoader.WaitForLoadingToFinish(filename);
}

void eUnloadAllStreamingTextures(const char *filename) {
    StreamingTexturePackLoader.UnloadAllStreamingEntries(filename);
}

// ---- Replacement textures

eReplacementTextures::eReplacementTextures(Entry *table, int numEntries)
    : mpTable(table), mNumEntries(numEntries), mpAppliedTextureTable{0} {
    // The table belongs to the caller and must outlive this object. Clearing it gives each entry a
    // new hash of 0, which Apply ignores.
    for (int i = 0; i < numEntries; ++i)
        mpTable[i] = Entry{0, 0, nullptr};
    ReplacementTextureTables.AddTail(this);
}

eReplacementTextures::~eReplacementTextures() {
    ReplacementTextureTables.Remove(this);
}

// i must lie inside the table. Setting the same hash again keeps the texture already found; a new
// hash drops it, and Update looks it up.
void eReplacementTextures::SetNewNameHash(int i, unsigned int hash) {
    if (mpTable[i].hNewNameHash == hash)
        return;
    mpTable[i].hNewNameHash = hash;
    mpTable[i].pTextureInfo = nullptr;
}

// Asks just for entries without a texture, so a call in each frame costs little once all are
// resolved. A hash that is not found gives the default texture, or null when there is none.
void eReplacementTextures::Update() {
    for (int i = 0; i < mNumEntries; ++i)
        if (!mpTable[i].pTextureInfo)
            mpTable[i].pTextureInfo = GetTextureInfo(mpTable[i].hNewNameHash, 1, 0);
}

// Puts the shared table in place of the solid's own for the time of drawing, so the solid's
// entries are not written to. The first replacement whose old hash matches decides. The count is
// cut to 128, the size of the shared table.
void eReplacementTextures::Apply(bPtr32<eTextureEntry> &textureTable, int count) {
    eTextureEntry *own = textureTable.get();
    if (count > 128)
        count = 128;
    for (int i = 0; i < count; ++i) {
        TextureInfo *chosen = own[i].pTextureInfo.get();
        for (int k = 0; k < mNumEntries; ++k) {
            const Entry &e = mpTable[k];
            if (e.hNewNameHash != 0 && e.hOldNameHash == own[i].NameHash) {
                // An entry not resolved yet keeps the solid's own texture:
                // the strip renderer needs a texture in every entry.
                if (e.pTextureInfo)
                    chosen = e.pTextureInfo;
                break;
            }
        }
        msReplacementTable[i].NameHash = own[i].NameHash;
        msReplacementTable[i].pTextureInfo.set(chosen);
    }
    // The original pointer is saved before it is overwritten, as it is the sole way back for
    // Restore.
    mpAppliedTextureTable = textureTable;
    textureTable.set(msReplacementTable);
}

// Must follow an Apply on the same table; without one the saved pointer is null and would be put
// into the solid.
void eReplacementTextures::Restore(bPtr32<eTextureEntry> &textureTable) {
    textureTable = mpAppliedTextureTable;
    mpAppliedTextureTable.Offset = 0;
}

// Setting the pointer to null makes the next Update look the hash up again, and Apply keeps the
// solid's own texture until then.
void eReplacementTextures::InvalidateTexture(TextureInfo *info) {
    for (int i = 0; i < mNumEntries; ++i)
        if (mpTable[i].pTextureInfo == info)
            mpTable[i].pTextureInfo = nullptr;
}

void eFixupReplacementTexturesAfterUnloading(TextureInfo *info) {
    for (eReplacementTextures *t : ReplacementTextureTables)
        t->InvalidateTexture(info);
}

// The tables hold plain pointers to texture records, which have to be translated when the records
// are moved in memory.
void eReplacementTextures::Fix(DefragFixer *fixer) {
    for (int i = 0; i < mNumEntries; ++i)
        mpTable[i].pTextureInfo = fixer->Fix(mpTable[i].pTextureInfo);
}

void eFixupReplacementTextureTables() {
    for (eReplacementTextures *t : ReplacementTextureTables)
        t->Fix(&gDefragFixer);
}
