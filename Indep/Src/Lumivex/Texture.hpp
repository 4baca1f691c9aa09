#pragma once
// Textures: one TextureInfo record per image, found by the hash of its
// name; texture packs that tie the records of a loaded pack header to its
// pixel data; eTexture handles that follow a texture by name as packs come
// and go; page ranges and PCA weights. Loaded records are used in place.

#include "Lumivex/TextureInfoPlat.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bList32.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstddef>
#include <cstdint>

struct bChunk;
class TexturePack;
struct eStreamingEntry;

enum : uint32_t {
    BCHUNK_TEXTURE_PACK = 0xB3300000,
    BCHUNK_TEXTURE_PACK_INFO = 0xB3310000,
    BCHUNK_TEXTURE_PACK_INFO_HEADER = 0x33310001,
    BCHUNK_TEXTURE_PACK_INFO_INDEX = 0x33310002,
    BCHUNK_TEXTURE_PACK_INFO_STREAM_ENTRIES = 0x33310003,
    BCHUNK_TEXTURE_PACK_INFO_TEXTURES = 0x33310004,
    BCHUNK_TEXTURE_PACK_INFO_PLATFORM = 0x33310005,
    BCHUNK_TEXTURE_ANIM_PACK = 0xB3312000,
    BCHUNK_TEXTURE_PACK_DATA = 0xB3320000,
    BCHUNK_TEXTURE_ANIM_PACK_LIST = 0xB0300100,
    BCHUNK_TEXTURE_PAGE_RANGES = 0x3BD00,
    BCHUNK_PCA_WEIGHTS = 0xB0300300,
    BCHUNK_PCA_WEIGHTS_RECORD = 0x30300301,
    BCHUNK_PCA_WEIGHTS_MEAN = 0x30300302,
    BCHUNK_PCA_WEIGHTS_FRAMES = 0x30300303,
};

enum TextureScrollType {
    TEXSCROLL_NONE = 0,
    TEXSCROLL_SMOOTH = 1,
    TEXSCROLL_SNAP = 2,
    TEXSCROLL_OFFSETSCALE = 3,
};

enum TextureCompressionType {
    TEXCOMP_DEFAULT = 0,
    TEXCOMP_4BIT = 4,
    TEXCOMP_8BIT = 8,
    TEXCOMP_16BIT = 16,
    TEXCOMP_16BIT_1555 = 17,
    TEXCOMP_16BIT_565 = 18,
    TEXCOMP_16BIT_3555 = 19,
    TEXCOMP_24BIT = 24,
    TEXCOMP_32BIT = 32,
    TEXCOMP_DXT = 33,
    TEXCOMP_S3TC = 34,
    TEXCOMP_DXTC1 = 34,
    TEXCOMP_DXTC3 = 36,
    TEXCOMP_DXTC5 = 38,
    TEXCOMP_DXTN = 39,
    TEXCOMP_L8 = 40,
    TEXCOMP_DXTC1_AIR = 41,
    TEXCOMP_DXTC1_AIG = 42,
    TEXCOMP_DXTC1_AIB = 43,
    TEXCOMP_8BIT_16 = 128,
    TEXCOMP_8BIT_64 = 129,
    TEXCOMP_8BIT_IA8 = 130,
    TEXCOMP_4BIT_IA8 = 131,
    TEXCOMP_4BIT_RGB24_A8 = 140,
    TEXCOMP_8BIT_RGB24_A8 = 141,
    TEXCOMP_4BIT_RGB16_A8 = 142,
    TEXCOMP_8BIT_RGB16_A8 = 143,
};

enum TextureAlphaUsageType {
    TEXUSAGE_NONE = 0,
    TEXUSAGE_PUNCHTHRU = 1,
    TEXUSAGE_MODULATED = 2,
};

enum TextureAlphaBlendType {
    TEXBLEND_DEFAULT = -1,
    TEXBLEND_SRCCOPY = 0,
    TEXBLEND_BLEND = 1,
    TEXBLEND_ADDATIVE = 2,
    TEXBLEND_SUBTRACTIVE = 3,
    TEXBLEND_OVERBRIGHT = 4,
    TEXBLEND_DEST_BLEND = 5,
    TEXBLEND_DEST_ADDATIVE = 6,
    TEXBLEND_DEST_SUBTRACTIVE = 7,
    TEXBLEND_DEST_OVERBRIGHT = 8,
};

enum TextureMipmapBiasType {
    TEXBIAS_DEFAULT = 0,
    TEXBIAS_ADS = 1,
    TEXBIAS_ARC = 2,
    TEXBIAS_OBJ = 3,
    TEXBIAS_ORG = 4,
    TEXBIAS_SGN = 5,
    TEXBIAS_TRN = 6,
    TEXBIAS_PARTICLES = 7,
    TEXBIAS_NUM = 8,
};

