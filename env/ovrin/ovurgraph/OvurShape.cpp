/*
 * Builds, walks and destroys shapes: chains of element headers (texture, palette, clip, hot spots
 * and others) laid out in one memory block and linked by offsets relative to each header. A
 * CreateStruct describes the wanted elements; the GetCreateSize methods work out the bytes and the
 * CreateAt methods fill the same layout, so the two sets must agree on order, sizes and rounding.
 * Built or adopted blocks are noted in gBlocks, which GetNext, GetElement and Destroy consult to
 * keep a walk inside its block. Memory comes through the allocator hook, which must be set before
 * Shape::Create can succeed.
 */
#include "env/ovrin/ovurgraph/OvurShape.hpp"

#include "Nokra/bDebug.hpp"

#include <climits>
#include <initializer_list>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace OvurShape {

// Indexed by the low byte of a type. A zero entry means the type is no texture, which
// GetElementType relies on.
const uint8_t gTexelTypeToBpp[256] = {
#include "TexelDepths.inc"
};

AbortMessageFunction PrintObject::sAbortMessage = DefaultAbortMessage;

namespace {

// While this is null, sAlloc returns null and sFree does nothing.
Qiv::Allocator::IAllocator *gAllocator = nullptr;

// The blocks this library built shapes in, so walks stay inside them.
struct Block {
    // Null marks a free slot. The entry only describes the memory and does not own it.
    const char *Start;
    size_t Size;
    // Upper bound on the elements a walk from this block may visit.
    int Elements;
};
constexpr int kMaxBlocks = 64;
Block gBlocks[kMaxBlocks];
// Chains outside a known block are followed at most this far.
constexpr int kMaxChain = 16;

// Accepts a pointer to any byte of a block, not just its start. The result points into gBlocks, so
// it is good only until the table next changes; Destroy copies the entry for that reason.
const Block *FindBlock(const void *p) {
    const char *c = static_cast<const char *>(p);
    for (const Block &b : gBlocks)
        if (b.Start && c >= b.Start && c < b.Start + b.Size)
            return &b;
    return nullptr;
}

// Drops every entry that overlaps the range. Ends are exclusive, so a neighbour that merely
// touches it stays.
void ForgetBlocks(const char *start, size_t size) {
    for (Block &b : gBlocks)
        if (b.Start && b.Start < start + size && start < b.Start + b.Size)
            b = Block{};
}

// Overlapping entries go first: memory that was freed and reused may still be listed, and a stale
// entry would give walks the wrong bounds. It also leaves at most one match for FindBlock.
void KeepBlock(const char *start, size_t size, int elements) {
    ForgetBlocks(start, size);
    for (Block &b : gBlocks)
        if (!b.Start) {
            b = Block{start, size, elements};
            return;
        }
    // A full table: the oldest entry gives way.
    std::memmove(&gBlocks[0], &gBlocks[1], sizeof(Block) * (kMaxBlocks - 1));
    gBlocks[kMaxBlocks - 1] = Block{start, size, elements};
}

int RoundUp(long long v, int to) {
    return static_cast<int>((v + to - 1) / to * to);
}

// The outer remainder keeps an aligned pointer where it is instead of moving it a full step on.
char *RoundUp(char *p, uintptr_t to) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((to - a % to) % to);
}

// Relies on the eight GST values being consecutive; GetGstTypeInfo also indexes its table by the
// distance from the first.
bool IsGst(int type) {
    return type >= SSH_GST_121 && type <= SSH_GST_822;
}

bool IsDxt(int type) {
    return type >= SSH_DXT1 && type <= SSH_DXT5;
}

// Counts known kinds only, so a stray bit in the mask does not lengthen the walk KeepBlock allows.
int Count(int kinds) {
    int n = 0;
    for (int k : {SHAPE_ELEMENT_TEXTURE, SHAPE_ELEMENT_CLUT, SHAPE_ELEMENT_CLIP, SHAPE_ELEMENT_HOT_SPOTS,
                  SHAPE_ELEMENT_QIVGL, SHAPE_ELEMENT_COMMENT})
        n += (kinds & k) != 0;
    return n;
}

} // namespace

// ---- descriptions and types

