// The graphics shape library: descriptions and their sizes, shapes built,
// found and destroyed through the allocator hook (the tags it is given),
// damaged chains kept inside their block, and the abort hook.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Support/ArenaChunk.hpp"
#include "env/ovrin/ovurgraph/OvurShape.hpp"

namespace {

using namespace OvurShape;

// Honours the alignment and its offset; counts what is live.
class TestAllocator : public Qiv::Allocator::IAllocator {
public:
    // Walks the linked tag list, keeping the tags in the order given, then hands out a block
    // placed as the tags ask. The tags are recorded before mFail is looked at, so a refused
    // request still leaves its tags behind. Without alignment tags the block lies on a 16-byte
    // boundary.
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override {
        mTags.clear();
        int align = 16, offset = 0;
        for (const Qiv::Allocator::TagValuePair *t = tags; t; t = t->mNext) {
            mTags.push_back(t->mTag);
            if (t->mTag == Qiv::Allocator::ATT_ALIGNMENT)
                align = t->mValue.mInt;
            if (t->mTag == Qiv::Allocator::ATT_ALIGNMENT_OFFSET)
                offset = t->mValue.mInt;
            if (t->mTag == Qiv::Allocator::ATT_NAME)
                mName = static_cast<const char *>(t->mValue.mPointer);
            if (t->mTag == Qiv::Allocator::ATT_LINE)
                mLine = t->mValue.mInt;
        }
        if (mFail)
            return nullptr;
        // The slack of twice the alignment covers the forward search below, which moves p by at
        // most align - 1 bytes.
        char *raw = static_cast<char *>(std::malloc(size + static_cast<size_t>(align) * 2));
        char *p = raw;
        // It is p + offset that must be aligned, not p. With alignment 128 and offset 32, p ends
        // up 96 bytes past a multiple of 128.
        while ((reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(offset)) %
               static_cast<uintptr_t>(align))
            ++p;
        // The caller gets p, but std::free needs the address malloc returned, so the map leads
        // from one to the other.
        mLive[p] = raw;
        mSizes[p] = size;
        return p;
    }
    // Looks the pointer up before freeing. The fatal assertion returns from this function, so an
    // unknown pointer, or one freed twice, is reported and never reaches std::free.
    void Free(void *p, size_t) override {
        auto it = mLive.find(p);
        ASSERT_NE(it, mLive.end()) << "a free of memory this allocator did not give";
        std::free(it->second);
        mLive.erase(it);
        ++mFrees;
    }
    // The count is constant because the fixture holds the allocator as a member; its lifetime does
    // not depend on references.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    std::map<void *, char *> mLive;
    // Entries stay after a free, and a later block at the same address overwrites them.
    std::map<void *, size_t> mSizes;
    std::vector<uint32_t> mTags;
    std::string mName;
    int mLine = 0, mFrees = 0;
    bool mFail = false;
};

std::vector<std::string> gAborts;
// Stands in for the abort hook: it formats the message, cut to 511 characters, and stores it. It
// returns, so the library code carries on after reporting, and the tests can check what it then
// gives back.
void KeepAbort(const char *format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    gAborts.push_back(buffer);
}

class Shapes : public ::testing::Test {
protected:
    // The allocator and the abort hook are static, shared by the whole program, so they are set
    // for each test and the messages of the previous one are dropped.
    void SetUp() override {
        GraphObject::SetAllocator(&mAllocator);
        PrintObject::sAbortMessage = KeepAbort;
        gAborts.clear();
    }
    void TearDown() override {
        // The allocator dies with the fixture, so the static pointer to it must be cleared first.
        GraphObject::SetAllocator(nullptr);
        PrintObject::sAbortMessage = DefaultAbortMessage;
        // A test that leaves a shape undestroyed fails here; the loop below then returns the raw
        // blocks to the heap.
        EXPECT_TRUE(mAllocator.mLive.empty());
        for (auto &kv : mAllocator.mLive)
            std::free(kv.second);
    }
    TestAllocator mAllocator;
};

TEST(ShapeTables, DepthsAndKinds) {
    EXPECT_EQ(TexelTypeHelper::GetDepth(SSH_ARGB_8888), 32);
    EXPECT_EQ(TexelTypeHelper::GetDepth(SSH_YV12), 12);
    EXPECT_EQ(TexelTypeHelper::GetDepth(SHP_CLIP), 4);
    EXPECT_EQ(TexelTypeHelper::GetDepth(SHP_HEAD), 1);
    EXPECT_EQ(TexelTypeHelper::GetDepth(0x100 | SSH_P_8), 8); // the low 8 bits
    for (int t : {0, 105, 107, 111, 112, 124, 137, 255})
        EXPECT_EQ(gTexelTypeToBpp[t], 0) << t;
    EXPECT_TRUE(TexelTypeHelper::IsClutType(SSH_CLUT_ARGB_8888));
    EXPECT_FALSE(TexelTypeHelper::IsClutType(SSH_P_8));
    EXPECT_EQ(GetNumberOfColours(4), 16);
    EXPECT_EQ(GetNumberOfColours(8), 256);
    // Only 4 and 8 bit images index a colour table, 2^4 and 2^8 entries; other depths such as 16
    // give 0.
    EXPECT_EQ(GetNumberOfColours(16), 0);
    GstTypeInfo g;
    GstTypeHelper::GetGstTypeInfo(SSH_GST_422, &g);
    // Packs the three digits into one number so that one comparison covers them: 4, 2 and 2 become
    // 422.
    EXPECT_EQ(g.mFirst * 100 + g.mSecond * 10 + g.mThird, 422);
    GstTypeHelper::GetGstTypeInfo(SSH_P_4, &g);
    EXPECT_EQ(g.mFirst * 100 + g.mSecond * 10 + g.mThird, 110);
    EXPECT_EQ(GstTypeHelper::GetGstBaseSize(SSH_GST_822, 64, 32), 64 * 32 / 16);
    EXPECT_EQ(GstTypeHelper::ConvertGstType(SSH_ARGB_8888), SSH_GST_221);
    // A type that is already a GST type passes through unchanged.
    EXPECT_EQ(GstTypeHelper::ConvertGstType(SSH_GST_122), SSH_GST_122);
    EXPECT_EQ(ELEMENT_FLAG_OWNED_DATA, 0x8u);
    EXPECT_EQ(TEXTURE_FLAG_NUM_MIP_MAPS, 0xF00000u);
}

TEST_F(Shapes, DescriptionsAndSizes) {
    const CreateStruct full(320, 240, 32, 0);
    EXPECT_EQ(full.mTextureType, SSH_ARGB_8888);
    EXPECT_EQ(full.mShapeElements, SHAPE_ELEMENT_TEXTURE);
    EXPECT_EQ(full.mQivglBinSize, 64);
    EXPECT_EQ(TextureElement::GetCreateSize(full), 320 * 240 * 4 + 32);
    // A depth of 8 also asks for a colour table, which the 32-bit description above does not.
    const CreateStruct eight(64, 32, 8, 0);
    EXPECT_EQ(eight.mShapeElements, SHAPE_ELEMENT_TEXTURE | SHAPE_ELEMENT_CLUT);
    EXPECT_EQ(eight.mClutType, SSH_CLUT_ARGB_8888);
    EXPECT_EQ(eight.mNumClutColours, 256);
    EXPECT_EQ(ClutElement::GetCreateSize(eight), 256 * 4 + 32);
    const CreateStruct four(16, 16, 4, 0);
    EXPECT_EQ(four.mNumClutColours, 16);
    // 4 x 1 with five mip levels asked: 4 x 1, 2 x 1 and 1 x 1 only.
    CreateStruct mips(4, 1, 32, 5);
    // At 4 bytes a texel, the first two levels take 16 and 8 bytes. The third starts at 24 rounded
    // up to 32 and adds 4, so the pixels take 36 bytes and the header brings the total to 68.
    const int levels = 16 + 8;
    EXPECT_EQ(TextureElement::GetCreateSize(mips), (levels + 15) / 16 * 16 + 4 + 32);
    // Without an area there is nothing to create, not even a header. Shared data changes that:
    // only the 32-byte header is counted, whatever the width.
    mips.mWidth = 0;
    EXPECT_EQ(TextureElement::GetCreateSize(mips), 0);
    mips.mTextureSharedData = 1;
    EXPECT_EQ(TextureElement::GetCreateSize(mips), 32);
    // An unsupported depth is reported and gives no type.
    const CreateStruct bad(8, 8, 12, 0);
    EXPECT_EQ(bad.mTextureType, TEX_INVALID);
    ASSERT_EQ(gAborts.size(), 1u);
    EXPECT_EQ(gAborts[0],
              "TexelType::DepthToTextureType - SPECIFIED TEXTURE DEPTH 0xc NOT SUPPORTED ON THIS PLATFORM\n");
}

TEST_F(Shapes, ATextureAndItsGraphicsBlockFoundAndDestroyed) {
    CreateStruct cs(32, 16, 32, 0);
    cs.mShapeElements |= SHAPE_ELEMENT_QIVGL;
    Shape *s = Shape::Create(cs, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mAllocator.mName, "Created Shape");
    EXPECT_EQ(mAllocator.mLine, 722);
    using namespace Qiv::Allocator;
    // Comparing the whole vector fixes both the set of tags and their order in the list.
    EXPECT_EQ(mAllocator.mTags, (std::vector<uint32_t>{ATT_LINE, ATT_FILE, ATT_ALLOC_HIGH,
                                                       ATT_ALIGNMENT_OFFSET, ATT_ALIGNMENT, ATT_NAME}));
    EXPECT_EQ(mAllocator.mSizes[s], static_cast<size_t>(Shape::GetCreateSize(cs)));
    TextureElement *t = s->GetTexture();
    ASSERT_EQ(static_cast<ShapeElement *>(t), static_cast<ShapeElement *>(s));
    // The pixels start 32 bytes after the header, so the alignment offset puts the pixels, not the
    // header, on a 128-byte boundary.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(t) + 32) % 128, 0u);
    EXPECT_EQ(t->GetFlags() & (ELEMENT_FLAG_NEW_FORMAT | ELEMENT_FLAG_OWNED),
              ELEMENT_FLAG_NEW_FORMAT | ELEMENT_FLAG_OWNED);
    EXPECT_EQ(t->mWidth, 32);
    EXPECT_EQ(t->mDataOffset, 32);
    EXPECT_EQ(t->mDataSize, 32 * 16 * 4);
    QivglElement *q = s->GetQivgl();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<char *>(q) - reinterpret_cast<char *>(s), 32 + 32 * 16 * 4);
    // Links are byte distances from the element that holds them, here 32 + 2048 = 2080, and a link
    // of 0 ends the chain.
    EXPECT_EQ(s->mNextOffset, 32 + 32 * 16 * 4);
    EXPECT_EQ(q->mNextOffset, 0);
    EXPECT_EQ(q->mDataSize, 64);
    EXPECT_STREQ(static_cast<const char *>(q->GetData()), "QIVGL64");
    EXPECT_EQ(s->GetElement(SHAPE_ELEMENT_COMMENT), nullptr);
    // The elements share one allocation, so destroying the first releases the graphics block too,
    // and q must not be used afterwards.
    ShapeElement::Destroy(s);
    EXPECT_EQ(mAllocator.mFrees, 1); // one free of the whole block
}

