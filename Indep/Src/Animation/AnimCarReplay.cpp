/*
 * Samples the cars' bodies and driver inputs into fixed-size records and drives the cars from
 * those records again. CarRecorder's world-update task calls Update, which picks playback,
 * recording or idling from the switches and mIsPlayback. Both directions share mCarAnimBuffer,
 * mRemoteCount and mIsFirstFrame: the flag makes the next step set itself up, and a record's place
 * within its frame is its only link to a car. Playback turns simulation time minus mBaseTime into
 * a frame number, loads that frame and the one after it, and blends between them. When playback
 * ends, the cars it made are killed and recording takes over.
 */
#include "Animation/AnimCarReplay.hpp"

#include "Animation/NIS.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/nis.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/PVehicle.hpp"
#include "ICE/runtime/common/ICEMath.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"

#include <cstring>
#include <vector>

int Tweak_ICERecordingOn = 0;
// While this is nonzero and the ring is not being played, Update does nothing at all, so an open
// file stays open.
int Tweak_ICERecordingExport = 0;
// Selects the memory ring instead of the file; Update enters Playback only while it is set.
int gReplayFromBuffer = 0;
float AnimCarReplay_gStartTime = 0.0f;
float AnimCarReplay_gEndTime = 0.0f;

AnimCarReplay TheAnimCarReplay;

namespace {

int NumVehicles() {
    int n = 0;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_ALL)) {
        (void)v;
        ++n;
    }
    return n;
}

CarAnimPackage PackageOf(IVehicle *vehicle, uint32_t frame) {
    CarAnimPackage p{};
    p.frame = frame;
    ISimable *s = vehicle->GetSimable();
    IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    IInput *input = s ? s->QueryInterface<IInput>() : nullptr;
    // A car without a body or input still yields a record, zero except for the frame number, so
    // every frame keeps mRemoteCount records and the index arithmetic in ReadFrame holds.
    if (!body || !input)
        return p;
    const UMath::Vector4 &q = body->GetOrientation();
    const UMath::Vector3 &x = body->GetPosition();
    p.rotx = q.x, p.roty = q.y, p.rotz = q.z, p.rotw = q.w;
    p.posx = x.x, p.posy = x.y, p.posz = x.z;
    p.steering = input->GetControlSteering();
    p.gas = input->GetControlGas();
    p.brakes = input->GetControlBrake();
    p.ebrakes = input->GetControlHandBrake();
    p.clutch = input->GetControlClutch();
    p.nos = input->GetControlNOS() ? 1.0f : 0.0f;
    return p;
}

} // namespace

AnimCarReplay::~AnimCarReplay() {
    CloseFile();
    delete[] mCarAnimBuffer;
}

const char *AnimCarReplay::CheckHeader(const CarAnimHeader &h, long fileSize, int &frames) {
    frames = 0;
    if (h.headerSize != static_cast<int32_t>(sizeof(CarAnimHeader)) || fileSize < h.headerSize)
        return "its header is not 16 bytes";
    if (h.packageSize != static_cast<int32_t>(sizeof(CarAnimPackage)))
        return "its records are not 56 bytes";
    if (h.remoteCount < 1)
        return "it records no car";
    if (h.remoteCount > kMaxCars)
        return "it records more than 12 cars";
    // The checks above leave a divisor of 56 times 1 to 12, so it cannot be zero. A frame cut
    // short at the end is dropped: 1796 bytes with 3 cars give 1780 / 168 = 10 frames. A file
    // holding only the header passes with 0 frames.
    frames = static_cast<int>((fileSize - h.headerSize) / (static_cast<long>(h.packageSize) * h.remoteCount));
    return nullptr;
}

void AnimCarReplay::CloseFile() {
    if (mFile)
        bClose(mFile);
    mFile = nullptr;
}

void AnimCarReplay::Update(float dt) {
    // Playback is tested first, so the recording switches cannot overwrite the ring while it is
    // being played.
    if (mIsPlayback && gReplayFromBuffer) {
        Playback(dt);
    } else if (Tweak_ICERecordingExport) {
    } else if (gReplayFromBuffer || Tweak_ICERecordingOn) {
        mIsRecording = 1;
        Record(dt);
    } else {
        Idle();
    }
}

void AnimCarReplay::Idle() {
    if (!mFile)
        return;
    CloseFile();
    // With the flag set, the next recording writes a new header and counts its frames from 0.
    mIsFirstFrame = 1;
}

