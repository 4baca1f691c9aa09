#pragma once
// The graphics shape library: a shape is one block of memory holding a
// chain of typed elements (texture, palette, clip rectangle, hot spots, a
// graphics-library block, a comment) that refer to each other and to their
// data by byte distances, so a shape stays valid when moved or written out.
// Every shape is allocated through one process-wide allocator hook, and
// fatal errors go through one reporting hook.

#include "Nokra/bAllocator.hpp"

#include <cstdint>

namespace OvurShape {

enum TexelType : int32_t {
#include "TexelTypes.inc"
};

enum ElementFlagMasks : uint32_t {
#include "ElementFlags.inc"
};

enum TextureFlagMasks : uint32_t {
#include "TextureFlags.inc"
};

// Bits per texel by the low 8 bits of a texel type; 0: not an image.
extern const uint8_t gTexelTypeToBpp[256];

// Kinds of element (bits of CreateStruct::mShapeElements).
enum ShapeElementKind : int32_t {
    SHAPE_ELEMENT_HEAD = 0x1,
    SHAPE_ELEMENT_TEXTURE = 0x2,
    SHAPE_ELEMENT_CLUT = 0x4,
    SHAPE_ELEMENT_HOT_SPOTS = 0x10,
    SHAPE_ELEMENT_COMMENT = 0x20,
    SHAPE_ELEMENT_QIVGL = 0x80,
    SHAPE_ELEMENT_CLIP = 0x100,
};

struct CreateStruct {
    enum OwnedFlag { OWNED_DISABLED = 0, OWNED_ENABLED = 1 };
    enum OwnedDataFlag { OWNED_DATA_DISABLED = 0, OWNED_DATA_ENABLED = 1 };
    enum CompressedFlag { COMPRESSED_DISABLED = 0, COMPRESSED_ENABLED = 1 };
    enum SwizzledFlag { SWIZZLED_DISABLED = 0, SWIZZLED_ENABLED = 1 };
    enum MipmontFlag { MIPMONT_DISABLED = 0, MIPMONT_ENABLED = 1 };
    enum CubeMapFlag { CUBE_MAP_DISABLED = 0, CUBE_MAP_ENABLED = 1 };
    enum Dot3Flag { DOT3_DISABLED = 0, DOT3_ENABLED = 1 };
    enum EmbmFlag { EMBM_DISABLED = 0, EMBM_ENABLED = 1 };
    enum HalfAlphaFlag { HALF_ALPHA_DISABLED = 0, HALF_ALPHA_ENABLED = 1 };
    enum TransparentFlag { TRANSPARENT_DISABLED = 0, TRANSPARENT_ENABLED = 1 };
    enum OpaqueFlag { OPAQUE_DISABLED = 0, OPAQUE_ENABLED = 1 };
    enum TransposedFlag { TRANSPOSED_DISABLED = 0, TRANSPOSED_ENABLED = 1 };
    enum SharedDataFlag { SHARED_DATA_DISABLED = 0, SHARED_DATA_ENABLED = 1 };

    CreateStruct();
    CreateStruct(int width, int height, int depth, int numMipmaps);
    void Init();

    int32_t mSignature;
    int32_t mShapeElements;
    int32_t mOwned, mOwnedData, mCompressed;
    int32_t mTextureType, mWidth, mHeight, mShapeX, mShapeY, mNumMipmaps;
    int32_t mSwizzledTexture, mMipmont, mCubeMap, mDot3, mEmbm, mHalfAlpha, mTransparent, mOpaque,
        mTransposed;
    int32_t mTextureSharedData;
    int32_t mClutType, mSwizzledClut, mNumClutColours, mClutSharedData;
    int32_t mClipX, mClipY, mClipWidth, mClipHeight;
    int32_t mCenterX, mCenterY, mDimension, mNumHotSpots;
    int32_t mQivglBinSize, mUserBinSize, mUnicode, mCommentLength;
    int32_t mReserved[11];
};
static_assert(sizeof(CreateStruct) == 48 * 4);

class ShapeElement {
public:
    static constexpr int kHeaderSize = 16;

