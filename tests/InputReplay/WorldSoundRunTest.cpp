// What the car meets, driven from a pad on the sample track's start straight
// and heard in the captured sound: the car rubs along the west wall (a held
// scrape), runs down the straight and crashes at the pit lane's mouth (an
// impact of the heaviest tier); in a shorter drive it glances off the wall (an
// impact of the lightest). The program replays the first drive's log with
// its sound captured: the same sound, sample for sample.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/WorldSoundRunCapture.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Host/audio/Audio.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/SndLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One leg of the drive at full throttle: toward a point of the track frame
// (x along the start straight, y to its left) for at most some passes, or
// until within 3 m of it, using at most some of the steering's reach.
struct Leg {
    float X, Y;
    int Passes;
    float Lock;
};

// Into the west wall at a slant, along it (held against it) to its end, then
// down the straight toward the pit lane.
const Leg kDrive[] = {{20.0f, 15.0f, 130, 0.5f}, {50.0f, 14.5f, 120, 0.5f}, {200.0f, 17.0f, 400, 0.5f}};
// The same start turning harder: the car glances off the wall (an impact of
// the lightest tier) and rubs along it a while.
const Leg kSoftDrive[] = {{20.0f, 15.0f, 130, 0.7f}, {50.0f, 14.5f, 60, 0.5f}};

// The player's car in the track frame: position, the way it goes and speed.
bool Car(float &x, float &y, float &hx, float &hy, float &speed) {
    const IVehicle *car = IVehicle::First(VEHICLE_PLAYERS);
    const ISimable *simable = car ? car->GetSimable() : nullptr;
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!body)
        return false;
    const UMath::Vector3 &p = body->GetPosition();
    const UMath::Vector3 &v = body->GetLinearVelocity();
    UMath::Vector3 f;
    body->GetForwardVector(f);
    x = p.z;
    y = -p.x;
    speed = std::sqrt(v.x * v.x + v.z * v.z);
    // A sliding car's nose points elsewhere: steer by its course once it moves.
    hx = speed > 3.0f ? v.z / speed : f.z;
    hy = speed > 3.0f ? -v.x / speed : -f.x;
    return true;
}

} // namespace

[[noreturn]] void CaptureWorldSoundRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, bool soft) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFEPlayerCar", "vantor", problem, sizeof(problem)))
        _exit(13);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // Nobody sees the frames unless they are written (TW_WALK_FRAMES).
    Host::Gs::SetDrawPixels(std::getenv("TW_WALK_FRAMES") != nullptr);
    // As the program's --capture-sound and --log-sound.
    if (!Host::Audio::StartCapture((logs + "/drive.wav").c_str(), problem, sizeof(problem)))
        _exit(15);
    gLogSound = 1;
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    const Leg *legs = soft ? kSoftDrive : kDrive;
    const size_t count = soft ? std::size(kSoftDrive) : std::size(kDrive);
    for (const Leg *leg = legs; leg < legs + count; ++leg) {
        for (int i = 0; i < leg->Passes; ++i) {
            float x, y, hx, hy, speed;
            if (!Car(x, y, hx, hy, speed))
                _exit(17);
            // Toward the point, gently at speed: a car on full lock slides.
            const float dx = leg->X - x, dy = leg->Y - y;
            if (dx * dx + dy * dy < 9.0f)
                break;
            const float turn =
                std::atan2(hx * dy - hy * dx, hx * dx + hy * dy) * 30.0f / std::fmax(speed, 10.0f);
            const float steer = std::fmax(-leg->Lock, std::fmin(leg->Lock, turn));
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                       static_cast<Sint16>(-steer * 32767.0f));
            if (i % 50 == 0)
                bPrintf("test: at (%.1f, %.1f), %.1f m/s\n", static_cast<double>(x), static_cast<double>(y),
                        static_cast<double>(speed));
            run.Passes(1);
        }
    }
    Ridero::Save();
    Ridero::StopCapturing();
    Host::Audio::StopCapture();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

constexpr double kRate = 48000.0;

struct Capture {
    std::vector<int16_t> Left, Right;
};

Capture ReadWav(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Capture c;
    for (size_t i = 44; i + 3 < file.size(); i += 4) {
        c.Left.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
        c.Right.push_back(static_cast<int16_t>(file[i + 2] | (file[i + 3] << 8)));
    }
    return c;
}

// The RMS from `from` to `to` seconds of the channels' sum (mid) or
// difference (side, what is not in the middle).
double Rms(const Capture &c, double from, double to, bool side) {
    const size_t a = static_cast<size_t>(std::fmax(0.0, from) * kRate);
    const size_t b = std::min(c.Left.size(), static_cast<size_t>(std::fmax(0.0, to) * kRate));
    double e = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = side ? (c.Left[i] - c.Right[i]) / 2.0 : (c.Left[i] + c.Right[i]) / 2.0;
        e += v * v;
    }
    return b > a ? std::sqrt(e / static_cast<double>(b - a)) : 0.0;
}