void AnimCarReplay::StartRecording() {
    if (mIsPlayback)
        StopPlayback();
    if (!mIsRecording) {
        mIsRecording = 1;
        // Starting at a full interval lets the very next Record with a positive dt take a sample
        // instead of waiting a frame.
        mCurrTime = kUpdateRate;
    }
}

void AnimCarReplay::StopRecording() {
    if (mIsRecording && !gReplayFromBuffer)
        CloseFile();
    mIsRecording = 0;
    mIsFirstFrame = 1;
}

void AnimCarReplay::StopPlayback() {
    CloseFile();
    // In ring mode the flag is left alone, so Record goes on filling the ring where it stopped
    // instead of starting it again.
    if (!gReplayFromBuffer)
        mIsFirstFrame = 1;
    mIsPlayback = 0;
    // The cars playback made are the last of the recorded ones in list order.
    std::vector<ISimable *> recorded;
    // The cars are gathered before the first Kill, so the vehicle list is not walked while its
    // cars are being killed. With mRemoteCount 5 and 2 cars made, entries 4 and 3 go.
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL))
        if (static_cast<int>(recorded.size()) < mRemoteCount)
            recorded.push_back(vehicle->GetSimable());
    for (int i = 0; i < mVehiclesCreated && i < static_cast<int>(recorded.size()); ++i)
        if (ISimable *s = recorded[recorded.size() - 1 - static_cast<size_t>(i)])
            s->Kill();
    mVehiclesCreated = 0;
}

void AnimCarReplay::Record(float dt) {
    const int n = NumVehicles();
    // Ticks add up until they pass one interval, and the rest is carried over: two ticks of 0.02
    // reach 0.04, one sample is taken and 0.0067 remains. A call takes at most one sample, however
    // long its dt.
    mCurrTime += dt;
    if (!(mCurrTime > kUpdateRate))
        return;
    mCurrTime -= kUpdateRate;
    if (!mIsRecording) {
        ++mNumFramesRecorded;
        return;
    }
    if (mIsFirstFrame || (!gReplayFromBuffer && !mFile)) {
        CloseFile();
        // More cars than a recording holds are left out of it.
        const int cars = n < kMaxCars ? n : kMaxCars;
        mPacketSize = static_cast<int>(sizeof(CarAnimPackage));
        mHeaderSize = static_cast<int>(sizeof(CarAnimHeader));
        mFileTime = Sim::GetTime();
        mRemoteCount = cars;
        if (gReplayFromBuffer) {
            // The ring is allocated once and reused by later recordings; the destructor frees it.
            if (!mCarAnimBuffer) {
                // 225 frames of 12 cars make 2700 records, or 7.5 seconds of a full field at 30
                // frames a second.
                mCarAnimBufferSize = kRingFrames * kMaxCars;
                mCarAnimBuffer = new CarAnimPackage[mCarAnimBufferSize]();
            }
        } else {
            mFile = bOpen(kFileName, BOPEN_MODE_WRITE);
            if (!mFile) {
                bReleasePrintf("AnimCarReplay: \"%s\" cannot be opened for writing; nothing is recorded\n",
                               kFileName);
                // Turning the switch off sends the next Update to Idle, so the failed open and its
                // message are not repeated at every sample.
                Tweak_ICERecordingOn = 0;
                return;
            }
            // The last header field, updateRate, carries the simulation time at which the
            // recording began; OpenForReading puts it back into mFileTime.
            const CarAnimHeader h{mHeaderSize, mPacketSize, cars, mFileTime};
            bWrite(mFile, &h, sizeof h);
        }
        mNumRecordPackets = mCurrRecordPacket = 0;
        mNumFramesRecorded = 0;
        mCarAnimBufferIndex = 0;
        mIsFirstFrame = 0;
    }
    // A file never mixes car counts: the next record starts it again.
    if ((n < kMaxCars ? n : kMaxCars) != mRemoteCount) {
        mIsFirstFrame = 1;
        return;
    }
    int index = 0;
    // Records hold no car identity. DriveCars walks the same list and hands them out by position,
    // so both loops must keep the same order and limit.
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
        if (index++ >= mRemoteCount)
            break;
        const CarAnimPackage p = PackageOf(vehicle, static_cast<uint32_t>(mNumFramesRecorded));
        if (gReplayFromBuffer && mCarAnimBuffer) {
            mCarAnimBuffer[mCarAnimBufferIndex] = p;
            mCarAnimBufferIndex = (mCarAnimBufferIndex + 1) % mCarAnimBufferSize;
        } else if (mFile) {
            bWrite(mFile, &p, sizeof p);
        }
    }
    ++mNumRecordPackets;
    ++mCurrRecordPacket;
    ++mNumFramesRecorded;
    if (mNumFramesRecorded - mLastSnapshotFrame >= 16) {
        RecordInitialDamageState();
        mLastSnapshotFrame = mNumFramesRecorded;
    }
}