CreateStruct::CreateStruct() {
    Init();
}

CreateStruct::CreateStruct(int width, int height, int depth, int numMipmaps) {
    Init();
    mShapeElements = SHAPE_ELEMENT_TEXTURE;
    mWidth = width;
    mHeight = height;
    mNumMipmaps = numMipmaps;
    mTextureType = TexelTypeHelper::DepthToTextureType(depth);
    if (mTextureType == SSH_P_4 || mTextureType == SSH_P_8 || IsGst(mTextureType)) {
        mShapeElements |= SHAPE_ELEMENT_CLUT;
        mClutType = SSH_CLUT_ARGB_8888;
        // A depth of 4 gives 16 colours and 8 gives 256. The range test keeps the shift within an
        // int.
        mNumClutColours = depth >= 0 && depth < 31 ? 1 << depth : 0;
    }
}

void CreateStruct::Init() {
    // Zero stands for no elements and all options off, so a field with another default must be set
    // after this line.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    mQivglBinSize = 64;
}

TexelType TexelTypeHelper::DepthToTextureType(int depth) {
    switch (depth) {
    case 4:
        return SSH_P_4;
    case 8:
        return SSH_P_8;
    case 15:
    case 16:
        return SSH_ARGB_1555;
    case 24:
        return SSH_RGB_888;
    case 32:
        return SSH_ARGB_8888;
    default:
        // The default message handler returns control here, so callers must be ready for
        // TEX_INVALID.
        GraphObject::AbortMessage(
            "TexelType::DepthToTextureType - SPECIFIED TEXTURE DEPTH 0x%x NOT SUPPORTED ON THIS PLATFORM\n",
            depth);
        return TEX_INVALID;
    }
}

int TexelTypeHelper::GetDepth(int type) {
    // The mask keeps the index inside the 256 entries whatever the type holds.
    return gTexelTypeToBpp[type & 0xFF];
}

bool TexelTypeHelper::IsClutType(int type) {
    return type == SSH_CLUT_ARGB_1555 || type == SSH_CLUT_ARGB_8888;
}

int GetNumberOfColours(int depth) {
    return depth == 4 ? 16 : depth == 8 ? 256 : 0;
}

void GstTypeHelper::GetGstTypeInfo(int type, GstTypeInfo *info) {
    static const GstTypeInfo kInfo[8] = {{1, 2, 1}, {2, 2, 1}, {4, 2, 1}, {8, 2, 1},
                                         {1, 2, 2}, {2, 2, 2}, {4, 2, 2}, {8, 2, 2}};
    *info = IsGst(type) ? kInfo[type - SSH_GST_121] : GstTypeInfo{1, 1, 0};
}

int GstTypeHelper::GetGstBaseSize(int type, int a, int b) {
    GstTypeInfo info;
    GetGstTypeInfo(type, &info);
    // For SSH_GST_121 the divisor is 1 * 2, so a 32 by 16 area takes 256 bytes. The product is
    // formed in 64 bits before dividing.
    return static_cast<int>(static_cast<long long>(a) * b / (info.mFirst * info.mSecond));
}

TexelType GstTypeHelper::ConvertGstType(int type) {
    return IsGst(type) ? static_cast<TexelType>(type) : SSH_GST_221;
}

// ---- create sizes