// The texture every missing texture resolves to.
constexpr unsigned int kDefaultTextureNameHash = 0x66994F4A;

// One texture. A stored record ends after DebugNameSize bytes of name (the
// next record starts 89 + DebugNameSize bytes later); one built at run time
// has the whole 35-byte name.
struct TextureInfo : public TextureInfoPlatInterface, public bTNode32<TextureInfo> {
    static unsigned int kCubeEnvironmentMapClassName;

    uint32_t NameHash;
    uint32_t ClassNameHash;
    int32_t ImagePlacement;
    int32_t PalettePlacement;
    int32_t ImageSize;
    int32_t PaletteSize;
    int32_t BaseImageSize;
    int16_t Width;
    int16_t Height;
    int8_t ShiftWidth;
    int8_t ShiftHeight;
    uint8_t ImageCompressionType;
    uint8_t PaletteCompressionType;
    int16_t NumPaletteEntries;
    int8_t NumMipMapLevels;
    int8_t TilableUV;
    int8_t BiasLevel;
    int8_t RenderingOrder;
    int8_t ScrollType;
    int8_t UsedFlag;
    int8_t ApplyAlphaSorting;
    int8_t AlphaUsageType;
    int8_t AlphaBlendType;
    int8_t Flags;
    int8_t MipmapBiasType;
    int8_t Padding;
    int16_t ScrollTimeStep;
    int16_t ScrollSpeedS;
    int16_t ScrollSpeedT;
    int16_t OffsetS;
    int16_t OffsetT;
    int16_t ScaleS;
    int16_t ScaleT;
    bPtr32<TexturePack> pTexturePack;
    bPtr32<uint8_t> ImageData;
    bPtr32<uint8_t> PaletteData;
    uint8_t DebugNameSize;
    char DebugName[35];

    void Setup(const char *name, void *image_data, int image_width, int image_height, int comp_type,
               void *palette_data, int num_palette_entries, int alpha_usage, int alpha_blend, int alpha_sort);
    static float GetScroll(float time, float speed, int scroll_type, float time_step);
    TexturePack *GetTexturePack() const { return pTexturePack.get(); }
};
static_assert(sizeof(TextureInfo) == 124);
constexpr int kStoredTextureInfoFixedBytes = 89;

struct TextureIndexEntry {
    uint32_t NameHash;
    bPtr32<TextureInfo> pTextureInfo;
};
static_assert(sizeof(TextureIndexEntry) == 8);

struct TexturePackHeader {
    int32_t Version;
    char Name[28];
    char Filename[64];
    uint32_t FilenameHash;
    uint32_t PermChunkByteOffset;
    uint32_t PermChunkByteSize;
    int32_t EndianSwapped;
    bPtr32<TexturePack> pTexturePack;
    bPtr32<TextureIndexEntry> TextureIndexEntryTable;
    bPtr32<eStreamingEntry> TextureStreamEntryTable;
};
static_assert(sizeof(TexturePackHeader) == 124);

struct TextureVRAMDataHeader : public bTNode32<TextureVRAMDataHeader> {
    int32_t Version;
    uint32_t FilenameHash;
    int32_t EndianSwapped;
    bPtr32<bChunk> VRAMDataChunk;
};
static_assert(sizeof(TextureVRAMDataHeader) == 24);

struct TexturePageRange {
    float u0, u1, v0, v1;
    uint32_t flags;
    uint32_t texture_namehash;
    uint32_t pad1, pad2;
};
static_assert(sizeof(TexturePageRange) == 32);

struct ePcaChannelInfo {
    uint8_t Type;
    uint8_t NumWeights;
    uint16_t VectorBufferOffset;
    uint16_t WeightOffset;
    uint16_t Pad;
    uint32_t ParamHandle;
};
static_assert(sizeof(ePcaChannelInfo) == 12);

struct ePcaWeights {
    uint32_t NameHash;
    uint16_t NumFrames;
    uint16_t NumWeightsPerFrame;
    uint16_t NumSamples;
    uint16_t NumChannels;
    ePcaChannelInfo PcaChannelInfo[9];
    bPtr32<float> Mean;
    bPtr32<float> Frames;
};
static_assert(sizeof(ePcaWeights) == 128);

// An entry of a solid's texture table.
struct eTextureEntry {
    uint32_t NameHash;
    bPtr32<TextureInfo> pTextureInfo;
};
static_assert(sizeof(eTextureEntry) == 8);

// A handle that follows a texture by name. With a non-zero hash it is on
// exactly one list: its texture's pack's, UserCreatedTextureList (a texture
// in no pack), or UnloadedTextureList (not available now).
class eTexture : public bTNode<eTexture> {
public:
    static bTList<eTexture> UnloadedTextureList;