// Every kind: placed in order on 16-byte boundaries, filling the size.
TEST_F(Shapes, EveryKindInOrderFillingTheSize) {
    CreateStruct cs(8, 8, 8, 1);
    cs.mShapeElements |=
        SHAPE_ELEMENT_CLIP | SHAPE_ELEMENT_HOT_SPOTS | SHAPE_ELEMENT_COMMENT | SHAPE_ELEMENT_QIVGL;
    cs.mClipX = 1, cs.mClipY = 2, cs.mClipWidth = 3, cs.mClipHeight = 4;
    cs.mNumHotSpots = 3, cs.mDimension = 2;
    cs.mCommentLength = 5;
    cs.mQivglBinSize = 20;
    cs.mHalfAlpha = 1;
    cs.mSwizzledTexture = 1;
    Shape *s = Shape::Create(cs, 0);
    ASSERT_NE(s, nullptr);
    // The clip reports the texture kind, so a walk that needs to tell the two apart has to look at
    // GetType, as the loop below does.
    const int kinds[] = {SHAPE_ELEMENT_TEXTURE,   SHAPE_ELEMENT_CLUT,  SHAPE_ELEMENT_TEXTURE /* the clip */,
                         SHAPE_ELEMENT_HOT_SPOTS, SHAPE_ELEMENT_QIVGL, SHAPE_ELEMENT_COMMENT};
    const ShapeElement *e = s;
    const char *end = reinterpret_cast<const char *>(s);
    for (int k : kinds) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetElementType(), k);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 16, 0u);
        // The clip counts as a fixed 32 bytes; the other elements end where their data ends.
        end = reinterpret_cast<const char *>(e) +
              (e->GetType() == SHP_CLIP ? 32 : e->mDataOffset + e->mDataSize);
        e = e->GetNext();
    }
    EXPECT_EQ(e, nullptr);
    // The size stops at the last byte of the last element, with no padding after it.
    EXPECT_EQ(end - reinterpret_cast<const char *>(s), Shape::GetCreateSize(cs));
    // The 8-bit texture: swizzled kept, half alpha only on ARGB 8888; one mip level.
    EXPECT_NE(s->GetFlags() & TEXTURE_FLAG_SWIZZLED, 0u);
    EXPECT_EQ(s->GetFlags() & TEXTURE_FLAG_HALF_ALPHA, 0u);
    // The level count sits in bits 20 to 23, the mask 0xF00000, so it can hold 0 to 15.
    EXPECT_EQ((s->GetFlags() & TEXTURE_FLAG_NUM_MIP_MAPS) >> 20, 1u);
    ShapeElement::Destroy(s);
}

