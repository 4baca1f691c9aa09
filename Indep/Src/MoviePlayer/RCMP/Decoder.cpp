/*
 * Stands between the stream callbacks and the chosen codec, forwarding frame requests one way and
 * chunks the other. The first GetFrame pulls a chunk to give the callback a chance to pick a codec
 * through ChooseCodec. Until one is set, requests yield null or zero.
 */
#include "MoviePlayer/RCMP/RCMP.hpp"

RCMP::RCMP_SYSTEM rcmp_sys = {nullptr, nullptr, 0, nullptr, 0};

namespace RCMP {

DECODER::DECODER(const CODEC_IDATA &idata) : m_FirstChunk(nullptr), m_IData(idata), m_codec(nullptr) {}

DECODER::~DECODER() {
    FreeChosenCodec();
}

FRAME *DECODER::GetFrame(unsigned int goal) {
    if (!m_codec && !m_FirstChunk && m_IData.m_GetDataFunc)
        m_IData.m_GetDataFunc(this, m_IData.m_Streamer, &m_FirstChunk);
    if (!m_codec)
        return nullptr;
    return m_codec->GetFrame(goal);
}

void DECODER::ReleaseFrame(FRAME *frame) {
    if (m_codec && frame)
        m_codec->ReleaseFrame(frame);
}

unsigned int DECODER::GetCurrentFrameNumber() {
    return m_codec ? m_codec->GetCurrentFrameNumber() : 0;
}

float DECODER::GetFrameRate() {
    return m_codec ? m_codec->GetFrameRate() : 0.0f;
}

CHUNK *DECODER::GetChunk() {
    // The chunk that was fetched early is handed out once, before anything new is pulled from the
    // stream.
    if (m_FirstChunk) {
        CHUNK *c = m_FirstChunk;
        m_FirstChunk = nullptr;
        return c;
    }
    CHUNK *c = nullptr;
    if (m_IData.m_GetDataFunc)
        m_IData.m_GetDataFunc(this, m_IData.m_Streamer, &c);
    return c;
}

void DECODER::ReleaseChunk(CHUNK *chunk) {
    if (chunk && m_IData.m_ReleaseDataFunc)
        m_IData.m_ReleaseDataFunc(this, m_IData.m_Streamer, chunk);
}

int DECODER::ChooseCodec(CODEC *codec, CHUNK *chunk) {
    // The pointer is overwritten, so an earlier codec has to go through FreeChosenCodec first.
    // Both members are set before Init, which can therefore already use the decoder.
    m_codec = codec;
    m_FirstChunk = chunk;
    return codec ? codec->Init(this, chunk) : 0;
}

void DECODER::FreeChosenCodec() {
    Delete(m_codec);
    m_codec = nullptr;
}

bool PS2_SONY_CODEC_is_chunk_for_codec(uint32_t id) {
    return id == kMPCh || id == kMPCd;
}

bool VP6_CODEC_is_chunk_for_codec(uint32_t id) {
    return id == kMV0F || id == kMV0K;
}

bool VP6_CODEC_is_head_chunk_for_codec(uint32_t id) {
    return id == kMVhd;
}

} // namespace RCMP
