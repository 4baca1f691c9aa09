#pragma once
// The stream player: one movie's chunks through a chunked stream into a
// video tap (read by the chosen codec) and an audio tap (played by the
// sound library), with the clock that paces the pictures against the sound.

#include "MoviePlayer/RCMP/RCMP.hpp"

#include <cstdint>

namespace RCMP {

class AUDIO_PLAYER;
class AV_SUBTITLE_ARRAY;

// Milliseconds of movie time from the main loop's real-time step (counts of
// 1/4000 s), so that a replayed run shows the same pictures.
class AV_MS_TIMER {
public:
    explicit AV_MS_TIMER(uint32_t now) : m_OldTime(now), m_AccTime(0), m_Speed(4096) {}
    void Update(uint32_t now);
    void SetSpeed(uint32_t now, uint32_t speed);
    uint32_t GetMs() const;
    static uint32_t Now();
    static constexpr uint32_t kFrequency = 4000;

    uint32_t m_OldTime;
    uint64_t m_AccTime;
    uint32_t m_Speed;
};

class AV_PLAYER {
public:
    AV_PLAYER(const char *file, int bufferSize, LOAD_ENUM load, SOUND_ENUM sound);
    // A movie of `size` bytes in memory.
    AV_PLAYER(const void *movie, int size, int bufferSize, SOUND_ENUM sound);
    ~AV_PLAYER();
    void Init(const char *videoFile, int videoMemSize, int videoBufferSize, int videoOffset,
              const char *audioFile, int audioMemSize, int audioBufferSize, int audioOffset, LOAD_ENUM load,
              SOUND_ENUM sound);
    FRAME *GetFirstFrame(unsigned int maxFramesOutstanding, int videoLatencyMs);
    bool IsTimeForDecode();
    FRAME *GetFrame(float goalFrame);
    bool IsAudioFinished();
    void SetVol(unsigned int volume);
    void SetSpeed(unsigned int speed);
    void Pause() { SetSpeed(0); }
    void UnPause() { SetSpeed(4096); }
    int SyncedAudioTime();
    // Pulls the video clock toward a new sound position (ms); the video time again.
    int TrackAudio(int audio, int video);
    void GetRCMPChunk(DECODER *decoder, CHUNK **out);
    void ReleaseRCMPChunk(CHUNK *chunk);
    static void StaticGetRCMPChunk(DECODER *decoder, STREAMER *streamer, CHUNK **out);
    static void StaticReleaseRCMPChunk(DECODER *decoder, STREAMER *streamer, CHUNK *chunk);
    DECODER *GetDecoder() const { return m_pdecoder; }
    float GetGoalFrame() const { return m_GoalFrame; }
    // Whether the streams were opened (the hooks were there).
    bool IsOpen() const { return m_VideoStream != 0; }

    AUDIO_PLAYER *m_ap;
    void *m_VideoStreamBuff;
    void *m_AudioStreambuff;
    const char *m_VideoFileName;
    const char *m_AudioFileName;
    bool m_SndFromDifferentFile;
    LOAD_ENUM m_LoadMode;
    SOUND_ENUM m_SndMode;
    void *m_VideoData;
    int m_AyncVideoFileHandle;
    void *m_AudioData;
    int m_AyncAudioFileHandle;
    int m_VideoStream;
    int m_AudioStream;
    int m_VideoStreamRequestID;
    int m_AudioStreamRequestID;
    int m_VideoLatencyInMs;
    unsigned int m_CurFrame;
    float m_GoalFrame;
    int m_refms;
    int m_oldaudiotime;
    bool m_trackingaudio;
    int m_filterederror;
    AV_MS_TIMER *m_MSTimer;
    STREAMER m_data_streamer;
    DECODER *m_pdecoder;
    void *m_VideoChunkParser;
    void *m_AudioChunkParser;
    AV_SUBTITLE_ARRAY *m_SubtitleArray;
    FRAME *m_CurRCMPFrame;
    CHUNK m_ChunkPool[2];
    int m_CurChunk;
    // The stream ended early (a damaged chunk, or nothing came for too long).
    bool m_VideoCutShort;
    char m_FileName[256];
};

// How long the picture stream may go without a chunk before it is taken to
// have ended, in milliseconds of the host's clock.
constexpr unsigned int kStalledStreamMs = 5000;

} // namespace RCMP