TEST_F(Shapes, TwentyFourBitImagesAreNeitherSwizzledNorHalfAlpha) {
    CreateStruct cs(8, 8, 24, 0);
    cs.mHalfAlpha = 1;
    cs.mSwizzledTexture = 1;
    Shape *s = Shape::Create(cs, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFlags() & (TEXTURE_FLAG_SWIZZLED | TEXTURE_FLAG_HALF_ALPHA), 0u);
    ShapeElement::Destroy(s);
    // The same half alpha request on a 32-bit image is kept, which shows that the format decides
    // and not the option alone.
    CreateStruct argb(8, 8, 32, 0);
    argb.mHalfAlpha = 1;
    s = Shape::Create(argb, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->GetFlags() & TEXTURE_FLAG_HALF_ALPHA, 0u);
    ShapeElement::Destroy(s);
}

TEST_F(Shapes, RefusedCreations) {
    CreateStruct cs(16, 16, 32, 0);
    mAllocator.mFail = true;
    EXPECT_EQ(Shape::Create(cs, 0), nullptr); // no memory: no shape
    mAllocator.mFail = false;
    GraphObject::SetAllocator(nullptr);
    EXPECT_EQ(Shape::Create(cs, 0), nullptr); // no allocator
    GraphObject::SetAllocator(&mAllocator);
    // The hook returns in this test, so Create itself has to stop and give null after reporting.
    cs.mOwnedData = 1;
    EXPECT_EQ(Shape::Create(cs, 0), nullptr);
    // Exactly one message: the failures for missing memory and for a missing allocator stay
    // silent.
    ASSERT_EQ(gAborts.size(), 1u);
    EXPECT_NE(gAborts[0].find("OWNED DATA REFUSED"), std::string::npos);
    // An empty texture with a graphics block: the block holds the texture's header.
    CreateStruct empty;
    empty.mShapeElements = SHAPE_ELEMENT_TEXTURE | SHAPE_ELEMENT_QIVGL;
    empty.mTextureType = SSH_ARGB_8888;
    // The texture adds its 32-byte header and no pixels; the graphics block adds a 16-byte header
    // and 64 bytes of data.
    EXPECT_EQ(Shape::GetCreateSize(empty), 32 + 80);
    Shape *s = Shape::Create(empty, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mDataSize, 0);
    EXPECT_NE(s->GetQivgl(), nullptr);
    ShapeElement::Destroy(s);
}