    int GetType() const { return static_cast<int>(mElementInfo & 0xFF); }
    uint32_t GetFlags() const { return mElementInfo >> 8; }
    void SetType(int type) { mElementInfo = (mElementInfo & ~0xFFu) | (static_cast<uint32_t>(type) & 0xFF); }
    void SetFlags(uint32_t flags) { mElementInfo = (mElementInfo & 0xFF) | (flags & 0xFFFFFF) << 8; }
    int GetElementType() const;
    void *GetData() const {
        return mDataOffset ? const_cast<char *>(reinterpret_cast<const char *>(this)) + mDataOffset : nullptr;
    }
    // The next element of the chain, or null at its end; the chain is
    // followed only forwards and, for a shape this library made, only
    // inside its block.
    ShapeElement *GetNext() const;
    void CreateAt(const CreateStruct &cs);
    // Destroys the element and every element after it.
    static void Destroy(ShapeElement *element);

    uint32_t mElementInfo;
    int32_t mNextOffset;
    int32_t mDataOffset;
    int32_t mDataSize;
};
static_assert(sizeof(ShapeElement) == 16);

class TextureElement : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
    int32_t mShapeX, mShapeY, mWidth, mHeight;
};
static_assert(sizeof(TextureElement) == 32);

class ClutElement : public TextureElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
};

class ClipElement : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
    int32_t mX, mY, mWidth, mHeight;
};
static_assert(sizeof(ClipElement) == 32);

class HotSpotsElement : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
    int32_t mCenterX, mCenterY, mDimension, mNumHotSpots;
};
static_assert(sizeof(HotSpotsElement) == 32);

class QivglElement : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
};

class CommentElement : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    void CreateAt(const CreateStruct &cs);
};

// A shape is addressed by its first element.
class Shape : public ShapeElement {
public:
    static int GetCreateSize(const CreateStruct &cs);
    // Builds the shape in memory the caller gives (GetCreateSize bytes from
    // an address 32 below a multiple of 128); null when refused.
    static Shape *CreateAt(Shape *at, const CreateStruct &cs);
    // Allocates and builds; null when refused or out of memory.
    static Shape *Create(const CreateStruct &cs, int allocFlags);
    // A shape read from elsewhere (size bytes at block): its walks keep
    // inside those bytes. Null when the block cannot hold an element.
    static Shape *FromBlock(void *block, int size);
    ShapeElement *GetElement(int kind) const;
    TextureElement *GetTexture() const {
        return static_cast<TextureElement *>(GetElement(SHAPE_ELEMENT_TEXTURE));
    }
    QivglElement *GetQivgl() const { return static_cast<QivglElement *>(GetElement(SHAPE_ELEMENT_QIVGL)); }
};

namespace TexelTypeHelper {
TexelType DepthToTextureType(int depth);
int GetDepth(int type);
bool IsClutType(int type);
} // namespace TexelTypeHelper

int GetNumberOfColours(int depth);

struct GstTypeInfo {
    int mFirst, mSecond, mThird;
};

namespace GstTypeHelper {
void GetGstTypeInfo(int type, GstTypeInfo *info);
int GetGstBaseSize(int type, int a, int b);
TexelType ConvertGstType(int type);
} // namespace GstTypeHelper

typedef void (*AbortMessageFunction)(const char *format, ...);
// Prints the message and hands it to the assertion handler.
void DefaultAbortMessage(const char *format, ...);

class PrintObject {
public:
    static AbortMessageFunction sAbortMessage;
};

class MemObject {
public:
    // Null when no allocator is set or it has no memory.
    static void *sAlloc(const char *name, unsigned int size, int align, int alignOffset, int flags,
                        const char *file, int line);
    static void sFree(void *p);
};

class GraphObject : public MemObject, public PrintObject {
public:
    static void SetAllocator(Qiv::Allocator::IAllocator *allocator);
    static Qiv::Allocator::IAllocator *GetAllocator();
    [[gnu::format(printf, 1, 2)]] static void AbortMessage(const char *format, ...);
};

} // namespace OvurShape
