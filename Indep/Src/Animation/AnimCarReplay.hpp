#pragma once
// The car-motion recorder, a development tool: records every car's body
// and driver inputs at 30 frames a second into "CarAnimRec.raw" (with
// Tweak_ICERecordingOn) or a memory ring (gReplayFromBuffer), and plays the
// ring back by placing the cars frame by frame. It is also a camera scene
// ("Recorded0001") so that shots can be authored against a recorded race.
// While it plays a recording back it places the cars itself, so the bodies
// must not hold them anywhere.

#include <cstdint>

#include "ICE/runtime/common/ICEServices.hpp"
#include "Sim/common/SimEntity.hpp"

class bFile;

// Development switches, off by default.
extern int Tweak_ICERecordingOn;
extern int Tweak_ICERecordingExport;
extern int gReplayFromBuffer;
// The playable time window, in seconds.
extern float AnimCarReplay_gStartTime;
extern float AnimCarReplay_gEndTime;

struct CarAnimHeader {
    int32_t headerSize;
    int32_t packageSize;
    int32_t remoteCount;
    float updateRate;
};
static_assert(sizeof(CarAnimHeader) == 16);

struct CarAnimPackage {
    float rotx, roty, rotz, rotw;
    float posx, posy, posz;
    float steering, gas, brakes, ebrakes, clutch, nos;
    uint32_t frame;
};
static_assert(sizeof(CarAnimPackage) == 56);

class AnimCarReplay : public ICEScene {
public:
    static constexpr int kMaxCars = 12;
    static constexpr float kUpdateRate = 0.0333333f;
    static constexpr float kFramesPerSecond = 30.000029f;
    static constexpr int kRingFrames = 225;
    static constexpr const char *kFileName = "CarAnimRec.raw";
    static constexpr unsigned int kDefaultCarKey = 0xEEC2271Au;

    AnimCarReplay() = default;
    ~AnimCarReplay() override;
    AnimCarReplay(const AnimCarReplay &) = delete;
    AnimCarReplay &operator=(const AnimCarReplay &) = delete;

    void Update(float dt);
    void StartRecording();
    void StopRecording();
    void StartPlayback() { mIsPlayback = 1; }
    void StopPlayback();
    // Makes a car through the "PVehicle" factory for each vehicle key of
    // the "recorded" scene's RaceCar list; answers how many were made.
    int InitVehicleList();

    // What is wrong with a recording's header for a file of `fileSize`
    // bytes (null when it holds); `frames` is its number of frames.
    static const char *CheckHeader(const CarAnimHeader &header, long fileSize, int &frames);

    // ICEScene
    unsigned int GetSceneHash() override;
    int GetCameraTrackNumber() override { return 0; }
    void HandleCameraFinished() override;
    bool IsControllingCamera() override { return false; }
    bool IsCameraFixingElevation() override { return false; }
    float GetTimeTotalLength() override;
    float GetTimeElapsed() override;
    void SetTime(float t) override;
    void Pause() override { mIsPaused = 1; }
    void UnPause() override { mIsPaused = 0; }
    bool IsPlaying() override { return !mIsPaused; }
    bool IsPaused() override { return mIsPaused != 0; }
    bool IsQueueing() override { return false; }
    const ICE::Matrix4 &GetOrientation() override;
    const ICE::Vector3 &GetPosition() override;

    float mPlayTime = 0.0f;
    int32_t mIsRecording = 0;
    int32_t mIsPlayback = 0;
    int32_t mIsPaused = 0;
    int32_t mIsFirstFrame = 1;
    float mFileTime = 0.0f;
    float mBaseTime = 0.0f;
    float mCurrTime = 0.0f;
    int mHeaderSize = 0;
    int mPacketSize = 0;
    CarAnimHeader mFileHeader{};
    int mNumRecordPackets = 0;
    int mNumPlaybackPackets = 0;
    int mCurrRecordPacket = 0;
    int mCurrPlaybackPacket = -1;
    int mDesiredPacket = 0;
    int mRemoteCount = 0;
    int mVehiclesCreated = 0;
    CarAnimPackage mPreviousPackage[kMaxCars] = {};
    CarAnimPackage mCurrentPackage[kMaxCars] = {};
    CarAnimPackage mNextPackage[kMaxCars] = {};
    bFile *mFile = nullptr;
    int mSeekPos = 0;
    CarAnimPackage *mCarAnimBuffer = nullptr;
    int mCarAnimBufferSize = 0;
    int mCarAnimBufferIndex = 0;
    int mCarAnimBufferBase = 0;
    int mNumFramesRecorded = 0;
    int mLastSnapshotFrame = 0;
    float mLastInterpolateFrameStartTime = 0.0f;
    int mInitStatePacketOffset = 0;

private:
    void Idle();
    void Record(float dt);
    void Playback(float dt);
    bool OpenForReading();
    void ReadFrame(int frame);
    void DriveCars();
    void CloseFile();
    void RecordInitialDamageState() {}
    ICE::Matrix4 mOrientation{};
    ICE::Vector3 mPosition{};
};

extern AnimCarReplay TheAnimCarReplay;

// The simulation entity that drives the recorder once a simulation tick.
class CarRecorder : public Sim::Entity {
public:
    CarRecorder();
    ~CarRecorder() override;
    static Sim::IEntity *Construct(Sim::Param params);
    bool OnTask(HSIMTASK task, float dt) override;
    HSIMTASK GetTask() const { return mTask; }
    using Sim::Entity::SetPosition;
    void SetPosition(const UMath::Vector3 &position) override {
        static_cast<const Sim::Entity *>(this)->SetPosition(position);
    }

private:
    HSIMTASK mTask{};
};
