#pragma once
// A movie's sound: a sound stream of the sound library fed by the audio tap
// of the movie's chunked stream. Held until the first picture is ready.

namespace RCMP {

class AUDIO_PLAYER {
public:
    AUDIO_PLAYER(int tapStreamHandle, int streamRequestId);
    ~AUDIO_PLAYER();
    int StartSound();
    int SetSpeed(unsigned int speed); // 4096 normal
    int SetVol(unsigned int volume);  // 0-127
    bool IsAudioFinished();

    float m_speed;
    void *m_audiobuff;
    int m_audiotap;
    int m_sndstreamhandle;
    int m_sndrequesthandle;
};

} // namespace RCMP