int TextureElement::GetCreateSize(const CreateStruct &cs) {
    // Shared texels live elsewhere, so only the 32-byte header needs room.
    if (cs.mTextureSharedData)
        return 32;
    if (cs.mWidth < 1 || cs.mHeight < 1 || static_cast<long long>(cs.mWidth) * cs.mHeight > INT_MAX)
        return 0;
    int bits = TexelTypeHelper::GetDepth(cs.mTextureType);
    // 15-bit texels occupy a full 16 bits in memory.
    if (bits == 15)
        bits = 16;
    long long total = 0;
    int w = cs.mWidth, h = cs.mHeight;
    // mNumMipmaps counts the levels below the base, so 0 still measures one. For an 8-bit 8 by 8
    // texture with two mipmaps, the levels take 64, 16 and 4 bytes, 84 in all, or 116 with the
    // header.
    for (int level = 0; level <= cs.mNumMipmaps; ++level) {
        int rw = w, rh = h;
        if (IsDxt(cs.mTextureType)) {
            // Small levels still fill whole blocks: a 2 by 2 DXT level is measured as 4 by 4.
            rw = RoundUp(rw, 4), rh = RoundUp(rh, 4);
        } else if (IsGst(cs.mTextureType)) {
            rw = RoundUp(rw, 32), rh = RoundUp(rh, 16);
        }
        if (total)
            total = (total + 15) / 16 * 16;
        // Rows are padded to 16 bits: 5 texels of 8 bits make 40 bits, stored as 48, or 6 bytes.
        total += static_cast<long long>(rh) * RoundUp(static_cast<long long>(rw) * bits, 16) / 8;
        if (IsGst(cs.mTextureType))
            total += GstTypeHelper::GetGstBaseSize(cs.mTextureType, rw, rh);
        // Past what a size can say: no texture.
        if (total > INT_MAX - 64)
            return 0;
        if (w == 1 && h == 1)
            break;
        // Each side stops at 1 on its own, so 8 by 2 goes to 4 by 1, 2 by 1 and 1 by 1.
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    return static_cast<int>(total) + 32;
}

int ClutElement::GetCreateSize(const CreateStruct &cs) {
    if (cs.mClutSharedData)
        return 32;
    // An 8-bit texture gets 256 colours whatever was asked, a 4-bit one gets 16 only if none were
    // given. Counts out of range fall to 0, leaving the header alone.
    int colours = cs.mNumClutColours;
    if (cs.mTextureType == SSH_P_4 && colours == 0)
        colours = 16;
    else if (cs.mTextureType == SSH_P_8)
        colours = 256;
    if (colours < 0 || colours > (1 << 20))
        colours = 0;
    return colours * TexelTypeHelper::GetDepth(cs.mClutType) / 8 + 32;
}

int ClipElement::GetCreateSize(const CreateStruct &) {
    return 32;
}

int HotSpotsElement::GetCreateSize(const CreateStruct &cs) {
    // Four bytes per coordinate: 3 spots of 2 dimensions need 24 bytes, 56 with the header.
    const long long n = static_cast<long long>(cs.mNumHotSpots) * cs.mDimension * 4;
    return n > 0 && n < (1 << 24) ? static_cast<int>(n) + 32 : 32;
}

int QivglElement::GetCreateSize(const CreateStruct &cs) {
    return cs.mQivglBinSize > 0 && cs.mQivglBinSize < (1 << 24) ? cs.mQivglBinSize + 16 : 16;
}

int CommentElement::GetCreateSize(const CreateStruct &cs) {
    return cs.mCommentLength > 0 && cs.mCommentLength < (1 << 24) ? cs.mCommentLength + 17 : 17;
}

int Shape::GetCreateSize(const CreateStruct &cs) {
    // Must mirror Shape::CreateAt step by step; a new element kind or a changed rounding has to go
    // into both, or the elements overrun the allocation.
    long long total = 0;
    auto add = [&](int kind, int size, bool round) {
        if (!(cs.mShapeElements & kind))
            return;
        // Padding is added before an element, not after it: a 116-byte texture followed by a clip
        // gives 128 + 32 = 160.
        if (total && round)
            total = (total + 15) / 16 * 16;
        total += size;
    };
    // An empty texture still has its header in the block.
    const int texture = TextureElement::GetCreateSize(cs);
    add(SHAPE_ELEMENT_TEXTURE, texture > 32 ? texture : 32, true);
    // A palette with shared data is placed directly at the running end, without rounding, as
    // CreateAt does.
    add(SHAPE_ELEMENT_CLUT, ClutElement::GetCreateSize(cs), !cs.mClutSharedData);
    add(SHAPE_ELEMENT_CLIP, ClipElement::GetCreateSize(cs), true);
    add(SHAPE_ELEMENT_HOT_SPOTS, HotSpotsElement::GetCreateSize(cs), true);
    add(SHAPE_ELEMENT_QIVGL, QivglElement::GetCreateSize(cs), true);
    add(SHAPE_ELEMENT_COMMENT, CommentElement::GetCreateSize(cs), true);
    return total > INT_MAX ? 0 : static_cast<int>(total);
}

// ---- filling elements

void ShapeElement::CreateAt(const CreateStruct &cs) {
    // The derived CreateAt methods call this first, since it wipes the info word and the offsets
    // they go on to fill.
    uint32_t flags = ELEMENT_FLAG_NEW_FORMAT;
    if (cs.mOwned == 1)
        flags |= ELEMENT_FLAG_OWNED;
    if (cs.mOwnedData == 1)
        flags |= ELEMENT_FLAG_OWNED_DATA;
    if (cs.mCompressed == 1)
        flags |= ELEMENT_FLAG_COMPRESSED;
    mElementInfo = 0;
    SetFlags(flags);
    // A next offset of 0 ends the chain; Shape::CreateAt overwrites it when another element
    // follows.
    mNextOffset = mDataOffset = mDataSize = 0;
}

void TextureElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(cs.mTextureType);
    // Only the low 16 bits of each side are kept, so 65535 is the largest that survives.
    mWidth = static_cast<int32_t>(static_cast<uint16_t>(cs.mWidth));
    mHeight = static_cast<int32_t>(static_cast<uint16_t>(cs.mHeight));
    mShapeX = cs.mShapeX;
    mShapeY = cs.mShapeY;
    // Starts from the flags the base call stored, so ownership and format bits are carried over.
    uint32_t flags = GetFlags();
    // The mipmap count sits in bits 20 to 23, which hold at most 15; 3 becomes 0x300000.
    flags |= (static_cast<uint32_t>(cs.mNumMipmaps) & 0xF) << 20;
    const int depth = TexelTypeHelper::GetDepth(cs.mTextureType);
    if (cs.mMipmont == 1)
        flags |= TEXTURE_FLAG_MIPMONT;
    if (cs.mSwizzledTexture == 1 && (depth == 4 || depth == 8 || depth == 15 || depth == 16 || depth == 32))
        flags |= TEXTURE_FLAG_SWIZZLED;
    if (cs.mCubeMap == 1)
        flags |= TEXTURE_FLAG_CUBE_MAP;
    if (cs.mDot3 == 1)
        flags |= TEXTURE_FLAG_DOT3;
    if (cs.mEmbm == 1)
        flags |= TEXTURE_FLAG_EMBM;
    if (cs.mHalfAlpha == 1 && cs.mTextureType == SSH_ARGB_8888)
        flags |= TEXTURE_FLAG_HALF_ALPHA;
    if (cs.mTransparent == 1)
        flags |= TEXTURE_FLAG_TRANSPARENT;
    if (cs.mOpaque == 1)
        flags |= TEXTURE_FLAG_OPAQUE;
    if (cs.mTransposed == 1)
        flags |= TEXTURE_FLAG_TRANSPOSED;
    SetFlags(flags);
    // The offset is 32 even for shared texels; their data size comes out as 0.
    mDataOffset = 32;
    const int size = GetCreateSize(cs);
    mDataSize = size > 32 ? size - 32 : 0;
}

void ClutElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(cs.mClutType);
    mWidth = static_cast<int32_t>(static_cast<uint16_t>(cs.mNumClutColours));
    // The palette is described as an image one row high, with a texel per colour.
    mHeight = 1;
    mShapeX = mShapeY = 0;
    uint32_t flags = GetFlags();
    if (cs.mSwizzledClut == 1)
        flags |= TEXTURE_FLAG_SWIZZLED;
    SetFlags(flags);
    mDataOffset = 32;
    mDataSize = GetCreateSize(cs) - 32;
}

void ClipElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(SHP_CLIP);
    // The rectangle is held in the header itself, hence the data size of 0.
    mX = cs.mClipX, mY = cs.mClipY, mWidth = cs.mClipWidth, mHeight = cs.mClipHeight;
    mDataOffset = 32;
    mDataSize = 0;
}

void HotSpotsElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(SHP_HOT_SPOTS);
    mCenterX = cs.mCenterX, mCenterY = cs.mCenterY, mDimension = cs.mDimension,
    mNumHotSpots = cs.mNumHotSpots;
    // Only the header is filled in; the coordinates after it are left for the caller to write.
    mDataOffset = 32;
    mDataSize = GetCreateSize(cs) - 32;
}

void QivglElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(SHP_QIVGL);
    mDataOffset = 16;
    mDataSize = GetCreateSize(cs) - 16;
    char text[24];
    const int n = std::snprintf(text, sizeof(text), "QIVGL%d", cs.mQivglBinSize);
    // The data starts with a text tag, cut to the space there is. A bin size of 64 writes
    // "QIVGL64" and its terminator, 8 bytes; a size of 4 keeps just the first four letters.
    std::memcpy(GetData(), text, static_cast<size_t>(n + 1 < mDataSize ? n + 1 : mDataSize));
}