    unsigned int NameHash;
    TextureInfo *pTextureInfo;

    explicit eTexture(TextureInfo *info = nullptr);
    ~eTexture();
    eTexture(const eTexture &) = delete;
    eTexture &operator=(const eTexture &) = delete;
    eTexture &operator=(TextureInfo *info);

    void SetNameHash(unsigned int hash, TextureInfo *info = nullptr);
    TextureInfo *GetTextureInfo() const { return pTextureInfo; }

    static void NotifyTexturePackLoading(TexturePack *pack, TextureInfo *texture);
    static void NotifyTexturePackUnloading(TexturePack *pack, TextureInfo *unloading_texture_info);
};

extern bTList<eTexture> UserCreatedTextureList;

// One loaded pack header and the pixel data assigned to its textures.
class TexturePack : public bTNode<TexturePack> {
public:
    TexturePack(TexturePackHeader *pack_header, int num_textures, const char *pack_name,
                const char *filename);
    ~TexturePack();
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *p);

    TextureIndexEntry *GetTextureIndexEntry(unsigned int hash);
    TextureInfo *GetTexture(unsigned int hash);
    TextureInfo *GetLoadedTexture(unsigned int hash);
    void AttachTextureTable(TextureInfo *infos, TextureInfoPlatInfo *plat_infos, int count);
    void UnattachTextureTable(TextureInfo *infos);
    void AttachTextureInfo(TextureInfo *info, TextureInfoPlatInfo *plat_info, TextureIndexEntry *index_entry);
    void UnattachTextureInfo(TextureInfo *info);
    void AssignTextureData(char *texture_data, int begin_pos, int num_bytes);
    void UnAssignTextureData(int begin_pos, int num_bytes);

    // Shared strings; "<null>" when the string pool had no room.
    const char *GetName() const { return Name ? Name : "<null>"; }
    const char *GetFilename() const { return Filename ? Filename : "<null>"; }
    unsigned int GetNameHash() const { return NameHash; }
    int GetNumTextures() const { return NumTextures; }
    int GetTextureDataSize() const { return TextureDataSize; }
    void SetTextureDataSize(int size) { TextureDataSize = size; }
    TexturePackHeader *GetTexturePackHeader() const { return pPackHeader; }
    bTList<eTexture> *GetTextureList() { return &eTextureList; }

private:
    const char *Name;
    const char *Filename;
    unsigned int NameHash;
    TexturePackHeader *pPackHeader;
    int NumTextures;
    int TextureDataSize;
    bTList<eTexture> eTextureList;
};

extern bTList<TexturePack> TexturePackList;
extern bTList32<TextureVRAMDataHeader> TextureVRAMDataHeaderList;
extern TextureInfo *DefaultTextureInfo;
extern SlotPool *TexturePackSlotPool;
extern int DuplicateTextureWarningEnabled;

constexpr int kMaxTexturePageRangeSets = 4;
extern int g_NumTextureRanges[kMaxTexturePageRangeSets];
extern TexturePageRange *g_TextureRanges[kMaxTexturePageRangeSets];
extern unsigned int g_TextureRangeNameHash[kMaxTexturePageRangeSets];
extern int g_numGlobTpages;

void eInitTextures();
// Bytes of an image of a compression kind as TextureInfo::Setup counts them
// (0 for kinds it does not size).
int TextureImageBytes(int comp_type, int width, int height);
TextureInfo *GetTextureInfo(unsigned int hash, int return_default_texture_if_not_found,
                            int include_unloaded_textures);
const char *eGetTextureName(unsigned int hash);
TextureInfo *FixupTextureInfo(TextureInfo *info, unsigned int hash, TexturePack *pack, bool loading);
void SetDuplicateTextureWarning(int enabled);
void MaybePrintUnusedTextures();
bool SetTexturePageRanges(int count, TexturePageRange *ranges);

TexturePackHeader *InternalLoadTexturePackHeaderChunks(bChunk *chunk);
void InternalUnloadTexturePackHeaderChunks(bChunk *chunk);

int LoaderTexturePack(bChunk *chunk);
int UnloaderTexturePack(bChunk *chunk);
int TexturePageLoader(bChunk *chunk);
int TexturePageUnloader(bChunk *chunk);
int LoaderPcaWeights(bChunk *chunk);
int UnloaderPcaWeights(bChunk *chunk);

enum : uint32_t {
    BCHUNK_TEXTURE_ANIM = 0xB3312004,
};

// One frame of a texture animation: a texture of the parent pack and the
// image and palette it had when the animation became valid.
struct TextureAnimEntry {
    uint32_t NameHash;
    bPtr32<TextureInfo> pTextureInfo;
    bPtr32<TextureAnimFrameData> pPlatAnimData;
};
static_assert(sizeof(TextureAnimEntry) == 12);