// Damaged links: a walk keeps inside the shape's block and goes forwards.
TEST_F(Shapes, DamagedChainsStayInsideTheBlock) {
    CreateStruct cs(16, 16, 32, 0);
    cs.mShapeElements |= SHAPE_ELEMENT_QIVGL | SHAPE_ELEMENT_COMMENT;
    cs.mCommentLength = 3;
    struct Case {
        const char *Why;
        int32_t Offset;
    };
    // The undamaged link would be 32 + 16 * 16 * 4 = 1056. Each case replaces it with a distance
    // the walk must refuse to follow.
    for (const Case c : {Case{"past the block", 1 << 20}, Case{"backwards", -32}, Case{"onto itself", 0},
                         Case{"misaligned", 6}}) {
        Shape *s = Shape::Create(cs, 0);
        ASSERT_NE(s, nullptr);
        s->mNextOffset = c.Offset;
        EXPECT_EQ(s->GetQivgl(), nullptr) << c.Why;
        EXPECT_EQ(s->GetElement(SHAPE_ELEMENT_COMMENT), nullptr) << c.Why;
        // The first element is found without following a link, so the damage does not hide it.
        EXPECT_EQ(s->GetTexture(), static_cast<TextureElement *>(static_cast<ShapeElement *>(s)));
        // Freeing does not depend on the links either: the block goes back whole even though its
        // chain is broken.
        ShapeElement::Destroy(s);
    }
    // Owned-data and owned flags inside the block free nothing more.
    Shape *s = Shape::Create(cs, 0);
    ASSERT_NE(s, nullptr);
    QivglElement *q = s->GetQivgl();
    ASSERT_NE(q, nullptr);
    // If Destroy obeyed these flags on an inner element, it would pass the allocator a pointer it
    // never gave out, and Free would report it.
    q->SetFlags(q->GetFlags() | ELEMENT_FLAG_OWNED_DATA | ELEMENT_FLAG_OWNED);
    ShapeElement::Destroy(s);
    // Four shapes from the loop and this one, with one free for each.
    EXPECT_EQ(mAllocator.mFrees, 5);
}

