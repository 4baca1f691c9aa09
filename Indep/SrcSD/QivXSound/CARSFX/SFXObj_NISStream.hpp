#pragma once
// The cut-scene stream object (object 4 of the main state): it owns the
// cut-scene stream channel, queues a cut scene's audio (held until the
// scene starts) from the cut-scene stream file at its language's offset,
// follows the mixer's volume and loops the stream when the scene asks.

#include "QivXSound/SndBase.hpp"

#include <cstdint>

class QivXS_StreamChannel;

class SFXObj_NISStream : public SndBase {
public:
    using ElapsedCallback = void (*)(unsigned int, int);

    SFXObj_NISStream();
    ~SFXObj_NISStream() override;
    static const TypeInfo *GetStaticTypeInfo() { return &SndTypes::SFXObj_NISStream; }
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXObj_NISStream; }
    const char *GetTypeName() const override { return SndTypes::SFXObj_NISStream.typeName; }
    int GetController(int) override { return -1; }
    void AttachController(SFXCTL *) override {}
    // No assets: SetupLoadData goes straight to InitSFX, so the mixer output is on.
    void InitSFX() override;
    void Destroy() override {}
    void UpdateParams(float dt) override;
    void ProcessUpdate() override {}

    int QueueNISStream(unsigned int animId, int track, ElapsedCallback callback, bool buttonThrough);
    // Reads the cut scene's attributes; its stream is asked for at the next update.
    int QueueNISStream(unsigned int animId, int track, bool buttonThrough, bool);
    void StartNIS();
    void StopStream();
    void NISActivityDone();
    // Asks the channel for stream `index` of the current language; held
    // requests wait for StartNIS. False when nothing could be queued.
    bool QueueItem(unsigned int index, bool hold);
    void CreateSndPlayerVoice();

    unsigned int m_animid = 0;
    ElapsedCallback m_mselapsedtimecb = nullptr;
    QivXS_StreamChannel *m_strm = nullptr;
    int mFirstRequestId = -1;
    bool mbLooping = false;
    int mLastRequestId = -1;
    int mLastQueuedIndex = -1;
    int mAttribVolume = 32767;
    bool mIsBuffered = true;
    bool mKeepPlaying = false;
    int mPendingIndex = -1;

    static int m_mstimeelapsed;

private:
    // The channel, while the stream manager that made it still has it.
    QivXS_StreamChannel *Channel() const;
};
