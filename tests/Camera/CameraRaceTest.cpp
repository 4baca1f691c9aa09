// A race of the whole game on the sample disc, seen through view 1's
// driving camera: the sample car at full throttle from a virtual pad for
// 7 s on the close view, then reset. The run goes in this program started
// afresh (the game starts once in a process) and prints one line a frame:
// the car's matrix and the camera's eye. A frame with the sample model
// drawn at the car's matrix by a world-pass module shows where the model
// lands in the picture and where the camera's matrix and field of view
// put its box.

#include "Camera/CameraRace.hpp"
#include "Support/ProgramOutput.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Camera/Camera.hpp"
#include "Database/FEOptions.hpp"
#include "Generated/Messages/MICECameraFinished.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eSunE.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/LensFlare.hpp"
#include "Render/View.hpp"
#include "World/CarRender.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldRender.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 7 s at 60 fields a second: down the start straight and past its end,
// about 20 m short of the wall at the map's end (met after 7.5 s).
constexpr int kThrottleFrames = 420;
constexpr int kAfterReset = 30;
// The flyby's passes at most: its take lasts 4 s.
constexpr int kFlybyLimit = 600;
constexpr unsigned int kGameplayPort = 0x20D60DBFu;

// The race's world module: the sample model at the car's matrix in view 1,
// with the camera key and the car matrix it was drawn with.
struct ModelShot {
    eModel *Model = nullptr;
    const bMatrix4 *Car = nullptr;
    bool Drawn = false;
    bMatrix4 CarMatrix{}, CameraMatrix{};
    unsigned FieldOfView = 0;
    float AspectX = 0, AspectY = 0;
    int ScissorX = 0, ScissorY = 0, ScissorW = 0, ScissorH = 0;
} gShot;

void DrawAtTheCar(View *view) {
    if (!view || view->GetID() != EVIEW_PLAYER1 || !gShot.Model || !gShot.Car || !view->GetCamera())
        return;
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    eRenderTarget *target = view->GetRenderTarget();
    if (!m || !target)
        return;
    *m = *gShot.Car;
    view->Render(gShot.Model, m, nullptr, 0, nullptr, nullptr, nullptr);
    gShot.Drawn = true;
    gShot.CarMatrix = *m;
    const CameraParams &key = view->GetCamera()->GetCurrentKey();
    gShot.CameraMatrix = key.Matrix;
    gShot.FieldOfView = key.FieldOfView;
    gShot.AspectX = target->AspectRatioX, gShot.AspectY = target->AspectRatioY;
    gShot.ScissorX = target->ScissorX, gShot.ScissorY = target->ScissorY;
    gShot.ScissorW = target->ScissorW, gShot.ScissorH = target->ScissorH;
}

void PrintFrame(const char *tag, int frame, const bMatrix4 &car) {
    const bVector3 &eye = *Player1Camera.GetPosition();
    bPrintf("%s %d car %.9g %.9g %.9g fwd %.9g %.9g %.9g up %.9g %.9g %.9g eye %.9g %.9g %.9g\n", tag, frame,
            car.v3.x, car.v3.y, car.v3.z, car.v0.x, car.v0.y, car.v0.z, car.v2.x, car.v2.y, car.v2.z, eye.x,
            eye.y, eye.z);
}

