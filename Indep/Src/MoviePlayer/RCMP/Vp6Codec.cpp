// The VP6 codec: frame chunks decoded by the VP6 kit into its YV12 buffer,
// which every frame of the codec shows.

#include "Host/vp6/vp6kit.hpp"
#include "MoviePlayer/RCMP/RCMP.hpp"
#include "MoviePlayer/RCMP/Vp6Codec.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace RCMP {

MyAllocator myalloc;

void *MyAllocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *) {
    mMemUsage += static_cast<int>(size);
    if (mMemUsage > mHighWater)
        mHighWater = mMemUsage;
    mAllocCount += 1;
    if (!rcmp_sys.AllocMemFunc)
        return nullptr;
    // Asks for four bytes more to keep the size in front of the block. A request for 100 takes
    // 104, stores 100 and returns the address four bytes in; the alignment offset of 4 tells the
    // hook about that prefix.
    auto *p = static_cast<uint8_t *>(rcmp_sys.AllocMemFunc("MyAllocator::Alloc", static_cast<int>(size) + 4,
                                                           0, 4, rcmp_sys.m_DefaultMemDir));
    if (!p)
        return nullptr;
    const uint32_t stored = static_cast<uint32_t>(size);
    std::memcpy(p, &stored, 4);
    return p + 4;
}

void MyAllocator::Free(void *block, size_t) {
    if (!block)
        return;
    // The size comes from the prefix and not from the argument, so only blocks made by Alloc may
    // be passed here.
    uint8_t *p = static_cast<uint8_t *>(block) - 4;
    uint32_t stored;
    std::memcpy(&stored, p, 4);
    mMemUsage -= static_cast<int>(stored);
    if (rcmp_sys.FreeMemFunc)
        rcmp_sys.FreeMemFunc(p);
}

int MyAllocator::Release() {
    // The one instance is a static: it is never taken down.
    return --mRefcount;
}

