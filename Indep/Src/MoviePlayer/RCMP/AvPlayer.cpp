/*
 * Streams a movie's chunks to a decoder and decides from a clock when the next picture is due.
 * Init() sets up the streams and starts loading; GetFirstFrame() then creates the audio player,
 * decoder and clock, and must run before the timing calls mean anything. From then on
 * IsTimeForDecode() turns the clock, corrected by the sound position, into a goal frame and
 * GetFrame() decodes towards it. The decoder pulls its data back through GetRCMPChunk() and
 * returns it through ReleaseRCMPChunk().
 */
#include "MoviePlayer/RCMP/AvPlayer.hpp"

#include "Misc/Timer.hpp"
#include "MoviePlayer/RCMP/AudioPlayer.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/hlafile.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

#include <cstring>

namespace RCMP {

// ---- clock

uint32_t AV_MS_TIMER::Now() {
    return static_cast<uint32_t>(RealTimer.GetPackedTime());
}

void AV_MS_TIMER::Update(uint32_t now) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20 ticks. Two updates must not lie more than one full wrap apart.
    const uint32_t d = now - m_OldTime;
    if (m_Speed == 4096)
        m_AccTime += d;
    else
        m_AccTime += (static_cast<uint64_t>(m_Speed) * d) >> 12;
    m_OldTime = now;
}

void AV_MS_TIMER::SetSpeed(uint32_t now, uint32_t speed) {
    // The time gone by is booked at the old speed first; otherwise the new speed would apply to
    // the past as well.
    Update(now);
    m_Speed = speed;
}

uint32_t AV_MS_TIMER::GetMs() const {
    // 64-bit: at 1,000 x the ticks a 32-bit product wraps within minutes.
    return static_cast<uint32_t>(m_AccTime * 1000u / kFrequency);
}

// ---- stream player

namespace {

void *Alloc(const char *name, int size) {
    // Passes alignment 0, which leaves the choice to the hook; RCMP_PlayerAllocAlign() takes 128
    // for it.
    return rcmp_sys.AllocMemFunc ? rcmp_sys.AllocMemFunc(name, size, 0, 0, rcmp_sys.m_DefaultMemDir)
                                 : nullptr;
}

void Free(void *p) {
    if (p && rcmp_sys.FreeMemFunc)
        rcmp_sys.FreeMemFunc(p);
}

// Sorts a chunk by its id. The VP6 head is tested ahead of the other VP6 chunks because only a
// head may create that codec; NONE_CODEC marks chunks the picture path skips.
CODEC_TYPE TypeOf(uint32_t id) {
    if (PS2_SONY_CODEC_is_chunk_for_codec(id))
        return PS2_SONY_CODEC;
    if (VP6_CODEC_is_head_chunk_for_codec(id))
        return VP6_HEAD_CODEC;
    if (VP6_CODEC_is_chunk_for_codec(id))
        return VP6_CODEC;
    return NONE_CODEC;
}

} // namespace

AV_PLAYER::AV_PLAYER(const char *file, int bufferSize, LOAD_ENUM load, SOUND_ENUM sound) {
    Init(file, 0, bufferSize, 0, nullptr, 0, 0, 0, load, sound);
}

AV_PLAYER::AV_PLAYER(const void *movie, int size, int bufferSize, SOUND_ENUM sound) {
    // A size of 0 would read up to an end chunk wherever one is: no movie.
    Init(size > 0 ? static_cast<const char *>(movie) : nullptr, size, bufferSize, 0, nullptr, 0, 0, 0,
         FROM_MEM, sound);
}