// The picture's lit box and the model box's corners through the car matrix,
// the camera matrix and the view's projection, in pixels.
void PrintModelShot(const Host::Display::Picture &p) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x)
            if (p.Pixels[size_t(y) * p.Width + x] & 0xFFFFFF) {
                x0 = std::min(x0, int(x)), x1 = std::max(x1, int(x));
                y0 = std::min(y0, int(y)), y1 = std::max(y1, int(y));
            }
    const eSolid *solid = gShot.Model->GetSolid();
    const float t =
        bSin(static_cast<bAngle>(gShot.FieldOfView >> 1)) / bCos(static_cast<bAngle>(gShot.FieldOfView >> 1));
    const float h = static_cast<float>(gShot.ScissorW >> 1) / t;
    float px0 = 1e9f, py0 = 1e9f, px1 = -1e9f, py1 = -1e9f;
    bool infront = true;
    for (int c = 0; c < 8; ++c) {
        const bVector3 local(c & 1 ? solid->AABBMax[0] : solid->AABBMin[0],
                             c & 2 ? solid->AABBMax[1] : solid->AABBMin[1],
                             c & 4 ? solid->AABBMax[2] : solid->AABBMin[2]);
        bVector3 world, v;
        eMulVector(&world, &gShot.CarMatrix, &local);
        eMulVector(&v, &gShot.CameraMatrix, &world);
        infront = infront && v.z > 0.5f;
        // About the view's own centre: the picture shows the frame buffer's
        // top rows only (it is a few rows short), so its middle is not it.
        const float sx = gShot.ScissorX + (gShot.ScissorW >> 1) + gShot.AspectX * h * v.x / v.z;
        const float sy = gShot.ScissorY + (gShot.ScissorH >> 1) + gShot.AspectY * h * v.y / v.z;
        px0 = std::min(px0, sx), px1 = std::max(px1, sx), py0 = std::min(py0, sy), py1 = std::max(py1, sy);
    }
    bPrintf("model drawn %d infront %d picture %u %u lit %d %d %d %d projected %.3f %.3f %.3f %.3f\n",
            gShot.Drawn ? 1 : 0, infront ? 1 : 0, p.Width, p.Height, x0, y0, x1 + 1, y1 + 1, px0, py0, px1,
            py1);
}

} // namespace

[[noreturn]] void RunCameraRace(const std::string &disc, const std::string &out) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
        _exit(10);
    if (TestSupport::StartHeadlessSDL() != 0)
        _exit(11);
    SDL_Joystick *pad = TestSupport::AttachVirtualPad();
    if (!pad)
        _exit(12);
    EnableReleasePrintf = 1;
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFEPlayerCar", "kestrel", problem, sizeof(problem)))
        _exit(13);
    Host::Display::SetHeadless(true);
    if (!Host::HostFiles::SetRoot(disc.c_str()))
        _exit(14);
    char name[] = "torqueway";
    char *args[1] = {name};
    StartGame(1, args);
    const float fieldMs = GetVideoMode() == MODE_PAL ? 20.0f : 1000.0f / 60.0f;
    auto pass = [&] { RunMainLoop(1, fieldMs, false); };
    int loading = 0;
    for (; loading < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++loading)
        pass();
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(15);
    // The disc's reads run on the host's threads, so the passes before the
    // race can differ from run to run.
    bPrintf("racing after %d pass(es)\n", loading);
    IPlayer *player = FirstLocalPlayer();
    ISimable *simable = player ? player->GetSimable() : nullptr;
    PlayerSettings *settings = player ? player->GetSettings() : nullptr;
    if (!simable || !settings)
        _exit(16);
    // The close view, whatever the race's family.
    settings->CurCam = PSC_CLOSE;
    settings->SpeedCarCamera = settings->GripCarCamera = settings->DragCarCamera = settings->DriftCarCamera =
        PSC_CLOSE;
    WorldConn::Reference car(simable->GetWorldID());
    // Models live in the game's memory (their list links are offsets).
    eModel *model = new eModel;
    if (model)
        model->Init(bStringHash("SAMPLE_BOX"));
    if (!car.GetMatrix() || !model || !model->GetSolid())
        _exit(17);

    // The race opens on the sample flyby; the driving camera follows it.
    Catch<MICECameraFinished> finished{EventSys::Hash32(kGameplayPort)};
    View *view1 = View::GetView(EVIEW_PLAYER1);
    auto front = [&] {
        const CameraMover *m = view1->GetFirstCameraMover();
        return m ? static_cast<int>(m->GetType()) : -1;
    };
    for (int i = 1; i <= kFlybyLimit && front() != CM_DRIVE_CUBIC; ++i) {
        pass();
        const Camera *c = view1->GetCamera();
        bPrintf("flyby %d world %.4f mover %d letterbox %.4f\n", i,
                static_cast<double>(WorldTimer.GetSeconds()), front(),
                c ? static_cast<double>(c->GetLetterBox()) : -1.0);
    }
    bPrintf("flyby ends with mover %d, letterbox %.4f; %d finish message(s)\n", front(),
            static_cast<double>(view1->GetCamera()->GetLetterBox()), static_cast<int>(finished.mGot.size()));

    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    for (int i = 1; i <= kThrottleFrames; ++i) {
        pass();
        PrintFrame("frame", i, *car.GetMatrix());
    }
    // One frame with the model at the car, on black: no sky, scenery, sun,
    // lens flare, light flares or particles behind it, and not the car
    // itself around it.
    gShot.Model = model;
    gShot.Car = car.GetMatrix();
    WorldModelsHook = DrawAtTheCar;
    DrawSky = 0;
    DrawWorld = 0;
    num_sun_layers = 0;
    ScreenLensFlare.blendModifier = 0.0f;
    DrawCars = 0;
    DrawLightFlares = 0;
    EnableParticleSystem = 0;
    pass();
    DrawCars = 1;
    DrawLightFlares = 1;
    EnableParticleSystem = 1;
    WorldModelsHook = nullptr;
    DrawSky = 1;
    DrawWorld = 1;
    num_sun_layers = 3;
    ScreenLensFlare.blendModifier = 1.0f;
    eWaitUntilRenderingDone();
    Host::Display::Picture picture;
    Host::Display::ReadOutNow(&picture);
    PrintModelShot(picture);

    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    IResetable *reset = simable->QueryInterface<IResetable>();
    bPrintf("reset %d\n", reset && reset->ResetVehicle(true) ? 1 : 0);
    for (int i = 1; i <= kAfterReset; ++i) {
        pass();
        PrintFrame("after", i, *car.GetMatrix());
    }
    bPrintf("finish messages %d\n", static_cast<int>(finished.mGot.size()));
    model->UnInit();
    delete model;
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using TestSupport::BuildDir;
using TestSupport::Lines;
using TestSupport::ReadText;

