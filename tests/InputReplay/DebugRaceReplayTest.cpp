// The debug race driven from a pad: a run of the whole game in this process
// (start-up, the direct race on the sample disc, the main loop) captures a
// virtual pad's steering, throttle and brake into its input log; the program then
// replays the log by itself and must take the same path, frame for frame.

#include "InputReplay/DebugRaceCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

// 5 s at 60 fields a second: down the start straight, leaving room to brake
// before the wall at the map's end.
constexpr int kThrottleFrames = 300;
constexpr int kBrakeFrames = 300; // 5 s
constexpr int kSteerFrames = 45;  // half lock to the left as the brake goes on

// The player's car's heading in the track frame (x along the start straight,
// y to its left): the simulation's (x, y, z) is the track's (-y, z, x).
bool PlayerHeading(float &x, float &y) {
    const IVehicle *car = IVehicle::First(VEHICLE_PLAYERS);
    const ISimable *simable = car ? car->GetSimable() : nullptr;
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!body)
        return false;
    UMath::Vector3 f;
    body->GetForwardVector(f);
    x = f.z;
    y = -f.x;
    return true;
}

} // namespace

// The capture, as the program's own run would go with a player at the pad:
// the program's switches, logs and start, then its loop one pass at a time,
// the pad moved between passes. Runs in this program started afresh (the
// game cannot be shut down again, and starts only in a process that no
// other test has touched); its exit status says how far it got.
[[noreturn]] void CaptureDebugRace(const std::string &disc, const std::string &logs, const std::string &out) {
    SDL_Joystick *pad = PadRun::Start(out);
    EventSys::PrintEvents = 1;
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFEPlayerCar", "vantor", problem, sizeof(problem)))
        _exit(13);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // The program's own name, as the program prints it.
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto pass = [&] { run.Passes(1); };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        pass();
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    for (int i = 0; i < kThrottleFrames; ++i)
        pass();
    // Braking, the car is steered left for a while; the turn goes to a file of
    // its own, as the capture's print must stay what the replay prints.
    float before[2], after[2];
    if (!PlayerHeading(before[0], before[1]))
        _exit(17);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    for (int i = 0; i < kSteerFrames; ++i)
        pass();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    if (!PlayerHeading(after[0], after[1]))
        _exit(18);
    if (FILE *turn = std::fopen((out + ".turn").c_str(), "w")) {
        std::fprintf(turn, "%.6f %.6f %.6f %.6f\n", before[0], before[1], after[0], after[1]);
        std::fclose(turn);
    }
    for (int i = kSteerFrames; i < kBrakeFrames; ++i)
        pass();
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

ProgramRun Replay(const std::string &disc, const std::string &logs) {
    return RunProgram(kReplayKill + BuildDir() +
                      "/torqueway --headless --SkipFE 1 --SkipFEPlayerCar vantor --log-events --replay '" +
                      logs + "' --disc '" + disc + "' 2>&1");
}

TEST(DebugRace, APadsThrottleAndBrakeReplayInTheProgramWithItsShiftsAndChecksums) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureDebugRace, disc, "tw-debugrace");
    ASSERT_TRUE(capture.Ended());
    const std::string &logs = capture.Folder.Path;
    const std::string &out = capture.Out;
    const std::string &captured = capture.Output;

    // Steering left turned the car left: its heading swung anticlockwise seen
    // from above (the track frame's z is up).
    float b[2] = {}, a[2] = {};
    ASSERT_EQ(std::sscanf(ReadText(out + ".turn").c_str(), "%f %f %f %f", &b[0], &b[1], &a[0], &a[1]), 4);
    const float turn = std::atan2(b[0] * a[1] - b[1] * a[0], b[0] * a[0] + b[1] * a[1]);
    EXPECT_GT(turn, 0.05f) << "turned by " << turn << " from heading (" << b[0] << ", " << b[1] << ") to ("
                           << a[0] << ", " << a[1] << ")";

    // The automatic box went up through the gears under the pad's throttle.
    const std::vector<std::string> shifts = Lines(captured, "Event: EPlayerShift ");
    ASSERT_GE(shifts.size(), 2u) << captured.substr(0, 4000);
    EXPECT_NE(shifts[0].find("fAutomatic=1 fFrom=2 fTo=3"), std::string::npos) << shifts[0];
    EXPECT_NE(shifts[1].find("fAutomatic=1 fFrom=3 fTo=4"), std::string::npos) << shifts[1];

    const ProgramRun replay = Replay(disc, logs);
    ASSERT_EQ(replay.Status, 0) << replay.Output.substr(
        replay.Output.size() > 4000 ? replay.Output.size() - 4000 : 0);
    // Every frame of the log compared, the whole drive included.
    const int frames = MatchedFrames(replay.Output);
    ASSERT_GE(frames, 0) << replay.Output;
    EXPECT_GE(frames, kThrottleFrames + kBrakeFrames);
    // It drove off down the track, as in the capture: past the world's edge,
    // where the car is reset onto the track's roads, or still away from its start.
    const std::vector<std::string> ends = Lines(replay.Output, "torqueway: player 1's car at ");
    ASSERT_EQ(ends.size(), 1u) << replay.Output;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(ends[0].c_str(), "torqueway: player 1's car at (%f, %f, %f)", &x, &y, &z), 3);
    const bool reset = !Lines(replay.Output, "Event: EVehicleReset ").empty();
    EXPECT_GT(x * x + z * z, (reset ? 20.0f : 100.0f) * (reset ? 20.0f : 100.0f)) << ends[0];
    EXPECT_EQ(Lines(replay.Output, "Event: EPlayerShift "), shifts);
    // Line for line what the capture printed, the event print included; the
    // program adds only its disc, its memory cards, the replay's own lines, its closing lines
    // and that it draws no pixels, and its command line is its own.
    auto commandLine = [](const std::string &line) {
        unsigned index = 0;
        char quote = 0;
        return line.rfind("main() argc = ", 0) == 0 ||
               std::sscanf(line.c_str(), "    %u : %c", &index, &quote) == 2;
    };
    std::vector<std::string> replayed, printed;
    for (const std::string &line : Lines(replay.Output, ""))
        if (line.rfind("Disc: ", 0) != 0 && line.rfind("Memory card ", 0) != 0 &&
            line.rfind("Ridero Build Version: ", 0) != 0 && line.rfind("Ridero: replay of ", 0) != 0 &&
            line.rfind("torqueway: ", 0) != 0 &&
            line.rfind("Display: headless without --capture-frames", 0) != 0 && !commandLine(line))
            replayed.push_back(line);
    for (const std::string &line : Lines(captured, ""))
        if (!commandLine(line))
            printed.push_back(line);
    EXPECT_EQ(replayed.size(), printed.size());
    for (size_t i = 0; i < std::min(replayed.size(), printed.size()); ++i)
        ASSERT_EQ(replayed[i], printed[i]) << "line " << i + 1 << " of the capture";
}

} // namespace