void AV_PLAYER::Init(const char *videoFile, int videoMemSize, int videoBufferSize, int videoOffset,
                     const char *audioFile, int audioMemSize, int audioBufferSize, int audioOffset,
                     LOAD_ENUM load, SOUND_ENUM sound) {
    // With no sound system the sound chunks are sent to the null tap, just as if the caller had
    // asked for silence.
    if (!Snd::System::IsInited())
        sound = SOUND_OFF;
    // All members get a value before the first early return, so the destructor can run on a player
    // that was only partly set up.
    m_ap = nullptr;
    m_VideoStreamBuff = m_AudioStreambuff = nullptr;
    m_SndFromDifferentFile = false;
    m_VideoData = m_AudioData = nullptr;
    m_AyncVideoFileHandle = m_AyncAudioFileHandle = 0;
    m_VideoStream = m_AudioStream = 0;
    m_VideoStreamRequestID = m_AudioStreamRequestID = 0;
    m_VideoLatencyInMs = 0;
    m_CurFrame = 0;
    m_GoalFrame = 0.0f;
    m_refms = m_oldaudiotime = m_filterederror = 0;
    m_trackingaudio = false;
    m_MSTimer = nullptr;
    m_data_streamer.m_Streamer = this;
    m_pdecoder = nullptr;
    m_VideoChunkParser = m_AudioChunkParser = nullptr;
    m_SubtitleArray = nullptr;
    m_CurRCMPFrame = nullptr;
    std::memset(m_ChunkPool, 0, sizeof(m_ChunkPool));
    m_CurChunk = 1;
    m_VideoCutShort = false;
    m_LoadMode = load;
    m_SndMode = sound;
    m_FileName[0] = 0;
    // For FROM_MEM the pointer is movie data, not a string, so it must not be printed; the empty
    // m_FileName tells the messages to use other words.
    if (load != FROM_MEM && videoFile)
        bSNPrintf(m_FileName, sizeof(m_FileName), "%s", videoFile);
    m_VideoFileName = load == FROM_MEM ? videoFile : m_FileName;
    m_AudioFileName = audioFile;
    if (!rcmp_sys.AllocMemFunc || !rcmp_sys.FreeMemFunc) {
        bReleasePrintf("Assert: %s:%i (%s)\n", __FILE__, __LINE__, "rcmp_sys has its memory hooks");
        return;
    }
    if (!audioFile) {
        m_VideoStreamBuff = Alloc("AV::VideoStreamBuffer", videoBufferSize);
        m_VideoStream = m_VideoStreamBuff ? STREAM_create(2, 3, 2, m_VideoStreamBuff, videoBufferSize) : 0;
        if (!m_VideoStream)
            return;
        // With one file, the audio stream is only a tap of the video stream and is not owned
        // separately; m_SndFromDifferentFile keeps the destructor from destroying it.
        m_AudioStream = STREAM_taphandle(m_VideoStream, 2);
        STREAM_setpriority(m_VideoStream, 152, 52);
        STREAM_setpriority(m_AudioStream, 152, 52);
        // Sorts chunks by id: pictures to tap 1, sound to tap 2 or the null tap, and whatever is
        // left to the abort tap.
        STREAM_setfilter(m_VideoStream, 1, 0xFF, 0x4D, 1);
        STREAM_setfilter(m_VideoStream, 2, 0xFFFF, 0x4353, sound == SOUND_ON ? 2 : STREAM_NULLTAP);
        STREAM_setfilter(m_VideoStream, 3, 0, 0, STREAM_ABORTTAP);
    } else {
        m_SndFromDifferentFile = true;
        m_VideoStreamBuff = Alloc("AV::VideoStreamBuffer", videoBufferSize);
        m_AudioStreambuff = Alloc("AV::AudioStreamBuffer", audioBufferSize);
        m_VideoStream = m_VideoStreamBuff ? STREAM_create(2, 2, 1, m_VideoStreamBuff, videoBufferSize) : 0;
        m_AudioStream = m_AudioStreambuff ? STREAM_create(2, 2, 1, m_AudioStreambuff, audioBufferSize) : 0;
        if (!m_VideoStream || !m_AudioStream)
            return;
        STREAM_setpriority(m_VideoStream, 152, 52);
        STREAM_setpriority(m_AudioStream, 152, 52);
        STREAM_setfilter(m_VideoStream, 1, 0xFF, 0x4D, 1);
        STREAM_setfilter(m_VideoStream, 2, 0, 0, STREAM_ABORTTAP);
        STREAM_setfilter(m_AudioStream, 1, 0xFFFF, 0x4353, sound == SOUND_ON ? 1 : STREAM_NULLTAP);
        STREAM_setfilter(m_AudioStream, 2, 0, 0, STREAM_ABORTTAP);
    }
    switch (load) {
    case STREAM:
        m_VideoStreamRequestID = STREAM_queuefile(m_VideoStream, videoFile, videoOffset, 0);
        if (audioFile)
            m_AudioStreamRequestID = STREAM_queuefile(m_AudioStream, audioFile, audioOffset, 0);
        break;
    case PRELOAD:
        // Only starts the load. Nothing is on the stream until GetFirstFrame() collects the data
        // and queues it from memory.
        m_AyncVideoFileHandle = ASYNCFILE_load(videoFile, rcmp_sys.m_DefaultMemDir);
        if (audioFile)
            m_AyncAudioFileHandle = ASYNCFILE_load(audioFile, rcmp_sys.m_DefaultMemDir);
        break;
    case FROM_MEM:
        m_VideoStreamRequestID =
            STREAM_queuemem(m_VideoStream, const_cast<char *>(videoFile), videoMemSize, 0);
        if (audioFile)
            m_AudioStreamRequestID =
                STREAM_queuemem(m_AudioStream, const_cast<char *>(audioFile), audioMemSize, 0);
        break;
    }
}

