#pragma once
// The IPU codec: MPEG video chunks fed block by block to the console's MPEG
// library, which decodes 32-bit pictures in its macroblock order.

#include "Host/ipu/SequenceHeader.hpp"
#include "Host/ipu/libmpeg.hpp"
#include "MoviePlayer/RCMP/RCMP.hpp"

namespace RCMP {

constexpr int kChunkBuffSize = 204800;

class PS2_SONY_FRAME : public FRAME, public TDLNode<PS2_SONY_FRAME> {
public:
    PS2_SONY_FRAME(int width, int height);
    ~PS2_SONY_FRAME();
    void *Texels() const;

    int m_ReferenceCount;
};

class PS2_SONY_CODEC_INTERNAL : public CODEC {
public:
    PS2_SONY_CODEC_INTERNAL() {}
    ~PS2_SONY_CODEC_INTERNAL() override;
    int Init(DECODER *decoder, CHUNK *chunk) override;
    FRAME *GetFrame(unsigned int goal) override;
    unsigned int GetCurrentFrameNumber() override { return m_CurrentFrameNumber; }
    float GetFrameRate() override { return m_Info.frame_rate; }
    void ReleaseFrame(FRAME *frame) override;

    static int NoData(sceMpeg *mp, sceMpegCbData *data, void *codec);
    static int Error(sceMpeg *, sceMpegCbData *, void *) { return 1; }

    int m_FirstTime = 0;
    int m_Width = 0;
    int m_Height = 0;
    unsigned int m_CurrentFrameNumber = 0;
    unsigned int m_CurrentChunkNumber = 0;
    TDLList<PS2_SONY_FRAME> m_UsedFrames;
    TDLList<PS2_SONY_FRAME> m_FreeFrames;
    DECODER *m_Decoder = nullptr;
    uint8_t *m_MpegBuff = nullptr;
    sceMpeg m_mp{};
    uint8_t *m_ChunkBuff = nullptr;
    uint8_t *m_ChunkBuffAccel = nullptr;
    MpegSequenceInfo m_Info;
    bool m_Created = false;
    bool m_StreamCut = false; // a block too large for the buffer ended the pictures

private:
    void FreeBuffers();
    PS2_SONY_FRAME *DecodeOne();
};

} // namespace RCMP