TEST_F(Shapes, ABlockFromElsewhereIsWalkedInsideItsBytes) {
    // Elements need 16-byte alignment. The zero fill leaves the links at 0 and the owned flags
    // clear.
    alignas(16) unsigned char bytes[64] = {};
    auto *first = reinterpret_cast<ShapeElement *>(bytes);
    first->mElementInfo = SHP_COMMENT;
    first->mNextOffset = 48; // a header of 16 would end past the 64 bytes
    // Only 56 of the 64 bytes are handed over. A 16-byte header at 48 would end at 64, beyond that
    // limit, so the link is not followed.
    Shape *s = Shape::FromBlock(bytes, 40 + 16);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNext(), nullptr);
    // A header at 32 ends at 48 and fits. The shape is a view of these bytes, not a copy, so it
    // sees the change made after FromBlock.
    first->mNextOffset = 32;
    reinterpret_cast<ShapeElement *>(bytes + 32)->mElementInfo = SHP_QIVGL;
    EXPECT_NE(s->GetQivgl(), nullptr);
    // Eight bytes cannot hold even one header.
    EXPECT_EQ(Shape::FromBlock(bytes, 8), nullptr);
    ShapeElement::Destroy(s); // nothing owned: nothing freed
    EXPECT_EQ(mAllocator.mFrees, 0);
}

// The default hook reports through the assertion handler and returns.
TEST(ShapeAbort, TheDefaultHookGoesToTheAssertionHandler) {
    const std::string text = CaughtPrints([] { DefaultAbortMessage("%s %d\n", "depth", 12); });
    EXPECT_NE(text.find("Assert: "), std::string::npos);
    EXPECT_NE(text.find("depth 12"), std::string::npos);
    // A null format must still reach the handler, without being used for formatting.
    const std::string empty = CaughtPrints([] { DefaultAbortMessage(nullptr); });
    EXPECT_NE(empty.find("Assert: "), std::string::npos);
}

} // namespace