void CommentElement::CreateAt(const CreateStruct &cs) {
    ShapeElement::CreateAt(cs);
    SetType(SHP_COMMENT);
    mDataOffset = 16;
    // One byte more than the comment's length. The text itself is not written here.
    mDataSize = GetCreateSize(cs) - 16;
}

// ---- shapes

Shape *Shape::CreateAt(Shape *at, const CreateStruct &cs) {
    // The block must hold GetCreateSize bytes. With an unshared texture, at + 32 should also be a
    // multiple of 128, since that size leaves no room for padding in front.
    if (!at)
        return nullptr;
    // Element data lies inside the block: it cannot be a separate allocation.
    if (cs.mOwnedData == 1) {
        GraphObject::AbortMessage("Shape::CreateAt - OWNED DATA REFUSED: THE DATA LIES INSIDE THE SHAPE\n");
        return nullptr;
    }
    char *start = reinterpret_cast<char *>(at), *cur = start;
    ShapeElement *first = nullptr, *prev = nullptr;
    // Links are distances from one header to the next, not addresses, so a whole chain stays valid
    // when its block is copied elsewhere.
    auto place = [&](ShapeElement *e, int size) {
        if (prev)
            prev->mNextOffset =
                static_cast<int32_t>(reinterpret_cast<char *>(e) - reinterpret_cast<char *>(prev));
        if (!first)
            first = e;
        prev = e;
        cur = reinterpret_cast<char *>(e) + size;
    };
    if (cs.mShapeElements & SHAPE_ELEMENT_TEXTURE) {
        // Puts the texels, not the header, on a 128-byte boundary. A start of 0x1000 gives a
        // header at 0x1060 and texels at 0x1080; a start of 0x1060 needs no padding.
        char *p = cs.mTextureSharedData ? start : RoundUp(start + 32, 128) - 32;
        auto *e = reinterpret_cast<TextureElement *>(p);
        e->CreateAt(cs);
        const int size = TextureElement::GetCreateSize(cs);
        place(e, size > 32 ? size : 32);
    }
    if (cs.mShapeElements & SHAPE_ELEMENT_CLUT) {
        auto *e = reinterpret_cast<ClutElement *>(cs.mClutSharedData ? cur : RoundUp(cur, 16));
        e->CreateAt(cs);
        place(e, ClutElement::GetCreateSize(cs));
    }
    if (cs.mShapeElements & SHAPE_ELEMENT_CLIP) {
        auto *e = reinterpret_cast<ClipElement *>(RoundUp(cur, 16));
        e->CreateAt(cs);
        place(e, ClipElement::GetCreateSize(cs));
    }
    if (cs.mShapeElements & SHAPE_ELEMENT_HOT_SPOTS) {
        auto *e = reinterpret_cast<HotSpotsElement *>(RoundUp(cur, 16));
        e->CreateAt(cs);
        place(e, HotSpotsElement::GetCreateSize(cs));
    }
    if (cs.mShapeElements & SHAPE_ELEMENT_QIVGL) {
        auto *e = reinterpret_cast<QivglElement *>(RoundUp(cur, 16));
        e->CreateAt(cs);
        place(e, QivglElement::GetCreateSize(cs));
    }
    if (cs.mShapeElements & SHAPE_ELEMENT_COMMENT) {
        auto *e = reinterpret_cast<CommentElement *>(RoundUp(cur, 16));
        e->CreateAt(cs);
        place(e, CommentElement::GetCreateSize(cs));
    }
    // No known kind was requested, so nothing was written or recorded.
    if (!first)
        return nullptr;
    KeepBlock(start, static_cast<size_t>(cur - start), Count(cs.mShapeElements));
    return static_cast<Shape *>(first);
}

