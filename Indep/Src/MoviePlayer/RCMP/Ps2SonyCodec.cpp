/*
 * Decodes MPEG video into a fixed pool of 32-bit pictures. Init reads the sequence header, builds
 * the pool and buffers and starts the MPEG library. GetFrame then asks for pictures through
 * DecodeOne, and the library calls NoData whenever it runs out of input, which pulls the next
 * chunk from the decoder. Frames move from the free list to the used list when decoded and return
 * through ReleaseFrame, so the caller must give them back for decoding to go on.
 */
#include "MoviePlayer/RCMP/Ps2SonyCodec.hpp"
#include "Nokra/bPrintf.hpp"
#include "ovurcore/system/Mem.hpp"

#include <cstring>

namespace RCMP {

namespace {
// Larger pictures than the IPU could show are refused.
constexpr int kMostPictureSide = 2048;
} // namespace

PS2_SONY_FRAME::PS2_SONY_FRAME(int width, int height) : m_ReferenceCount(0) {
    m_FrameType = FRAME_PS2_SONY;
    OvurShape::CreateStruct cs;
    cs.mShapeElements = OvurShape::SHAPE_ELEMENT_TEXTURE | OvurShape::SHAPE_ELEMENT_QIVGL;
    cs.mTextureType = OvurShape::TexelTypeHelper::DepthToTextureType(32);
    cs.mWidth = width;
    cs.mHeight = height;
    cs.mNumMipmaps = 0;
    cs.mQivglBinSize = 64;
    m_Shp = OvurShape::Shape::Create(cs, rcmp_sys.m_DefaultMemDir);
    // A failed creation leaves m_Shp null; Texels then returns null, which is how Init notices it.
    if (!m_Shp)
        return;
    if (OvurShape::QivglElement *q = m_Shp->GetQivgl())
        if (auto *d = static_cast<uint8_t *>(q->GetData()); d && q->mDataSize >= 7) {
            d[4] = 0x32;
            d[5] = 0x34;
            d[6] = 0x30;
        }
    if (OvurShape::ShapeElement *t = m_Shp->GetElement(OvurShape::SHAPE_ELEMENT_TEXTURE))
        t->SetType(OvurShape::SSH_ARGB_8888);
}

PS2_SONY_FRAME::~PS2_SONY_FRAME() {
    OvurShape::ShapeElement::Destroy(m_Shp);
}

void *PS2_SONY_FRAME::Texels() const {
    OvurShape::TextureElement *t = m_Shp ? m_Shp->GetTexture() : nullptr;
    return t ? t->GetData() : nullptr;
}

void PS2_SONY_CODEC_INTERNAL::FreeBuffers() {
    if (m_MpegBuff && rcmp_sys.FreeMemFunc)
        rcmp_sys.FreeMemFunc(m_MpegBuff);
    if (m_ChunkBuff && rcmp_sys.FreeMemFunc)
        rcmp_sys.FreeMemFunc(m_ChunkBuff);
    // m_ChunkBuffAccel is an alias of m_ChunkBuff, so it is cleared without a free of its own.
    m_MpegBuff = m_ChunkBuff = m_ChunkBuffAccel = nullptr;
}

PS2_SONY_CODEC_INTERNAL::~PS2_SONY_CODEC_INTERNAL() {
    FreeBuffers();
    // Frames still held by a caller are deleted too, so no frame may be used after its codec is
    // gone.
    while (PS2_SONY_FRAME *f = m_UsedFrames.RemoveHead())
        Delete(f);
    while (PS2_SONY_FRAME *f = m_FreeFrames.RemoveHead())
        Delete(f);
    if (m_Created)
        sceMpegDelete(&m_mp);
}

int PS2_SONY_CODEC_INTERNAL::Init(DECODER *decoder, CHUNK *chunk) {
    FreeBuffers();
    m_Decoder = decoder;
    m_FirstTime = 1;
    m_CurrentFrameNumber = 0;
    m_CurrentChunkNumber = 0;
    const int payload =
        chunk && chunk->m_DataToDecodeSize >= 8 ? static_cast<int>(chunk->m_DataToDecodeSize) - 8 : 0;
    // The header is only read here, not consumed. The decoder still holds this chunk as its first
    // one, so NoData receives it again and the library sees the sequence header.
    if (!chunk || !ReadMpegSequenceHeader(chunk->m_DataToDecode, payload, &m_Info)) {
        bReleasePrintf("RCMP: the MPEG header chunk holds no sequence header; the movie has no pictures\n");
        return 0;
    }
    // Sizes are whole macroblocks of 16 texels: 40 columns and 28 rows give a picture of 640 x
    // 448.
    const int cols = MpegMacroblockColumns(m_Info), rows = MpegMacroblockRows(m_Info);
    m_Width = 16 * cols;
    m_Height = 16 * rows;
    if (m_Width > kMostPictureSide || m_Height > kMostPictureSide) {
        bReleasePrintf(
            "RCMP: MPEG pictures of %d x %d are larger than %d a side; the movie has no pictures\n",
            m_Info.horizontal_size, m_Info.vertical_size, kMostPictureSide);
        return 0;
    }
    const unsigned int frames = decoder->GetIData().m_MaxFramesOutstanding;
    for (unsigned int i = 0; i < frames; ++i) {
        PS2_SONY_FRAME *f = New<PS2_SONY_FRAME>("", m_Width, m_Height);
        if (!f)
            return 0;
        if (!f->Texels()) {
            Delete(f);
            return 0;
        }
        // Frames and buffers made before a later failure stay in the members, and the destructor
        // takes them down.
        m_FreeFrames.AddTail(f);
    }
    const int memClass = rcmp_sys.m_DefaultMemDir | 0x400;
    // For 640 x 448 this is 1290240 + 10240 = 1300480 bytes. The limit on the sides also keeps the
    // product within an int.
    const int workSize = 9 * m_Width * m_Height / 2 + 10240;
    m_MpegBuff = static_cast<uint8_t *>(rcmp_sys.AllocMemFunc("RCMP::mpegbuff", workSize, 16, 0, memClass));
    m_ChunkBuff =
        static_cast<uint8_t *>(rcmp_sys.AllocMemFunc("RCMP::chunkbuff", kChunkBuffSize, 16, 0, memClass));
    if (!m_MpegBuff || !m_ChunkBuff)
        return 0;
    // The host has no uncached segment: the alias is the buffer itself.
    m_ChunkBuffAccel = m_ChunkBuff;
    sceMpegInit();
    sceMpegCreate(&m_mp, m_MpegBuff, workSize);
    m_Created = true;
    // The library hands `this` back to the callbacks, so the codec must stay at its address while
    // the library uses it.
    sceMpegAddCallback(&m_mp, sceMpegCbNodata, NoData, this);
    sceMpegAddCallback(&m_mp, sceMpegCbError, Error, this);
    return 2;
}

// Feeds the library one block: the next chunk's payload, or end codes once the stream has run out
// or been cut.
int PS2_SONY_CODEC_INTERNAL::NoData(sceMpeg *mp, sceMpegCbData *, void *user) {
    auto *c = static_cast<PS2_SONY_CODEC_INTERNAL *>(user);
    CHUNK *chunk = c->m_StreamCut ? nullptr : c->m_Decoder->GetChunk();
    int block = 16;
    if (chunk) {
        const uint32_t payload = chunk->m_DataToDecodeSize >= 8 ? chunk->m_DataToDecodeSize - 8 : 0;
        // Blocks are passed in multiples of 16 bytes, with 16 zero bytes behind them in the
        // buffer. A payload of 100 is padded to 112, so 28 bytes are cleared and 112 are passed
        // on; the size test counts the extra 16 as well.
        const uint32_t padded = (payload + 15) & ~15u;
        if (padded + 16 > kChunkBuffSize) {
            bReleasePrintf(
                "RCMP: an MPEG chunk of %u bytes is larger than the %d-byte buffer; the pictures end "
                "here\n",
                payload, kChunkBuffSize);
            c->m_Decoder->ReleaseChunk(chunk);
            // From here on no more chunks are asked for, and every later call supplies end codes.
            c->m_StreamCut = true;
            chunk = nullptr;
        } else {
            MEM_copy(c->m_ChunkBuffAccel, chunk->m_DataToDecode, payload);
            std::memset(c->m_ChunkBuffAccel + payload, 0, padded + 16 - payload);
            // The bytes are in the codec's own buffer by now, so the chunk can go back at once.
            // Afterwards the pointer is only tested against null.
            c->m_Decoder->ReleaseChunk(chunk);
            block = static_cast<int>(padded);
        }
    }
    if (!chunk) {
        // Four sequence_end_code start codes tell the library the sequence is over.
        static const uint8_t sequence_end_code[4] = {0x00, 0x00, 0x01, 0xB7};
        for (int i = 0; i < 4; ++i)
            std::memcpy(c->m_ChunkBuff + 4 * i, sequence_end_code, 4);
        block = 16;
    }
    c->m_CurrentChunkNumber += 1;
    if (block > 0)
        sceMpegAddBs(mp, c->m_ChunkBuff, block);
    return 1;
}

PS2_SONY_FRAME *PS2_SONY_CODEC_INTERNAL::DecodeOne() {
    // Every frame out: no picture for this request (the caller keeps its own).
    PS2_SONY_FRAME *f = m_FreeFrames.RemoveHead();
    if (!f)
        return nullptr;
    // Marked as used with one reference before decoding, so that the failure path can hand it back
    // through ReleaseFrame.
    m_UsedFrames.AddTail(f);
    f->m_ReferenceCount = 1;
    if (sceMpegGetPicture(&m_mp, f->Texels(), (m_Width / 16) * (m_Height / 16)) < 0) {
        // The sequence ended without another picture.
        ReleaseFrame(f);
        return nullptr;
    }
    // Counts decoded pictures, so the first one is number 1.
    m_CurrentFrameNumber += 1;
    return f;
}

// Decodes pictures in turn until the count reaches the goal, since MPEG pictures may depend on
// earlier ones. At picture 3 with a goal of 6, pictures 4 and 5 are released and 6 is returned. A
// goal already reached still moves on by one picture.
FRAME *PS2_SONY_CODEC_INTERNAL::GetFrame(unsigned int goal) {
    PS2_SONY_FRAME *last = nullptr;
    for (;;) {
        // Returned to the pool before the next decode, so skipping pictures needs only one free
        // frame.
        if (last)
            ReleaseFrame(last);
        last = nullptr;
        if (sceMpegIsEnd(&m_mp))
            return nullptr;
        last = DecodeOne();
        if (!last)
            return nullptr;
        if (m_CurrentFrameNumber >= goal)
            return last;
    }
}

void PS2_SONY_CODEC_INTERNAL::ReleaseFrame(FRAME *frame) {
    auto *f = static_cast<PS2_SONY_FRAME *>(frame);
    // Checked before the count is touched, so a frame that is already free is ignored instead of
    // being listed twice.
    if (!f || !m_UsedFrames.Contains(f))
        return;
    f->m_ReferenceCount -= 1;
    if (f->m_ReferenceCount <= 0) {
        m_UsedFrames.Remove(f);
        m_FreeFrames.AddTail(f);
    }
}

CODEC *PS2_SONY_CODEC_create() {
    return New<PS2_SONY_CODEC_INTERNAL>("");
}

} // namespace RCMP
