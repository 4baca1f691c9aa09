/*
 * Chunks flow in through the callbacks of CODEC_IDATA, which DECODER wraps as GetChunk and
 * ReleaseChunk for its codec. Pictures flow out as FRAME pointers from GetFrame and go back
 * through ReleaseFrame. The objects come from New and go through Delete, both working on the
 * global rcmp_sys, so its hooks must be set before the first object is made.
 */
#pragma once
// The movie library: its system record (the memory hooks every object of
// the library is placed through), the chunk and frame records handed
// between the stream player and its codecs, the abstract codec and the
// decoder that owns the chosen one.

#include "env/ovrin/ovurgraph/OvurShape.hpp"

#include <cstdint>
#include <new>

struct STREAMCHUNKHDR;

namespace RCMP {

// Blocks are freed by whatever FreeMemFunc is set at that moment, so the two hooks must belong
// together and stay in place while objects live.
struct RCMP_SYSTEM {
    void *(*AllocMemFunc)(const char *name, int size, int alignment, int alignmentOffset, int memClass);
    void (*FreeMemFunc)(void *block);
    int m_DefaultMemDir;
    void *m_ScratchpadAddr;
    int m_ScratchpadEnabled;
};

enum LOAD_ENUM { STREAM = 0, PRELOAD = 1, FROM_MEM = 2 };
enum SOUND_ENUM { SOUND_ON = 0, SOUND_OFF = 1 };
enum CODEC_TYPE {
    NONE_CODEC = 0,
    MPC_CODEC = 1,
    MAD_CODEC = 2,
    PS2_SONY_CODEC = 3,
    VP6_HEAD_CODEC = 4,
    VP6_CODEC = 5,
};
enum FRAME_TYPE_ENUM { FRAME_MPC = 0, FRAME_MAD = 1, FRAME_PS2_SONY = 2, FRAME_VP6 = 3 };

// Chunk identifiers as big-endian words: the first character on top.
constexpr uint32_t ChunkId(const char (&s)[5]) {
    // The parameter type admits only four characters and the terminator. Going through uint8_t
    // keeps a signed char from spreading its sign bit over the word.
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}
constexpr uint32_t kMPCh = ChunkId("MPCh");
constexpr uint32_t kMPCd = ChunkId("MPCd");
constexpr uint32_t kMVhd = ChunkId("MVhd");
constexpr uint32_t kMV0K = ChunkId("MV0K");
constexpr uint32_t kMV0F = ChunkId("MV0F");

// The identifier of a chunk in memory, as a big-endian word.
inline uint32_t ChunkIdOf(const void *chunk) {
    // Built byte by byte, so the result depends on neither the host's byte order nor the alignment
    // of the chunk. Four bytes must be readable.
    const uint8_t *p = static_cast<const uint8_t *>(chunk);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The codecs read m_DataToDecode differently: the MPEG codec takes its payload from the pointer
// itself, the VP6 codec from eight bytes further on. Both subtract 8 from the size to get the
// payload length.
struct CHUNK {
    STREAMCHUNKHDR *m_UserChunkData;
    uint8_t *m_DataToDecode;
    uint32_t m_DataToDecodeSize; // the chunk's size field: the whole chunk
};

struct FRAME {
    FRAME_TYPE_ENUM m_FrameType;
    OvurShape::Shape *m_Shp;
};

class AV_PLAYER;
class DECODER;

// Passed unchanged to both callbacks, which lets plain functions find their player.
struct STREAMER {
    AV_PLAYER *m_Streamer;
};

// DECODER keeps a copy of this record, but the streamer it points to must outlive the decoder.
struct CODEC_IDATA {
    STREAMER *m_Streamer;
    void (*m_GetDataFunc)(DECODER *decoder, STREAMER *streamer, CHUNK **out);
    void (*m_ReleaseDataFunc)(DECODER *decoder, STREAMER *streamer, CHUNK *chunk);
    // Sets the size of the frame pools: the MPEG codec makes this many frames, the VP6 codec one
    // more.
    unsigned int m_MaxFramesOutstanding;
};

class CODEC {
public:
    // Must be virtual because DECODER deletes its codec through this type. Delete also frees the
    // address it is given, so CODEC has to be the first base of a codec.
    virtual ~CODEC() {}
    // 2 on success.
    virtual int Init(DECODER *decoder, CHUNK *chunk) = 0;
    // The frame remains the codec's property and is lent until ReleaseFrame; null means no picture
    // for this request.
    virtual FRAME *GetFrame(unsigned int goal) = 0;
    virtual unsigned int GetCurrentFrameNumber() = 0;
    virtual float GetFrameRate() = 0;
    virtual void ReleaseFrame(FRAME *frame) = 0;
};

class DECODER {
public:
    explicit DECODER(const CODEC_IDATA &idata);
    ~DECODER();
    FRAME *GetFrame(unsigned int goal);
    void ReleaseFrame(FRAME *frame);
    unsigned int GetCurrentFrameNumber();
    float GetFrameRate();
    CHUNK *GetChunk();
    void ReleaseChunk(CHUNK *chunk);
    int ChooseCodec(CODEC *codec, CHUNK *chunk);
    void FreeChosenCodec();
    CODEC *GetCodec() const { return m_codec; }
    const CODEC_IDATA &GetIData() const { return m_IData; }

    // A chunk fetched before or while the codec was chosen, waiting for GetChunk to hand it out.
    CHUNK *m_FirstChunk;
    CODEC_IDATA m_IData;
    CODEC *m_codec;
};

CODEC *PS2_SONY_CODEC_create();
CODEC *VP6_CODEC_create();
bool PS2_SONY_CODEC_is_chunk_for_codec(uint32_t id);
bool VP6_CODEC_is_chunk_for_codec(uint32_t id);
bool VP6_CODEC_is_head_chunk_for_codec(uint32_t id);

// Places an object of the library through the hooks, and takes it down.
template <typename T, typename... Args> T *New(const char *name, Args &&...args);
template <typename T> void Delete(T *object);

// The library's intrusive list of nodes.
template <typename T> class TDLNode {
public:
    // The links live in the node itself, so a node can be in only one list at a time.
    T *mNext = nullptr;
    T *mPrev = nullptr;
};

// Links nodes without owning them; whoever empties the list also deletes the nodes.
template <typename T> class TDLList {
public:
    bool IsEmpty() const { return !mHead; }
    T *GetHead() const { return mHead; }
    void AddTail(T *node) {
        node->mNext = nullptr;
        node->mPrev = mTail;
        if (mTail)
            mTail->mNext = node;
        else
            mHead = node;
        mTail = node;
    }
    // The node must be in this list. One with null links that is not would set both mHead and
    // mTail to null.
    void Remove(T *node) {
        if (node->mPrev)
            node->mPrev->mNext = node->mNext;
        else
            mHead = node->mNext;
        if (node->mNext)
            node->mNext->mPrev = node->mPrev;
        else
            mTail = node->mPrev;
        node->mNext = node->mPrev = nullptr;
    }
    T *RemoveHead() {
        T *n = mHead;
        if (n)
            Remove(n);
        return n;
    }
    // Walks the list comparing addresses and never reads through `node`.
    bool Contains(const T *node) const {
        for (T *n = mHead; n; n = n->mNext)
            if (n == node)
                return true;
        return false;
    }

private:
    T *mHead = nullptr;
    T *mTail = nullptr;
};

} // namespace RCMP

extern RCMP::RCMP_SYSTEM rcmp_sys;

namespace RCMP {

template <typename T, typename... Args> T *New(const char *name, Args &&...args) {
    if (!rcmp_sys.AllocMemFunc)
        return nullptr;
    void *p = rcmp_sys.AllocMemFunc(name, static_cast<int>(sizeof(T)), static_cast<int>(alignof(T)), 0,
                                    rcmp_sys.m_DefaultMemDir);
    // A refused allocation gives null and no constructor runs, so callers have to test the result.
    return p ? new (p) T(static_cast<Args &&>(args)...) : nullptr;
}

template <typename T> void Delete(T *object) {
    if (!object)
        return;
    // The destructor runs while the memory is still there; only then does the block go back.
    object->~T();
    if (rcmp_sys.FreeMemFunc)
        rcmp_sys.FreeMemFunc(object);
}

} // namespace RCMP