// A named sequence of textures of one pack whose images rotate through
// the sequence; stored in its chunk and used in place.
struct TextureAnim : public bTNode32<TextureAnim> {
    char Name[16];
    uint32_t NameHash;
    int8_t NumFrames;
    int8_t FramesPerSecond;
    int8_t TimeBase; // 0: world time, else wall-clock time
    int8_t pad0;
    int8_t EndianSwapped;
    int8_t Valid;
    int8_t CurrentFrame;
    int8_t pad1;
    bPtr32<TexturePack> ParentTexturePack;
    bPtr32<TextureAnimEntry> TextureAnimTable;
};
static_assert(sizeof(TextureAnim) == 44);

extern bTList32<TextureAnim> TextureAnimList;

void LoadTextureAnimationChunks(bChunk *anim_chunks, TexturePack *parent_texture_pack);
void UnloadTextureAnimationChunks(bChunk *anim_chunks);
void InitTextureAnimations(TexturePack *pack);
void UpdateTextureAnimations();
// The frame an animation shows at t seconds; -1 for one that cannot run.
int GetTextureAnimFrame(const TextureAnim *anim, float t);

// Streamed textures: pack headers from streaming packs, one texture per
// entry (its pixels, then its TextureInfo and platform records).
constexpr int kStreamedTextureRecordBytes = 208;
bool eLoadStreamingTexturePack(const char *filename, void (*callback)(void *), void *param,
                               int header_memory_pool);
void eUnloadStreamingTexturePack(const char *filename);
void eLoadStreamingTexture(unsigned int *name_hash_table, int num_hashes, void (*callback)(void *),
                           void *param0, int memory_pool_num, int overflow_memory_pool_num);
void eUnloadStreamingTexture(unsigned int *name_hash_table, int num_hashes);
void eWaitForStreamingTexturePackLoading(const char *filename);
void eUnloadAllStreamingTextures(const char *filename);

// A model's table of texture replacements, applied to its solid's texture
// table for the time the model is drawn.
class DefragFixer;

class eReplacementTextures : public bTNode<eReplacementTextures> {
public:
    struct Entry {
        unsigned int hOldNameHash;
        unsigned int hNewNameHash;
        TextureInfo *pTextureInfo;
    };
    // A reference to one entry.
    class EntryHandle {
    public:
        EntryHandle(eReplacementTextures *table, int index) : mpReplaceTextures(table), mEntryIndex(index) {}
        unsigned int GetOldNameHash() const { return mpReplaceTextures->GetOldNameHash(mEntryIndex); }
        unsigned int GetNewNameHash() const { return mpReplaceTextures->GetNewNameHash(mEntryIndex); }
        void SetOldNameHash(unsigned int hash) { mpReplaceTextures->SetOldNameHash(mEntryIndex, hash); }
        void SetNewNameHash(unsigned int hash) { mpReplaceTextures->SetNewNameHash(mEntryIndex, hash); }

    private:
        eReplacementTextures *mpReplaceTextures;
        int mEntryIndex;
    };

    // 128 entries in the arena (a solid's table pointer is an arena offset).
    static eTextureEntry *msReplacementTable;

    eReplacementTextures(Entry *table, int numEntries);
    ~eReplacementTextures();
    eReplacementTextures(const eReplacementTextures &) = delete;
    eReplacementTextures &operator=(const eReplacementTextures &) = delete;

    int GetNumEntries() const { return mNumEntries; }
    unsigned int GetOldNameHash(int i) const { return mpTable[i].hOldNameHash; }
    unsigned int GetNewNameHash(int i) const { return mpTable[i].hNewNameHash; }
    void SetOldNameHash(int i, unsigned int hash) { mpTable[i].hOldNameHash = hash; }
    void SetNewNameHash(int i, unsigned int hash);
    EntryHandle operator[](int i) { return EntryHandle(this, i); }
    const Entry &GetEntry(int i) const { return mpTable[i]; }

    void Update();
    void Apply(bPtr32<eTextureEntry> &textureTable, int count);
    void Restore(bPtr32<eTextureEntry> &textureTable);
    void InvalidateTexture(TextureInfo *info);
    void Fix(DefragFixer *fixer);

private:
    Entry *mpTable;
    int mNumEntries;
    bPtr32<eTextureEntry> mpAppliedTextureTable;
};

// A table with room for N entries of its own.
template <int N> class eReplacementTextureTable : public eReplacementTextures {
public:
    eReplacementTextureTable() : eReplacementTextures(mEntries, N) {}

private:
    Entry mEntries[N];
};

extern bTList<eReplacementTextures> ReplacementTextureTables;
void eFixupReplacementTexturesAfterUnloading(TextureInfo *info);
// Every table's textures through the shared fix-up record (after a move).
void eFixupReplacementTextureTables();
