#pragma once
// Writes mix maps: a model of states (one per sound state manager) holding
// mix controls, 3D controls, event controls, sub channels and master
// channels with their presets, laid out as the game's map format; and a
// compiler from our text description of a map. The same model gives the
// same bytes on every run.
//
// Text description, one statement a line ('#' starts a comment):
//   map ID                     the map's type (MixMapID)
//   states N                   the state table's size (at most 25)
//   state STATE                STATE: a slot number or name (eMM_MAIN ... or
//                              main, music, playercar, aicar, copcar,
//                              environment, collision, driveby)
//   control NAME input REF shape SHAPE [swing H] [scale REF...]
//   3d NAME source CONTROLLER
//   camera CAM distance camera|player|none azimuth camera|player|none
//          [doppler MPS] front MIN-MAX SHAPE right ... rear ... left ...
//   event NAME AR|ASR|ATR|ADSR|LFO trigger REF [attack F [SHAPE]]
//          [sustain F] [decay F SHAPE] [release F [SHAPE]] [level Q15]
//          [swing H] [hold] [allpass] [retrigger] [scale REF...]
//   sub NAME limits LOWER UPPER [inputs REF...]
//   master NAME object TYPE level H [inputs REF...]
//          presets VOL|PITCH|FREQ|AZIM|DEPTH SLOT[=OFFSET][@3DNAME][:azimuth]...
// REF: TYPE.INPUT (a sound object or controller type of the registered
// records and an input number or name), [STATE:]NAME (a control, 3D
// control, event, sub or master channel of this or another state), or
// zero. H: hundredths of a decibel; F: 1/60-second frames; SLOT: an output
// number or name; CAM: a camera number or eCamStates name.

#include <cstdint>
#include <string>
#include <vector>

namespace MixMap {

struct Control {
    uint32_t input = 0; // the reference, without the shape
    int shape = 0;
    int swing = 0;
    std::vector<uint32_t> scales;
};

struct Camera {
    int camera = 0;
    int distance = 0; // 0 camera, 1 player, 2 none
    int azimuth = 0;
    int doppler = 0;
    // Front, right, rear, left.
    int shapes[4] = {};
    int minimum[4] = {};
    int maximum[4] = {};
};

struct Control3D {
    uint32_t source = 0;
    std::vector<Camera> cameras;
};

struct Event {
    int type = 0;
    uint32_t trigger = 0;
    int32_t params[3] = {};
    int swing = 0;
    bool hold = false, allPass = false, retrigger = false;
    std::vector<uint32_t> scales;
};

struct Sub {
    int lower = -10000, upper = 0;
    std::vector<uint32_t> inputs;
};

struct Preset {
    int offset = 0;
    int index3D = 31; // none
    int slot = 0;
    bool azimuth = false;
};

struct Master {
    int level = 0;
    uint32_t object = 0;
    std::vector<uint32_t> inputs; // 3D references first
    int presetType = 0;
    std::vector<Preset> presets;
};

struct State {
    bool present = false;
    std::vector<Control> controls;
    std::vector<Control3D> controls3D;
    std::vector<Event> events;
    std::vector<Sub> subs;
    std::vector<Master> masters;
};

struct Map {
    int id = 0;
    std::vector<State> states;
};

std::vector<uint8_t> Build(const Map &map);

// Compiles a description; on failure `error` names the line and what is wrong.
bool Compile(const std::vector<std::string> &lines, std::vector<uint8_t> &image, std::string &error);

// The (slot, index) of a registered sound object or controller type; false
// when no record has that name.
bool FindType(const std::string &name, bool *controller, int *slot, int *index);

} // namespace MixMap