// Where in the capture a logged line says its frame lies.
double CapturedAt(const std::string &line) {
    const size_t at = line.find("captured sound at ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + std::strlen("captured sound at "));
}

// The first 2 ms stretch from 50 ms before `at` on whose level is twice the
// level of the 200 ms before that: where a sound sets in; -1 when none.
double Onset(const Capture &c, double at) {
    const double base = Rms(c, at - 0.25, at - 0.05, false);
    for (double t = at - 0.05; t < at + 0.2; t += 0.002)
        if (Rms(c, t, t + 0.002, false) > 2.0 * base)
            return t;
    return -1.0;
}

// How much the 50 ms from `at` on stand out from the 200 ms before: the RMS
// of the energy they have more.
double Excess(const Capture &c, double at) {
    const double before = Rms(c, at - 0.25, at - 0.05, false), after = Rms(c, at, at + 0.05, false);
    return std::sqrt(std::fmax(0.0, after * after - before * before));
}

TEST(WorldSoundRun, AWallScrapeAndImpactsByTheirTierAreHeardWhereTheLogSaysAndTheReplaySoundsTheSame) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureWorldSoundRun, disc, "tw-worldsound");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    const Capture sound = ReadWav(capture.Folder.Path + "/drive.wav");
    ASSERT_GT(sound.Left.size(), static_cast<size_t>(10 * kRate)) << Tail(captured);

    // The crash: an impact of the last tier, heard within 25 ms of where
    // its frame lies in the capture.
    const std::vector<std::string> tiers = Lines(captured, "Sound: collision: impact tier ");
    const std::vector<std::string> impacts = Lines(captured, "Sound: collision: state ");
    std::vector<std::string> played;
    for (const std::string &l : impacts)
        if (l.find(" plays an impact ") != std::string::npos)
            played.push_back(l);
    ASSERT_EQ(played.size(), 1u) << ::testing::PrintToString(impacts);
    ASSERT_EQ(tiers.size(), 1u);
    EXPECT_EQ(tiers[0].rfind("Sound: collision: impact tier 3 of 4, ", 0), 0u) << tiers[0];
    const double hit = CapturedAt(played[0]);
    ASSERT_GT(hit, 0.0) << played[0];
    const double onset = Onset(sound, hit);
    EXPECT_GE(onset, hit - 0.005) << played[0];
    EXPECT_LE(onset, hit + 0.025) << played[0] << ": set in at " << onset;

    // A glancing touch of the same wall is of the lightest tier, and its
    // first 50 ms stand out from what went before far less than the crash's.
    const CaptureRun glance(kCaptureWorldSoundSoftRun, disc, "tw-worldsound-soft");
    ASSERT_TRUE(glance.Ended());
    const Capture touched = ReadWav(glance.Folder.Path + "/drive.wav");
    const std::vector<std::string> light = Lines(glance.Output, "Sound: collision: impact tier ");
    std::vector<std::string> touches;
    for (const std::string &l : Lines(glance.Output, "Sound: collision: state "))
        if (l.find(" plays an impact ") != std::string::npos)
            touches.push_back(l);
    ASSERT_EQ(touches.size(), 1u) << Tail(glance.Output);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light[0].rfind("Sound: collision: impact tier 0 of 4, ", 0), 0u) << light[0];
    const double touch = CapturedAt(touches[0]);
    ASSERT_GT(touch, 0.0) << touches[0];
    const double heavy = Excess(sound, hit), slight = Excess(touched, touch);
    EXPECT_GT(heavy, 3.0 * slight) << "the crash " << heavy << ", the touch " << slight;
    EXPECT_GT(slight, 0.0) << "the touch is heard";

    // The scrapes along the wall, on the car's left: off the middle of the
    // sound while held, and gone once the last has ended.
    std::vector<double> holds, ends;
    for (const std::string &l : impacts) {
        if (l.find(" holds a scrape (surface 1)") != std::string::npos)
            holds.push_back(CapturedAt(l));
        if (l.find("'s scrape ends ") != std::string::npos)
            ends.push_back(CapturedAt(l));
    }
    ASSERT_GE(holds.size(), 2u) << ::testing::PrintToString(impacts);
    ASSERT_GE(ends.size(), 2u);
    const double first = holds[0];
    double last = ends[0];
    for (size_t i = 1; i < ends.size() && i < holds.size() && holds[i] < last; ++i)
        last = ends[i];
    ASSERT_GT(last - first, 1.0) << "the wall is a metre and more of scraping";
    const double held = Rms(sound, first + 0.05, last - 0.5, true);
    const double after = Rms(sound, last + 0.1, last + 0.5, true);
    EXPECT_GT(held, 3.0 * after) << "held " << first << " to " << last << " s";

    // The replay's sound is the capture's, with the same collisions logged.
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() +
                   "/torqueway --headless --SkipFE 1 --SkipFEPlayerCar vantor --log-sound --replay '" +
                   capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" +
                   disc + "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 650) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Sound: collision: "), Lines(captured, "Sound: collision: "));
    const Capture again = ReadWav(wav);
    ASSERT_GE(again.Left.size(), sound.Left.size());
    EXPECT_TRUE(std::equal(sound.Left.begin(), sound.Left.end(), again.Left.begin()) &&
                std::equal(sound.Right.begin(), sound.Right.end(), again.Right.begin()))
        << "the replay sounds otherwise";
}

} // namespace