namespace {

// Pictures larger than this on a side are refused.
constexpr int kMostSide = 2048;

// Header fields are little-endian, unlike the chunk identifiers: bytes 1E 00 00 00 read as 30.
uint32_t Read32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Read16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

// Takes the picture size and rate from the header chunk, fills the frame pool and starts the VP6
// decoder. False means the movie cannot be shown.
bool VP6_CODEC_INTERNAL::ReadHeader(CHUNK *c) {
    // The last field read is two bytes at offset 28, hence at least 30 bytes.
    if (c->m_DataToDecodeSize < 30 || ChunkIdOf(c->m_DataToDecode) != kMVhd) {
        bReleasePrintf("RCMP: the VP6 header chunk is %u bytes, too short for its fields; the movie has no "
                       "pictures\n",
                       c->m_DataToDecodeSize);
        return false;
    }
    const uint8_t *h = c->m_DataToDecode;
    const int width = Read16(h + 12), height = Read16(h + 14);
    const uint32_t num = Read32(h + 24);
    const uint16_t den = Read16(h + 28);
    // A zero denominator is refused here because the rate is divided by it below; 30000 over 1001
    // gives about 29.97.
    if (width == 0 || height == 0 || width > kMostSide || height > kMostSide || den == 0) {
        bReleasePrintf(
            "RCMP: the VP6 header gives pictures of %d x %d at %u / %u frames a second; the movie has "
            "no pictures\n",
            width, height, num, den);
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_FrameRate = static_cast<float>(num) / static_cast<float>(den);
    m_YPlaneSize = width * height;
    // Each colour plane has half the width and half the height: 640 x 480 gives 307200 for Y and
    // 76800 for each colour plane.
    m_UVPlaneSize = width * height / 4;
    for (unsigned int i = 0; i < m_Decoder->GetIData().m_MaxFramesOutstanding + 1; ++i) {
        VP6_FRAME *f = New<VP6_FRAME>("", width, height);
        if (!f || !f->m_Shp) {
            Delete(f);
            return false;
        }
        m_FreeFrames.AddTail(f);
    }
    if (VP6_StartDecoder(&m_pPB_INST, width, height) != 0) {
        bReleasePrintf("RCMP: no VP6 decoder for %d x %d pictures; the movie has no pictures\n", width,
                       height);
        return false;
    }
    // Cleared only once the decoder has started; from then on GetFrame treats chunks as pictures
    // and no longer as the header.
    m_FirstTime = 0;
    VP6_SetPbParam(m_pPB_INST, 0, 0);
    if (rcmp_sys.m_ScratchpadEnabled)
        VP6_UseScratchpad(m_pPB_INST, rcmp_sys.m_ScratchpadAddr);
    return true;
}

FRAME *VP6_CODEC_INTERNAL::Decode(CHUNK *c) {
    // Every frame out: no picture for this request (the caller keeps its own).
    VP6_FRAME *f = m_FreeFrames.RemoveHead();
    if (!f)
        return nullptr;
    m_UsedFrames.AddTail(f);
    f->m_ReferenceCount = 1;
    // The size is tested first so that the length passed on is not negative. A chunk that fails
    // still yields its frame, which the caller has to release like any other.
    if (c->m_DataToDecodeSize < 8 ||
        VP6_DecodeFrameToYUV(m_pPB_INST, c->m_DataToDecode + 8, static_cast<int>(c->m_DataToDecodeSize) - 8,
                             m_Width, m_Height) != 0)
        return f;
    YUV_BUFFER_CONFIG config;
    VP6_GetYUVConfig(m_pPB_INST, &config);
    OvurShape::TextureElement *t = f->m_Shp->GetTexture();
    if (!t)
        return f;
    if (config.YBufferStart) {
        // The offset counts from the texture element itself, so the texture points into the
        // decoder's buffer and no pixels are copied.
        t->mDataOffset = static_cast<int32_t>(config.YBufferStart - reinterpret_cast<uint8_t *>(t));
        // YV12 takes one and a half bytes a pixel, here with 96 added to width and height: 640 x
        // 480 gives 736 * 576 * 3 / 2 = 635904.
        t->mDataSize = 3 * (m_Width + 96) * (m_Height + 96) / 2;
    } else {
        t->mDataOffset = 0;
        t->mDataSize = 0;
    }
    t->mWidth = m_Width & 0xFFFF;
    t->mHeight = m_Height & 0xFFFF;
    return f;
}

// Returns the next picture, dropping some when the goal is ahead. The first call also reads the
// header chunk, then fetches the chunk to decode.
FRAME *VP6_CODEC_INTERNAL::GetFrame(unsigned int goal) {
    if (m_Refused)
        return nullptr;
    CHUNK *c = Fetch();
    if (m_FirstTime) {
        if (!c)
            return nullptr;
        const bool ok = ReadHeader(c);
        GiveBack(c);
        if (!ok) {
            // Remembered so that later calls stop at once and do not take a picture chunk for a
            // header.
            m_Refused = true;
            return nullptr;
        }
        c = Fetch();
    } else {
        // The unsigned difference read as signed may be negative: goal 10 at frame 12 gives -2,
        // and the fetched chunk is simply decoded. Goal 105 at 100 gives 5, so one picture is
        // decoded unseen and the next is shown. Goal 120 at 100 gives 20 and skips to a key frame.
        const int d = static_cast<int>(goal - m_CurrentFrameNumber);
        if (d > 16) {
            // Far behind: on to the next key frame, decoding nothing between.
            GiveBack(c);
            for (;;) {
                c = Fetch();
                // A key frame needs no earlier picture, so decoding can resume there. The end of
                // the stream also stops the search.
                if (!c || ChunkIdOf(c->m_DataToDecode) == kMV0K)
                    break;
                GiveBack(c);
            }
        } else if (d >= 1) {
            if (!c)
                return nullptr;
            // Decoded although it is not shown, because the following pictures may build on it.
            if (IsFrame(c))
                VP6_DecodeFrameToYUV(m_pPB_INST, c->m_DataToDecode + 8,
                                     static_cast<int>(c->m_DataToDecodeSize) - 8, m_Width, m_Height);
            GiveBack(c);
            c = Fetch();
        }
    }
    if (!c)
        return nullptr;
    FRAME *f = Decode(c);
    // Only after Decode, which reads straight from the chunk's memory.
    GiveBack(c);
    return f;
}

CODEC *VP6_CODEC_create() {
    return New<VP6_CODEC_INTERNAL>("");
}

} // namespace RCMP