bool AnimCarReplay::OpenForReading() {
    if (gReplayFromBuffer) {
        mNumPlaybackPackets = mNumFramesRecorded < kRingFrames ? mNumFramesRecorded : kRingFrames;
        AnimCarReplay_gStartTime = 0.0f;
        mCarAnimBufferBase = mNumFramesRecorded > kRingFrames
                                 ? (mCarAnimBufferIndex % (mCarAnimBufferSize ? mCarAnimBufferSize : 1))
                                 : 0;
        return mCarAnimBuffer != nullptr;
    }
    if (mFile) {
        bSeek(mFile, mHeaderSize, 0);
        return true;
    }
    bFile *file = bOpen(kFileName, BOPEN_MODE_READONLY);
    if (!file) {
        mNumPlaybackPackets = 0;
        return false;
    }
    CarAnimHeader h{};
    const int size = bFileSize(file);
    const int got = bRead(file, &h, sizeof h);
    int frames = 0;
    const char *why =
        got == static_cast<int>(sizeof h) ? CheckHeader(h, size, frames) : "it is shorter than its header";
    if (why) {
        bReleasePrintf("AnimCarReplay: \"%s\" refused: %s\n", kFileName, why);
        bClose(file);
        mNumPlaybackPackets = 0;
        return false;
    }
    // Members are filled in only once the header has passed, so a refused file leaves mFile null
    // and the earlier car count in place, with just the packet count cleared.
    mFile = file;
    mFileHeader = h;
    mHeaderSize = h.headerSize;
    mPacketSize = h.packageSize;
    mRemoteCount = h.remoteCount;
    mFileTime = h.updateRate;
    mNumPlaybackPackets = frames;
    AnimCarReplay_gStartTime = 0.0f;
    // The end is the time of the last frame, one interval less than the number of frames: 31
    // frames end at about 1 second.
    AnimCarReplay_gEndTime = static_cast<float>(frames - 1) * kUpdateRate;
    return true;
}

void AnimCarReplay::ReadFrame(int frame) {
    const int cars = mRemoteCount < kMaxCars ? mRemoteCount : kMaxCars;
    for (int c = 0; c < cars; ++c) {
        // The outgoing frame is kept because DriveCars derives the velocity from the step between
        // it and the new one.
        mPreviousPackage[c] = mCurrentPackage[c];
        if (gReplayFromBuffer && mCarAnimBuffer && mCarAnimBufferSize) {
            // Frames lie one after another, one record per car. With base 0 and 3 cars, car 1 of
            // frame 2 is record 7 and its successor is record 10; the modulo carries both over the
            // end of the ring.
            const int at = (mCarAnimBufferBase + frame * mRemoteCount + c) % mCarAnimBufferSize;
            const int next = (mCarAnimBufferBase + (frame + 1) * mRemoteCount + c) % mCarAnimBufferSize;
            mCurrentPackage[c] = mCarAnimBuffer[at];
            // The last frame is its own successor, so blending holds the cars still there instead
            // of reading past the recording.
            mNextPackage[c] = frame + 1 < mNumPlaybackPackets ? mCarAnimBuffer[next] : mCarAnimBuffer[at];
        }
    }
    mCurrPlaybackPacket = frame;
    // Blending is timed from the moment the frame was loaded, so it starts at 0 with each new
    // frame.
    mLastInterpolateFrameStartTime = GetTimeElapsed();
}

