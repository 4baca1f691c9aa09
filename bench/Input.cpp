// One full input frame (poll, unplug check, mapping of every queue) with
// four devices: two pads and two wheels on SDL's virtual joysticks, and
// four action queues bound to sticks, buttons and wheel controls.

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Input/ActionNames.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputMapping.hpp"
#include "Input/InputGameState.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Nokra/bMemory.hpp"

#include <SDL2/SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Only port 0 counts as required, so the unplug check has one port that must be present and others
// that need not be.
class BenchState : public IInputGameState {
public:
    bool IsRequiredJoy(int port) override { return port == 0; }
};

// Builds the controller configuration in memory instead of loading it: a class with one definition
// per named action, then one collection holding the bindings below. The returned key is what the
// queues use to find it.
Attrib::Key MakeConfig() {
    if (!Attrib::Database::sThis) {
        Attrib::Database::sThis = new Attrib::DatabasePrivate(4);
    }
    ActionInit();
    // Static because the class is given the address of this storage, which must stay valid after
    // the function returns.
    static std::vector<Attrib::Definition> defs;
    for (int id = 0; id < MAX_ACTIONID; ++id) {
        // Ids without a name are skipped, so there can be fewer definitions than MAX_ACTIONID.
        if (const char *name = getActionIDString(id)) {
            Attrib::Definition d;
            std::memset(&d, 0, sizeof(d));
            d.mKey = Attrib::StringToKey(name);
            d.mType = Attrib::StringToKey("ControllerDataRecord");
            d.mSize = 20;
            d.mFlags = Attrib::Definition::kArray;
            defs.push_back(d);
        }
    }
    // Sorted by key after the last push_back and before the class takes the pointer and count.
    // Adding an entry later could move the storage.
    std::sort(defs.begin(), defs.end(),
              [](const Attrib::Definition &a, const Attrib::Definition &b) { return a.mKey < b.mKey; });
    auto *cls = new Attrib::ClassPrivate(Attrib::StringToKey("controller"), 0, 0, 4, 0,
                                         static_cast<uint32_t>(defs.size()), defs.data(), nullptr);
    Attrib::Database::sThis->AddClass(cls);
    Attrib::Key key = Attrib::StringToKey("bench_cfg");
    auto *c = new Attrib::Collection(cls, nullptr, key, 32);
    const struct {
        const char *action;
        const char *controls[3];
        InputUpdateType type;
    } bindings[] = {
        {"GAMEACTION_STEERLEFT", {"ALX_L", "W_LEFT", "DLeft"}, kUpdate},
        {"GAMEACTION_STEERRIGHT", {"ALX_R", "W_RIGHT", "DRight"}, kUpdate},
        {"GAMEACTION_GAS", {"R2", "W_GAS", "Cross"}, kUpdate},
        {"GAMEACTION_BRAKE", {"L2", "W_BRAKE", "Square"}, kUpdate},
        {"GAMEACTION_NOS", {"Circle", "W_BUTTON5", "SC_SPACE"}, kPress},
        {"GAMEACTION_SHIFTUP", {"R1", "W_BUTTON1", "L1+Triangle"}, kPress},
        {"FRONTENDACTION_ACCEPT", {"Cross", "W_CROSS", "SC_ENTER"}, kPress},
        {"FRONTENDACTION_UP", {"DUp", "W_DUP_DIGITAL", "SC_UP"}, kPress},
    };
    for (const auto &b : bindings) {
        Attrib::Key k = Attrib::StringToKey(b.action);
        // Room for three records, matching the three controls of each binding. The count here, the
        // loop bound and the controls array have to change together.
        c->AddAttribute(k, 3);
        for (uint32_t i = 0; i < 3; ++i) {
            ControllerDataRecord r;
            std::memset(&r, 0, sizeof(r));
            // The extra byte is for the terminator, so "R2" takes 3 bytes.
            size_t n = std::strlen(b.controls[i]) + 1;
            // The text is not freed here, because the record's string is set from this pointer and
            // the record goes on into the collection.
            char *text = static_cast<char *>(bMalloc(static_cast<int>(n), 0));
            std::memcpy(text, b.controls[i], n);
            r.mDeviceID.mHash32 = Attrib::StringHash32(text);
            r.mDeviceID.mString.set(text);
            r.mUpdateType = b.type;
            std::memcpy(c->GetData(k, i), &r, sizeof(r));
        }
    }
    return key;
}

void BM_InputFrameFourDevices(benchmark::State &state) {
    // The dummy drivers let the benchmark run without a display or sound device. SDL reads these
    // variables when it starts, so they are set before SDL_Init, and the last argument overrides
    // values already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    std::vector<SDL_Joystick *> sticks;
    // Pads with 6 axes and 15 buttons become sticks[0] and sticks[1]; the wheels that follow, with
    // 4 axes, 40 buttons and a hat, become sticks[2] and sticks[3]. The frame loop relies on this
    // order, and all four are attached before the input module is initialised.
    for (int i = 0; i < 2; ++i) {
        sticks.push_back(
            SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0)));
    }
    for (int i = 0; i < 2; ++i) {
        sticks.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 4, 40, 1)));
    }
    static BenchState game;
    InputSetGameState(&game);
    Attrib::Key cfg = MakeConfig();
    IOModule &io = IOModule::GetIOModule();
    io.Initialize();
    io.EnableUpdating(true);
    // Two queues on each of ports 0 and 1, all sharing one configuration, so each port's input is
    // mapped twice a frame.
    ActionQueue q0(0, cfg, "player 1", true);
    ActionQueue q1(1, cfg, "player 2", false);
    ActionQueue q2(0, cfg, "hud", false);
    ActionQueue q3(1, cfg, "camera", false);
    // A few frames outside the timing, so that first-time work is not counted as part of a normal
    // frame.
    for (int i = 0; i < 12; ++i) {
        io.Update();
    }
    int frame = 0;
    for (auto _ : state) {
        // Move something every frame so the mapping sends actions.
        Sint16 v = static_cast<Sint16>((frame++ & 63) * 512 - 16384);
        // The value is a sawtooth: frame 0 gives -16384, frame 63 gives 15872 and frame 64 starts
        // over. It moves axis 0 of the first pad and the first wheel, while the second of each
        // stays still.
        SDL_JoystickSetVirtualAxis(sticks[0], 0, v);
        SDL_JoystickSetVirtualAxis(sticks[2], 0, v);
        io.Update();
        // Emptying the queues every frame keeps actions from piling up over the run. The popping
        // is part of the measured time.
        for (ActionQueue *q : {&q0, &q1, &q2, &q3}) {
            while (!q->IsEmpty()) {
                q->PopAction();
            }
        }
    }
    // Taken down in reverse: updates stop and the input devices are released before the joysticks
    // beneath them are closed, and SDL itself goes last.
    io.EnableUpdating(false);
    io.ReleaseDevices();
    SteeringWheelDevice::ShutdownWheelSupport();
    for (SDL_Joystick *j : sticks) {
        SDL_JoystickClose(j);
    }
    InputSetGameState(nullptr);
    SDL_Quit();
}
BENCHMARK(BM_InputFrameFourDevices)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main for the whole benchmark program, which runs every registered benchmark. A second
// one in another source file would clash at link time.
BENCHMARK_MAIN();