struct Sample {
    int Frame = 0;
    float Car[3]{}, Fwd[3]{}, Up[3]{}, Eye[3]{};
    // The eye along the car's heading on the ground and above the car.
    float Behind() const {
        float fx = Fwd[0], fy = Fwd[1];
        const float len = std::sqrt(fx * fx + fy * fy);
        fx /= len, fy /= len;
        return -((Eye[0] - Car[0]) * fx + (Eye[1] - Car[1]) * fy);
    }
    float Above() const { return Eye[2] - Car[2]; }
};

std::vector<Sample> Samples(const std::string &text, const char *tag) {
    std::vector<Sample> out;
    const std::string format = std::string(tag) + " %d car %f %f %f fwd %f %f %f up %f %f %f eye %f %f %f";
    for (const std::string &line : Lines(text, std::string(tag) + " ")) {
        Sample s;
        if (std::sscanf(line.c_str(), format.c_str(), &s.Frame, &s.Car[0], &s.Car[1], &s.Car[2], &s.Fwd[0],
                        &s.Fwd[1], &s.Fwd[2], &s.Up[0], &s.Up[1], &s.Up[2], &s.Eye[0], &s.Eye[1],
                        &s.Eye[2]) == 13)
            out.push_back(s);
    }
    return out;
}

struct RaceRun {
    int Status = -1;
    std::string Output;
};

// The race in a fresh copy of this program, killed after two minutes (ten
// in the sanitizer build, which runs it several times slower).
#ifdef TW_ASAN
constexpr int kRaceKillSeconds = 600;
#else
constexpr int kRaceKillSeconds = 120;
#endif

RaceRun RaceOnce(const std::string &out) {
    RaceRun r;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return r;
    if (child == 0) {
        const std::string disc = BuildDir() + "/disc";
        execl("/proc/self/exe", "test_Camera", kCameraRace, disc.c_str(), out.c_str(),
              static_cast<char *>(nullptr));
        _exit(9);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRaceKillSeconds);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        r.Output = "killed after " + std::to_string(kRaceKillSeconds) + " s\n";
    }
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Output += ReadText(out);
    return r;
}

std::string Tail(const std::string &s) {
    return s.substr(s.size() > 4000 ? s.size() - 4000 : 0);
}

class CameraRace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/tw-camerarace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        first = RaceOnce(folder + "/first.txt");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    static std::string folder;
    static RaceRun first;
};
std::string CameraRace::folder;
RaceRun CameraRace::first;