void AnimCarReplay::DriveCars() {
    // The fraction of an interval since the frame was loaded: 0.01 seconds later it is 0.3. The
    // clamp stops the cars at the next frame if a new one comes late.
    const float u0 = (GetTimeElapsed() - mLastInterpolateFrameStartTime) / kUpdateRate;
    const float u = u0 < 0.0f ? 0.0f : (u0 > 1.0f ? 1.0f : u0);
    int c = 0;
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
        if (c >= mRemoteCount || c >= kMaxCars)
            break;
        const CarAnimPackage &cur = mCurrentPackage[c], &next = mNextPackage[c], &prev = mPreviousPackage[c];
        // Counted before the checks below, so a car without a body still uses up its record and
        // the cars after it keep theirs.
        ++c;
        ISimable *s = vehicle->GetSimable();
        IRigidBody *body = s ? s->GetRigidBody() : nullptr;
        IInput *input = s ? s->QueryInterface<IInput>() : nullptr;
        if (!body)
            continue;
        auto lerp = [u](float a, float b) { return a + (b - a) * u; };
        body->SetPosition(
            UMath::Vector3(lerp(cur.posx, next.posx), lerp(cur.posy, next.posy), lerp(cur.posz, next.posz)));
        body->SetOrientation(UMath::Vector4(lerp(cur.rotx, next.rotx), lerp(cur.roty, next.roty),
                                            lerp(cur.rotz, next.rotz), lerp(cur.rotw, next.rotw)));
        // The distance covered since the previous frame over one interval: a step of 1 unit gives
        // about 30 units a second.
        body->SetLinearVelocity(UMath::Vector3((cur.posx - prev.posx) / kUpdateRate,
                                               (cur.posy - prev.posy) / kUpdateRate,
                                               (cur.posz - prev.posz) / kUpdateRate));
        // Inputs are taken from the current frame without blending, and the nitrous value turns
        // back from 0 or 1 into a flag.
        if (input) {
            input->SetControlSteering(cur.steering);
            input->SetControlGas(cur.gas);
            input->SetControlBrake(cur.brakes);
            input->SetControlClutch(cur.clutch);
            input->SetControlHandBrake(cur.ebrakes);
            input->SetControlNOS(cur.nos != 0.0f);
        }
        if (cur.gas <= 0.0001f)
            body->SetAngularVelocity(UMath::Vector3(0, 0, 0));
        // s cannot be null here, since the body tested above was obtained through it.
        if (ITransmission *t = s->QueryInterface<ITransmission>()) {
            t->SetTransmissionOverride(OVERRIDE_MANUAL);
            // Comparing with the present gear keeps the shift from being requested again on every
            // tick while the clutch value stays the same.
            if (cur.clutch > 0.0f && t->GetGear() != G_NEUTRAL)
                t->Shift(G_NEUTRAL);
            else if (cur.clutch == 0.0f && t->GetGear() == G_NEUTRAL)
                t->Shift(G_FIRST);
        }
    }
}

void AnimCarReplay::Playback(float dt) {
    if (!mIsPaused)
        mPlayTime += dt;
    // A running recording has cleared this flag and StopRecording sets it, so recording must be
    // stopped before StartPlayback for the ring to be measured and the clock started here.
    if (mIsFirstFrame) {
        // Cars missing from the recording's count: the recorded list's, then
        // the stand-in car.
        if (NumVehicles() < mRemoteCount)
            mVehiclesCreated += InitVehicleList();
        // Ends at the recorded count, at 12 cars, or at the first car that cannot be made, since
        // the count would then not rise.
        while (NumVehicles() < mRemoteCount && NumVehicles() < kMaxCars) {
            const Attrib::Gen::pvehicle stand(Attrib::StringToKey("350z_track"));
            const UMath::Vector3 direction(1.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f);
            VehicleParams params(nullptr, DRIVER_NIS, stand, direction, position, VPF_SNAP_TO_GROUND);
            if (!stand.GetConstCollection() || !UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
                                                   UCrc32(stringhash32("PVehicle")), params))
                break;
            ++mVehiclesCreated;
        }
        int c = 0;
        for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
            if (c++ >= mRemoteCount)
                break;
            vehicle->SetSpeed(0.0f);
            if (ISimable *s = vehicle->GetSimable())
                if (IRigidBody *body = s->GetRigidBody()) {
                    body->SetLinearVelocity(UMath::Vector3(0, 0, 0));
                    body->SetAngularVelocity(UMath::Vector3(0, 0, 0));
                }
        }
        OpenForReading();
        mIsFirstFrame = 0;
        mBaseTime = Sim::GetTime() - (AnimCarReplay_gStartTime > 0.0f ? AnimCarReplay_gStartTime : 0.0f);
        // No wanted frame is -1 once there are packets, so this forces a ReadFrame on the first
        // step.
        mCurrPlaybackPacket = -1;
    }
    // Moving the base along with the clock keeps the difference between them, and so the frame
    // shown, unchanged during a pause.
    if (mIsPaused || Sim::GetState() != Sim::STATE_ACTIVE)
        mBaseTime += dt;
    // Must come before the clamping below, which would turn 0 packets into frame -1.
    if (mNumPlaybackPackets < 1) {
        StopPlayback();
        return;
    }
    float t = Sim::GetTime() - mBaseTime;
    const float end = static_cast<float>(mNumPlaybackPackets - 1) * kUpdateRate;
    t = t < 0.0f ? 0.0f : (t > end ? end : t);
    // Truncation picks the frame already reached: 0.5 seconds gives 15.00001, so frame 15.
    int wanted = static_cast<int>(t * kFramesPerSecond);
    if (wanted > mNumPlaybackPackets - 1)
        wanted = mNumPlaybackPackets - 1;
    if (mCurrPlaybackPacket != wanted)
        ReadFrame(wanted);
    DriveCars();
    // Playback lasts only while an NIS exists; without one it ends after this single step.
    if (!INIS::mInstance || wanted >= mNumPlaybackPackets - 1) {
        StopPlayback();
        StartRecording();
    }
}