AV_PLAYER::~AV_PLAYER() {
    // The order matters: the decoder may still hand chunks back to the video stream, and the audio
    // player draws on the audio stream, so both go before the streams. The streams in turn go
    // before the file data and buffers they read from.
    Delete(m_pdecoder);
    m_pdecoder = nullptr;
    Delete(m_ap);
    m_ap = nullptr;
    Delete(m_MSTimer);
    m_MSTimer = nullptr;
    if (m_VideoStream)
        STREAM_destroy(m_VideoStream);
    if (m_SndFromDifferentFile && m_AudioStream)
        STREAM_destroy(m_AudioStream);
    if (m_VideoData)
        FILE_free(m_VideoData, 0);
    if (m_AudioData)
        FILE_free(m_AudioData, 0);
    Free(m_VideoStreamBuff);
    Free(m_AudioStreambuff);
}

FRAME *AV_PLAYER::GetFirstFrame(unsigned int maxFramesOutstanding, int videoLatencyMs) {
    if (!m_VideoStream)
        return nullptr;
    STREAM_setpriority(m_AudioStream, 151, 51);
    STREAM_setpriority(m_VideoStream, 151, 51);
    if (m_LoadMode == PRELOAD) {
        int size = 0;
        // Collects the preloaded file. The data stays in m_VideoData, which the stream reads from,
        // and is freed by the destructor after the stream.
        if (m_AyncVideoFileHandle && ASYNCFILE_release(m_AyncVideoFileHandle, &m_VideoData, &size) > 0 &&
            m_VideoData)
            m_VideoStreamRequestID = STREAM_queuemem(m_VideoStream, m_VideoData, size, 0);
        m_AyncVideoFileHandle = 0;
        if (m_SndFromDifferentFile && m_AyncAudioFileHandle &&
            ASYNCFILE_release(m_AyncAudioFileHandle, &m_AudioData, &size) > 0 && m_AudioData)
            m_AudioStreamRequestID = STREAM_queuemem(m_AudioStream, m_AudioData, size, 0);
        m_AyncAudioFileHandle = 0;
        if (!m_VideoData)
            bReleasePrintf("RCMP: %s cannot be loaded; the movie has no pictures\n", m_FileName);
    }
    // With one file both kinds of chunk belong to the same request. This has to follow the preload
    // above, which sets the video request, and come before the audio player is given the id.
    if (!m_SndFromDifferentFile)
        m_AudioStreamRequestID = m_VideoStreamRequestID;
    if (m_SndMode == SOUND_ON) {
        m_ap = New<AUDIO_PLAYER>("", m_AudioStream, m_AudioStreamRequestID);
        // Without a working sound stream the clock runs on its own and is never corrected.
        m_trackingaudio = m_ap && m_ap->m_sndstreamhandle >= 0;
    }
    CODEC_IDATA idata{&m_data_streamer, StaticGetRCMPChunk, StaticReleaseRCMPChunk, maxFramesOutstanding};
    m_pdecoder = New<DECODER>("", idata);
    // The first picture is decoded before the clock is made and the sound let go, so the time this
    // takes does not count as playing time.
    m_CurRCMPFrame = m_pdecoder ? m_pdecoder->GetFrame(0) : nullptr;
    m_MSTimer = New<AV_MS_TIMER>("", AV_MS_TIMER::Now());
    if (m_MSTimer)
        m_MSTimer->Update(AV_MS_TIMER::Now());
    m_VideoLatencyInMs = videoLatencyMs;
    m_oldaudiotime = 0;
    m_filterederror = 0;
    // The clock reading that counts as movie time 0; TrackAudio() shifts it later to follow the
    // sound.
    m_refms = m_MSTimer ? static_cast<int>(m_MSTimer->GetMs()) : 0;
    if (m_ap)
        m_ap->StartSound();
    SetSpeed(4096);
    return m_CurRCMPFrame;
}