Shape *Shape::Create(const CreateStruct &cs, int allocFlags) {
    const int size = GetCreateSize(cs);
    // A size of 0 means no elements or a total beyond an int.
    if (size <= 0 || cs.mOwnedData == 1) {
        if (cs.mOwnedData == 1)
            GraphObject::AbortMessage("Shape::Create - OWNED DATA REFUSED: THE DATA LIES INSIDE THE SHAPE\n");
        return nullptr;
    }
    // Alignment 128 at offset 32 matches the texture placement in CreateAt. The first element then
    // sits at the very start of the allocation, which Destroy needs in order to free it.
    void *memory = GraphObject::sAlloc("Created Shape", static_cast<unsigned int>(size), 128, 32, allocFlags,
                                       __FILE__, 722);
    if (!memory)
        return nullptr;
    Shape *shape = CreateAt(static_cast<Shape *>(memory), cs);
    if (!shape) {
        GraphObject::sFree(memory);
        return nullptr;
    }
    // Set on the first element, which stands for the whole allocation when Destroy runs.
    shape->SetFlags(shape->GetFlags() | ELEMENT_FLAG_OWNED);
    return shape;
}

Shape *Shape::FromBlock(void *block, int size) {
    if (!block || size < kHeaderSize || (reinterpret_cast<uintptr_t>(block) & 3))
        return nullptr;
    // A block cannot hold more headers than its size allows, so this bounds walks over data whose
    // element count is unknown.
    const int most = size / kHeaderSize < kMaxChain ? size / kHeaderSize : kMaxChain;
    KeepBlock(static_cast<const char *>(block), static_cast<size_t>(size), most);
    return static_cast<Shape *>(block);
}

ShapeElement *ShapeElement::GetNext() const {
    // Links may only go forward, so a chain cannot loop; zero, negative or misaligned offsets end
    // it.
    if (mNextOffset <= 0 || (mNextOffset & 3))
        return nullptr;
    const char *here = reinterpret_cast<const char *>(this);
    if (const Block *b = FindBlock(here)) {
        // The next header must fit entirely before the block's end. Outside a known block there is
        // no such limit, and only the callers' element count stops the walk.
        const long long room = static_cast<long long>(b->Start + b->Size - here) - kHeaderSize;
        if (mNextOffset > room)
            return nullptr;
    }
    return reinterpret_cast<ShapeElement *>(const_cast<char *>(here) + mNextOffset);
}

int ShapeElement::GetElementType() const {
    const int type = GetType();
    switch (type) {
    case SHP_COMMENT:
        return SHAPE_ELEMENT_COMMENT;
    case SHP_QIVGL:
        return SHAPE_ELEMENT_QIVGL;
    case SHP_HOT_SPOTS:
        return SHAPE_ELEMENT_HOT_SPOTS;
    case SHP_HEAD:
        return SHAPE_ELEMENT_HEAD;
    // Palette types are matched before the default, where a nonzero depth would class them as
    // textures.
    case SSH_CLUT_ARGB_1555:
    case SSH_CLUT_ARGB_8888:
        return SHAPE_ELEMENT_CLUT;
    default:
        return TexelTypeHelper::GetDepth(type) ? SHAPE_ELEMENT_TEXTURE : 0;
    }
}

ShapeElement *Shape::GetElement(int kind) const {
    // Returns the first match. `kind` is compared whole, so a mask combining several kinds finds
    // nothing.
    const Block *b = FindBlock(this);
    const int most = b ? b->Elements : kMaxChain;
    const ShapeElement *e = this;
    for (int i = 0; e && i < most; ++i, e = e->GetNext())
        if (e->GetElementType() == kind)
            return const_cast<ShapeElement *>(e);
    return nullptr;
}

