/*
 * Frames live in two lists: the used list holds those a caller may still release, and ReleaseFrame
 * moves one to the free list when its count runs out. Chunks are borrowed from the decoder given
 * to Init, so Init must come before Fetch, which also advances the frame number, and GiveBack
 * returns them. The constructor and destructor bracket the kit's library, and myalloc is set
 * before the library starts.
 */
#pragma once
// The VP6 codec: frame chunks decoded by the VP6 kit into its YV12 buffer,
// which every frame of the codec shows; and the allocator the kit takes its
// memory through (the movie library's hooks, each block carrying its size).

#include "Host/vp6/vp6kit.hpp"
#include "MoviePlayer/RCMP/RCMP.hpp"
#include "Nokra/bAllocator.hpp"

namespace RCMP {

class MyAllocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override;
    void Free(void *block, size_t size) override;
    int AddRef() override { return ++mRefcount; }
    int Release() override;

    int mRefcount = 1;
    int mHighWater = 0;
    int mMemUsage = 0;
    int mAllocCount = 0;
};

extern MyAllocator myalloc;

class VP6_FRAME : public FRAME, public TDLNode<VP6_FRAME> {
public:
    // The count starts at 0, so a new frame is held by nobody until the code that hands it out
    // raises it.
    VP6_FRAME(int width, int height) : m_ReferenceCount(0) {
        m_FrameType = FRAME_VP6;
        OvurShape::CreateStruct cs;
        cs.mShapeElements = OvurShape::SHAPE_ELEMENT_TEXTURE;
        cs.mTextureType = OvurShape::SSH_YV12;
        cs.mWidth = width;
        cs.mHeight = height;
        cs.mTextureSharedData = OvurShape::CreateStruct::SHARED_DATA_ENABLED;
        m_Shp = OvurShape::Shape::Create(cs, rcmp_sys.m_DefaultMemDir);
    }
    ~VP6_FRAME() { OvurShape::ShapeElement::Destroy(m_Shp); }

    int m_ReferenceCount;
};

class VP6_CODEC_INTERNAL : public CODEC {
public:
    VP6_CODEC_INTERNAL() {
        Vp6::SetAllocator(&myalloc);
        VP6_VPInitLibrary();
    }
    ~VP6_CODEC_INTERNAL() override {
        // Frames in both lists are deleted, held or not, so no frame may be used once its codec is
        // gone.
        while (VP6_FRAME *f = m_UsedFrames.RemoveHead())
            Delete(f);
        while (VP6_FRAME *f = m_FreeFrames.RemoveHead())
            Delete(f);
        // The decoder instance is stopped while the library it belongs to is still up.
        VP6_StopDecoder(&m_pPB_INST);
        VP6_VPDeInitLibrary();
    }
    int Init(DECODER *decoder, CHUNK *) override {
        m_Decoder = decoder;
        m_CurrentFrameNumber = 0;
        return 2;
    }
    FRAME *GetFrame(unsigned int goal) override;
    unsigned int GetCurrentFrameNumber() override { return m_CurrentFrameNumber; }
    float GetFrameRate() override { return m_FrameRate; }
    void ReleaseFrame(FRAME *frame) override {
        auto *f = static_cast<VP6_FRAME *>(frame);
        // Null and frames outside the used list are ignored, so a second release of a frame
        // already moved to the free list cannot lower its count again.
        if (!f || !m_UsedFrames.Contains(f))
            return;
        f->m_ReferenceCount -= 1;
        // With a count of 2 the first release leaves 1 and the frame stays used; the second
        // reaches 0 and moves it.
        if (f->m_ReferenceCount <= 0) {
            m_UsedFrames.Remove(f);
            m_FreeFrames.AddTail(f);
        }
    }

    VP6_INSTANCE *m_pPB_INST = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_YPlaneSize = 0;
    int m_UVPlaneSize = 0;
    float m_FrameRate = 0.0f;
    int m_FirstTime = 1;
    unsigned int m_CurrentFrameNumber = 0;
    TDLList<VP6_FRAME> m_UsedFrames;
    TDLList<VP6_FRAME> m_FreeFrames;
    DECODER *m_Decoder = nullptr;
    bool m_Refused = false; // the header was refused: no pictures

    CHUNK *Fetch() {
        CHUNK *c = m_Decoder->GetChunk();
        // The number counts fetched chunks, whatever they hold; a null chunk leaves it alone, and
        // GiveBack does not lower it.
        if (c)
            m_CurrentFrameNumber += 1;
        return c;
    }
    void GiveBack(CHUNK *c) {
        if (c)
            m_Decoder->ReleaseChunk(c);
    }
    static bool IsFrame(const CHUNK *c) {
        const uint32_t id = ChunkIdOf(c->m_DataToDecode);
        return id == kMV0F || id == kMV0K;
    }
    bool ReadHeader(CHUNK *c);
    FRAME *Decode(CHUNK *c);
};

} // namespace RCMP