// The race opens on the sample flyby: the cinematic camera holds view 1 for
// the take's 4 s with its letterbox at a tenth of the view, then the
// driving camera comes back, the letterbox goes and the gameplay port hears
// once that the cinematic camera finished.
TEST_F(CameraRace, TheRaceOpensOnTheSampleFlybyThenDrives) {
    ASSERT_EQ(first.Status, 0) << Tail(first.Output);
    EXPECT_NE(first.Output.find("CameraAI: view 1 plays a cinematic take of 4.00 s"), std::string::npos)
        << Tail(first.Output);
    int passes = 0, banded = 0;
    float lastShot = -1.0f;
    for (const std::string &line : Lines(first.Output, "flyby ")) {
        int i = 0, mover = 0;
        float world = 0.0f, letterbox = 0.0f;
        if (std::sscanf(line.c_str(), "flyby %d world %f mover %d letterbox %f", &i, &world, &mover,
                        &letterbox) != 4)
            continue;
        ++passes;
        if (mover != CM_ICE)
            continue;
        lastShot = world;
        if (std::fabs(letterbox - 0.1f) < 1e-5f)
            ++banded;
    }
    // The take starts with the race's world clock and plays for 4 s of it.
    EXPECT_GT(passes, 0) << Tail(first.Output);
    EXPECT_GE(lastShot, 3.9f) << Tail(first.Output);
    EXPECT_LE(lastShot, 4.1f) << Tail(first.Output);
    EXPECT_GE(banded, passes - 2);
    int mover = -1, messages = -1;
    float letterbox = -1.0f;
    const std::vector<std::string> ends = Lines(first.Output, "flyby ends ");
    ASSERT_EQ(ends.size(), size_t(1)) << Tail(first.Output);
    ASSERT_EQ(std::sscanf(ends[0].c_str(), "flyby ends with mover %d, letterbox %f; %d finish", &mover,
                          &letterbox, &messages),
              3);
    EXPECT_EQ(mover, CM_DRIVE_CUBIC);
    EXPECT_EQ(letterbox, 0.0f);
    EXPECT_EQ(messages, 1);
    const std::vector<std::string> total = Lines(first.Output, "finish messages ");
    ASSERT_EQ(total.size(), size_t(1));
    EXPECT_EQ(total[0], "finish messages 1");
}

// From 1 s on the eye rides 4-6 m behind and 1-2 m above the car (the
// sample close view: 5 m, 1.5 m) while the car drives off. Where the car
// leaves the world it is put back on the road: the eye jumps with it in
// that frame, nearer (the averaged motion of before still pulls it in),
// and is back in its band within half a second.
TEST_F(CameraRace, TheEyeFollowsBehindAndAboveTheCarAtFullThrottle) {
    ASSERT_EQ(first.Status, 0) << Tail(first.Output);
    const std::vector<Sample> frames = Samples(first.Output, "frame");
    ASSERT_EQ(frames.size(), size_t(kThrottleFrames)) << Tail(first.Output);
    int banded = 0, resets = 0, settling = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const Sample &s = frames[i], &p = frames[i - 1];
        const float dx = s.Car[0] - p.Car[0], dy = s.Car[1] - p.Car[1];
        if (std::sqrt(dx * dx + dy * dy) > 10.0f) {
            ++resets;
            settling = 30;
            EXPECT_GE(s.Behind(), 2.0f) << "frame " << s.Frame;
            EXPECT_LE(s.Behind(), 6.0f) << "frame " << s.Frame;
        }
        if (s.Frame < 60)
            continue;
        EXPECT_GE(s.Above(), 1.0f) << "frame " << s.Frame;
        EXPECT_LE(s.Above(), 2.0f) << "frame " << s.Frame;
        if (settling > 0) {
            --settling;
            EXPECT_GE(s.Behind(), 2.0f) << "frame " << s.Frame;
            EXPECT_LE(s.Behind(), 6.0f) << "frame " << s.Frame;
        } else {
            ++banded;
            EXPECT_GE(s.Behind(), 4.0f) << "frame " << s.Frame;
            EXPECT_LE(s.Behind(), 6.0f) << "frame " << s.Frame;
        }
        if (HasFailure())
            break;
    }
    EXPECT_LE(resets, 1);
    EXPECT_GE(banded, kThrottleFrames - 60 - 30 * resets);
    // It drove: well away from the start, whatever put it back.
    float farthest = 0;
    for (const Sample &s : frames)
        farthest = std::max(farthest, std::sqrt(s.Car[0] * s.Car[0] + s.Car[1] * s.Car[1]));
    EXPECT_GT(farthest, 100.0f) << "the car did not drive off";
}