unsigned int AnimCarReplay::GetSceneHash() {
    return bStringHash("Recorded0001");
}

void AnimCarReplay::HandleCameraFinished() {
    if (IsPlaying())
        Pause();
    // Places the clock one frame beyond the total length, so the elapsed time reads as past the
    // end.
    SetTime(GetTimeTotalLength() + 0.033333335f);
}

float AnimCarReplay::GetTimeTotalLength() {
    if (mIsFirstFrame && !mFile && !gReplayFromBuffer)
        OpenForReading();
    // The length stops five packets short of the recording: 65 packets give 2 seconds, not 2.17.
    return static_cast<float>(mNumPlaybackPackets - 5) * kUpdateRate;
}

float AnimCarReplay::GetTimeElapsed() {
    return Sim::GetTime() - mBaseTime + static_cast<float>(mInitStatePacketOffset) * kUpdateRate;
}

void AnimCarReplay::SetTime(float t) {
    // The inverse of GetTimeElapsed while mInitStatePacketOffset is 0: the base is put t seconds
    // before now.
    mBaseTime = Sim::GetTime() - t;
}

const ICE::Matrix4 &AnimCarReplay::GetOrientation() {
    ICE::IdentityMatrix(&mOrientation);
    return mOrientation;
}

const ICE::Vector3 &AnimCarReplay::GetPosition() {
    mPosition = ICE::Vector3{0, 0, 0};
    return mPosition;
}

// Makes a car for every usable key, not just for the cars that are missing. The caller adds the
// result to mVehiclesCreated, from which StopPlayback knows how many to kill.
int AnimCarReplay::InitVehicleList() {
    const Attrib::Gen::nis recorded(Attrib::StringToKey("recorded"));
    int made = 0;
    for (unsigned int i = 0; i < recorded.Num_RaceCar(); ++i) {
        const unsigned int key = recorded.RaceCar(i);
        if (key == 0 || key == kDefaultCarKey)
            continue;
        const Attrib::Gen::pvehicle vehicle(key);
        if (!vehicle.GetConstCollection())
            continue;
        const UMath::Vector3 direction(1.0f, 0.0f, 0.0f), position(0.0f, 0.0f, 0.0f);
        VehicleParams params(nullptr, DRIVER_NIS, vehicle, direction, position, VPF_SNAP_TO_GROUND);
        if (UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")),
                                                                        params))
            ++made;
    }
    return made;
}

CarRecorder::CarRecorder() {
    mTask = AddTask(Schedule::WorldUpdate, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mTask, "RecordPlayer");
}

CarRecorder::~CarRecorder() {
    RemoveTask(mTask);
    // The race's recording ends with it: what it wrote reaches the file.
    if (TheAnimCarReplay.mIsRecording)
        TheAnimCarReplay.StopRecording();
}

Sim::IEntity *CarRecorder::Construct(Sim::Param) {
    CarRecorder *recorder = new CarRecorder;
    return recorder ? static_cast<Sim::IEntity *>(recorder) : nullptr;
}

bool CarRecorder::OnTask(HSIMTASK task, float dt) {
    // Tasks other than the recorder's own belong to the base class.
    if (task != mTask)
        return Sim::Entity::OnTask(task, dt);
    TheAnimCarReplay.Update(dt);
    return true;
}