int AV_PLAYER::SyncedAudioTime() {
    if (!m_MSTimer)
        return 0;
    m_MSTimer->Update(AV_MS_TIMER::Now());
    // Movie time by the clock alone. It is also the answer when there is no sound to follow or its
    // position cannot be read.
    int video = static_cast<int>(m_MSTimer->GetMs()) - m_refms;
    if (!m_trackingaudio || !m_ap)
        return video;
    SNDSYS_entercritical();
    SNDSTREAMSTATUS stream{};
    SNDREQUESTSTATUS request{};
    int audio = 0;
    const bool known = SNDSTRM_status(m_ap->m_sndstreamhandle, &stream) >= 0 &&
                       SNDSTRM_requeststatus(stream.currentrequest, &request) >= 0;
    // What is heard now left the mixer earlier, so the output latency is taken off the reported
    // position.
    if (known)
        audio = request.currenttime - SNDPROFILE_outputlatency();
    SNDSYS_leavecritical();
    return known ? TrackAudio(audio, video) : video;
}

int AV_PLAYER::TrackAudio(int audio, int video) {
    // Only a sound position that moved on says anything.
    if (audio <= m_oldaudiotime)
        return video;
    m_oldaudiotime = audio;
    const int error = audio - video;
    // A leaky sum: an eighth drains away at each step, so a steady error builds up to about eight
    // times itself. An error of 33 ms settles at 264 and is left alone; one of 40 reaches 266 at
    // the thirteenth step and shifts the clock by 266 / 8 = 33 ms. Short jitter mostly cancels
    // out.
    m_filterederror = m_filterederror - m_filterederror / 8 + error;
    if (m_filterederror >= 265 || m_filterederror <= -265) {
        const int moved = m_filterederror / 8;
        // Movie time is the clock minus m_refms, so lowering the reference moves the pictures
        // forward when the sound is ahead. The sum restarts at 0 so that the same error is not
        // corrected twice.
        m_refms -= moved;
        m_filterederror = 0;
        video += moved;
    }
    return video;
}

// Turns movie time plus latency into a frame position: 1000 ms with 32 ms latency at 15 frames a
// second gives 15.48, so a picture is due while m_CurFrame is 15 or less. Without a decoder the
// rate is 0 and nothing falls due.
bool AV_PLAYER::IsTimeForDecode() {
    const int t = SyncedAudioTime();
    const float rate = m_pdecoder ? m_pdecoder->GetFrameRate() : 0.0f;
    // Before the clock's start (the reference pulled ahead) nothing is due yet.
    const int ahead = t + m_VideoLatencyInMs;
    m_GoalFrame = static_cast<float>(ahead > 0 ? static_cast<unsigned int>(ahead) : 0u) * 0.001f * rate;
    return static_cast<float>(m_CurFrame) < m_GoalFrame;
}

FRAME *AV_PLAYER::GetFrame(float goalFrame) {
    m_GoalFrame = goalFrame;
    if (!m_pdecoder)
        return nullptr;
    // Converting a float outside the unsigned range is undefined, so it is clamped first:
    // 4294967040 is the largest float below 2^32, and negative values or NaN become 0. The
    // fraction is cut off, 15.48 asking for frame 15.
    const unsigned int goal = goalFrame >= 4294967040.0f ? 0xFFFFFF00u
                              : goalFrame > 0.0f         ? static_cast<unsigned int>(goalFrame)
                                                         : 0u;
    m_CurRCMPFrame = m_pdecoder->GetFrame(goal);
    // Taken from the decoder rather than from the goal, so that IsTimeForDecode() compares against
    // the frame really reached.
    m_CurFrame = m_pdecoder->GetCurrentFrameNumber();
    return m_CurRCMPFrame;
}

bool AV_PLAYER::IsAudioFinished() {
    return m_ap ? m_ap->IsAudioFinished() : true;
}