// The reset moves the car away; the next frame's eye is already in its
// place behind it.
TEST_F(CameraRace, AResetSnapsTheEyeBehindTheCar) {
    ASSERT_EQ(first.Status, 0) << Tail(first.Output);
    ASSERT_EQ(Lines(first.Output, "reset 1").size(), 1u) << Tail(first.Output);
    const std::vector<Sample> frames = Samples(first.Output, "frame");
    const std::vector<Sample> after = Samples(first.Output, "after");
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(after.size(), size_t(kAfterReset)) << Tail(first.Output);
    const Sample &before = frames.back(), &snap = after.front();
    const float dx = snap.Car[0] - before.Car[0], dy = snap.Car[1] - before.Car[1];
    // Further than the eye's own 2-6 m band behind the car: an eye left
    // where it was would be out of it.
    ASSERT_GT(std::sqrt(dx * dx + dy * dy), 6.0f) << "the reset did not move the car";
    // Reset at full speed, the averaged motion of before still pulls the eye
    // nearer, as for a reset during the run.
    EXPECT_GE(snap.Behind(), 2.0f);
    EXPECT_LE(snap.Behind(), 6.0f);
    EXPECT_GE(snap.Above(), 1.0f);
    EXPECT_LE(snap.Above(), 2.0f);
}

// The model drawn at the car's matrix lands within 2 pixels of the box the
// camera's matrix and field of view give it, in the lower middle of the
// picture.
TEST_F(CameraRace, TheModelAtTheCarLandsWhereTheCameraProjectsIt) {
    ASSERT_EQ(first.Status, 0) << Tail(first.Output);
    const std::vector<std::string> shot = Lines(first.Output, "model drawn ");
    ASSERT_EQ(shot.size(), 1u) << Tail(first.Output);
    int drawn = 0, infront = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    unsigned w = 0, h = 0;
    float px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    ASSERT_EQ(std::sscanf(shot[0].c_str(),
                          "model drawn %d infront %d picture %u %u lit %d %d %d %d projected %f %f %f %f",
                          &drawn, &infront, &w, &h, &x0, &y0, &x1, &y1, &px0, &py0, &px1, &py1),
              12)
        << shot[0];
    ASSERT_EQ(drawn, 1);
    ASSERT_EQ(infront, 1) << shot[0];
    ASSERT_GT(x1, x0) << shot[0];
    EXPECT_NEAR(x0, px0, 2.0f) << shot[0];
    EXPECT_NEAR(x1, px1, 2.0f) << shot[0];
    EXPECT_NEAR(y0, py0, 2.0f) << shot[0];
    EXPECT_NEAR(y1, py1, 2.0f) << shot[0];
    const float cx = 0.5f * (px0 + px1), cy = 0.5f * (py0 + py1);
    EXPECT_GT(cx, w / 3.0f);
    EXPECT_LT(cx, 2.0f * w / 3.0f);
    EXPECT_GT(cy, h / 2.0f);
}

// Two runs of the same race give the same camera, frame for frame.
TEST_F(CameraRace, TwoRunsGiveTheSameCameraTrace) {
    ASSERT_EQ(first.Status, 0) << Tail(first.Output);
    const RaceRun second = RaceOnce(folder + "/second.txt");
    ASSERT_EQ(second.Status, 0) << Tail(second.Output);
    const std::vector<std::string> a = Lines(first.Output, "frame "), b = Lines(second.Output, "frame ");
    ASSERT_EQ(a.size(), size_t(kThrottleFrames));
    ASSERT_EQ(b.size(), a.size());
    // However many loading passes each run took, the car is the same to the
    // bit. The camera also runs while the race loads, so under load its eye
    // can start a few micrometres apart; it must stay within a millimetre.
    auto carOf = [](const std::string &line) { return line.substr(0, line.find(" eye ")); };
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(carOf(a[i]), carOf(b[i])) << "frame " << i + 1;
    const std::vector<std::string> c = Lines(first.Output, "after "), d = Lines(second.Output, "after ");
    ASSERT_EQ(c.size(), d.size());
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ(carOf(c[i]), carOf(d[i])) << "after " << i + 1;
    for (const char *tag : {"frame", "after"}) {
        const std::vector<Sample> x = Samples(first.Output, tag), y = Samples(second.Output, tag);
        ASSERT_EQ(x.size(), y.size()) << tag;
        for (size_t i = 0; i < x.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(x[i].Eye[k], y[i].Eye[k], 1e-3f) << tag << " " << i + 1;
    }
}

} // namespace