void ShapeElement::Destroy(ShapeElement *element) {
    if (!element)
        return;
    const Block *b = FindBlock(element);
    // A copy, because ForgetBlocks clears the table entry while the loop below still needs the
    // bounds.
    const Block block = b ? *b : Block{};
    const int most = b ? b->Elements : kMaxChain;
    // The chain is collected before anything is freed, since following a link afterwards would
    // read released memory.
    ShapeElement *chain[kMaxChain];
    int n = 0;
    for (ShapeElement *e = element; e && n < most && n < kMaxChain; e = e->GetNext())
        chain[n++] = e;
    // From the end of the chain back to its first element.
    for (int i = n - 1; i >= 0; --i) {
        ShapeElement *e = chain[i];
        const uint32_t flags = e->GetFlags();
        if (flags & ELEMENT_FLAG_OWNED_DATA) {
            // The data offset is counted from the element's own header; 0 means no data.
            char *data = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(e) +
                                                  static_cast<intptr_t>(e->mDataOffset));
            if (!e->mDataOffset)
                data = nullptr;
            // Data inside the shape's own block was never allocated apart.
            const bool inside = block.Start && data >= block.Start && data < block.Start + block.Size;
            if (data && !inside)
                GraphObject::sFree(data);
        }
        // Inside a known block only its first element was allocated.
        if ((flags & ELEMENT_FLAG_OWNED) && (!block.Start || reinterpret_cast<char *>(e) == block.Start)) {
            // The entry goes before the memory does, so the table never names a freed block.
            if (block.Start)
                ForgetBlocks(block.Start, block.Size);
            GraphObject::sFree(e);
        }
    }
    // Covers a block without the owned flag: its memory stays with the caller, but the entry is
    // dropped. Destroying an element further in leaves the entry in place.
    if (block.Start && reinterpret_cast<const char *>(element) == block.Start)
        ForgetBlocks(block.Start, block.Size);
}

// ---- hooks

void GraphObject::SetAllocator(Qiv::Allocator::IAllocator *allocator) {
    // The allocator is not owned. Blocks are freed through whichever one is set at that time, so
    // change it only when no shapes from the old one remain.
    gAllocator = allocator;
}

Qiv::Allocator::IAllocator *GraphObject::GetAllocator() {
    return gAllocator;
}

void *MemObject::sAlloc(const char *name, unsigned int size, int align, int alignOffset, int flags,
                        const char *file, int line) {
    if (!gAllocator)
        return nullptr;
    using Qiv::Allocator::TagValuePair;
    // The tags live on the stack, so the allocator may read them only during the Alloc call.
    TagValuePair tags[6];
    std::memset(tags, 0, sizeof(tags));
    tags[0].mTag = Qiv::Allocator::ATT_NAME, tags[0].mValue.mPointer = name;
    tags[1].mTag = Qiv::Allocator::ATT_ALIGNMENT, tags[1].mValue.mInt = align;
    tags[2].mTag = Qiv::Allocator::ATT_ALIGNMENT_OFFSET, tags[2].mValue.mInt = alignOffset;
    tags[3].mTag = Qiv::Allocator::ATT_ALLOC_HIGH, tags[3].mValue.mInt = flags;
    tags[4].mTag = Qiv::Allocator::ATT_FILE, tags[4].mValue.mPointer = file;
    tags[5].mTag = Qiv::Allocator::ATT_LINE, tags[5].mValue.mInt = line;
    // The list runs from the line back to the name.
    for (int i = 5; i > 0; --i)
        tags[i].mNext = &tags[i - 1];
    tags[0].mNext = nullptr;
    return gAllocator->Alloc(size, &tags[5]);
}

void MemObject::sFree(void *p) {
    if (gAllocator && p)
        gAllocator->Free(p, 0);
}

void GraphObject::AbortMessage(const char *format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    if (sAbortMessage)
        sAbortMessage("%s", buffer);
}

void DefaultAbortMessage(const char *format, ...) {
    char buffer[512];
    // Leaves an empty message when the format is null.
    buffer[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    std::printf("%s", buffer);
    // Flushed so the text is out before the assertion handler runs.
    std::fflush(stdout);
    // The program goes on: the assertion handler reports the failure.
    bAssertFailed(__FILE__, __LINE__, buffer);
}

} // namespace OvurShape