void AV_PLAYER::SetVol(unsigned int volume) {
    if (m_ap)
        m_ap->SetVol(volume);
}

void AV_PLAYER::SetSpeed(unsigned int speed) {
    // The cap is four times normal speed. Sound and clock get the same value, which keeps them in
    // step.
    if (speed > 16384)
        speed = 16384;
    if (m_ap)
        m_ap->SetSpeed(speed);
    if (m_MSTimer)
        m_MSTimer->SetSpeed(AV_MS_TIMER::Now(), speed);
}

void AV_PLAYER::GetRCMPChunk(DECODER *decoder, CHUNK **out) {
    *out = nullptr;
    if (!m_VideoStream || m_VideoCutShort)
        return;
    STREAMCHUNKHDR *chunk = nullptr;
    CODEC_TYPE type = NONE_CODEC;
    // A frequency of 0 is replaced by 1, as it is divided by below.
    const uint32_t frequency = TIMER_getfrequency() ? TIMER_getfrequency() : 1;
    uint32_t since = TIMER_gettick();
    for (;;) {
        chunk = STREAM_get(m_VideoStream);
        SYNCTASK_run();
        if (chunk) {
            type = TypeOf(ChunkIdOf(chunk));
            if (type != NONE_CODEC)
                break;
            STREAM_release(m_VideoStream, chunk);
            chunk = nullptr;
            // A chunk of another kind still shows that the stream delivers, so the stall time
            // starts again.
            since = TIMER_gettick();
        }
        // At the end of the stream *out stays null, which tells the decoder that there is no more
        // data.
        if (STREAM_isendofstream(m_VideoStream))
            return;
        if (!chunk) {
            // A stream that stops delivering would hold the game here for ever.
            if (static_cast<uint64_t>(TIMER_gettick() - since) * 1000u / frequency >= kStalledStreamMs) {
                bReleasePrintf("RCMP: %s: no picture data for %u s; the pictures end here\n",
                               m_FileName[0] ? m_FileName : "movie in memory", kStalledStreamMs / 1000);
                // Remembered so that later calls return at once instead of waiting out the stall
                // time again.
                m_VideoCutShort = true;
                return;
            }
            THREAD_yield(0);
        }
    }
    // Two descriptors take turns, so the previous chunk's stays intact while the next is filled
    // in. m_CurChunk starts at 1, which makes entry 0 the first one used.
    m_CurChunk ^= 1;
    CHUNK &c = m_ChunkPool[m_CurChunk];
    // The stream's own chunk is lent, not copied: it stays taken until ReleaseRCMPChunk() hands it
    // back.
    c.m_UserChunkData = chunk;
    c.m_DataToDecodeSize = chunk->size;
    c.m_DataToDecode = reinterpret_cast<uint8_t *>(chunk) + (type == PS2_SONY_CODEC ? 8 : 0);
    *out = &c;
    // The first usable chunk picks the codec. A VP6 chunk that is not a head creates none, and a
    // codec for which ChooseCodec() does not return 2 is dropped, leaving the choice to a later
    // chunk.
    if (!decoder->GetCodec()) {
        CODEC *codec = type == PS2_SONY_CODEC   ? PS2_SONY_CODEC_create()
                       : type == VP6_HEAD_CODEC ? VP6_CODEC_create()
                                                : nullptr;
        if (codec && decoder->ChooseCodec(codec, &c) != 2)
            decoder->FreeChosenCodec();
    }
}

void AV_PLAYER::ReleaseRCMPChunk(CHUNK *chunk) {
    if (chunk && chunk->m_UserChunkData)
        STREAM_release(m_VideoStream, chunk->m_UserChunkData);
    // Cleared so that releasing the same descriptor twice returns the stream's chunk only once.
    if (chunk)
        chunk->m_UserChunkData = nullptr;
}

// The decoder knows only plain function pointers; m_Streamer, set in Init(), leads back to the
// player.
void AV_PLAYER::StaticGetRCMPChunk(DECODER *decoder, STREAMER *streamer, CHUNK **out) {
    streamer->m_Streamer->GetRCMPChunk(decoder, out);
}

void AV_PLAYER::StaticReleaseRCMPChunk(DECODER *, STREAMER *streamer, CHUNK *chunk) {
    streamer->m_Streamer->ReleaseRCMPChunk(chunk);
}

} // namespace RCMP
