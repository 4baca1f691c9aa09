/*
 * Compiles the text form of a mix map into its binary image. Compiler::Run goes over the text in
 * two passes: the first splits lines into words, sets up the states and has Declare give each
 * element an index and a name; the second has Define fill the elements in, so a reference may name
 * an element declared further down. References are packed into 32-bit ids on the way, and Build
 * then lays the finished Map out as little-endian words. The first error stops the run. Build
 * itself checks no limits and relies on Define for them.
 */
#include "tools/lib/MixMapWriter.hpp"

#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"
#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"
#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/QivXSound.hpp"

#include <cstdlib>
#include <map>
#include <sstream>

namespace MixMap {

namespace {

// Overwrites four bytes that must already exist, low byte first; Push32 below makes the room and
// then uses it.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

void Push32(std::vector<uint8_t> &v, uint32_t x) {
    v.resize(v.size() + 4);
    Put32(v, v.size() - 4, x);
}

// One sound object or controller type. FindType reads the slot from bits 16 to 23 of the id and
// the index from bits 4 to 10, so 0x20080 is slot 2, index 8.
struct NamedType {
    const char *name;
    int id;
    bool controller;
};

// The included list is expanded into table rows; which of the two macros a record uses decides its
// controller flag.
#define SND_OBJECT(name, id, base, built) {#name, id, false},
#define SND_CONTROLLER(name, id, base, built) {#name, id, true},
const NamedType kTypes[] = {
#include "QivXSound/SndTypeRecords.inc"
    {"SFXCTL_3DObjPos", 0x20080, true},
    {"SFXCTL_3DFrontPos", 0x20070, true},
};
#undef SND_OBJECT
#undef SND_CONTROLLER

struct Named {
    const char *type; // null: any type
    const char *name;
    int value;
};

// The name is the enumerator exactly as spelled here, qualifier included, so the text form has to
// write "Tarvel::DIST_TO_PLAYER" in full. Its colons do no harm in Reference, which cuts at the
// dot before it looks for a state prefix.
#define NAME(type, e)                                                                                        \
    { type, #e, e }
// Input names beyond plain numbers.
const Named kInputs[] = {
    NAME(nullptr, Tarvel::DIST_TO_PLAYER),      NAME(nullptr, Tarvel::DIST_TO_CAMERA),
    NAME(nullptr, Tarvel::AZIM_TO_PLAYER),      NAME(nullptr, Tarvel::AZIM_TO_CAMERA),
    NAME(nullptr, Tarvel::PREV_AZIM_TO_PLAYER), NAME(nullptr, Tarvel::PREV_AZIM_TO_CAMERA),
    NAME(nullptr, Tarvel::ROT_TO_CAMERA),       NAME(nullptr, Tarvel::PLAYER_CAR_REF),
    NAME(nullptr, Tarvel::MAX_ROLLOFF_DIST),    NAME(nullptr, Tarvel::VEL_DELTA_CAR),
    NAME(nullptr, Tarvel::VEL_DELTA_CAM),       NAME(nullptr, Tarvel::RELATIVE_PARMS),
    NAME("SFXObj_FEHUD", eSYS_Error),           NAME("SFXObj_FEHUD", eFMV_Active),
    NAME("SFXObj_FEHUD", eNIS_Start),           NAME("SFXObj_FEHUD", eNIS_321GO),
    NAME("SFXObj_FEHUD", eNIS_Busted),          NAME("SFXObj_FEHUD", eNIS_EndofRace),
    NAME("SFXObj_FEHUD", eFE_PostRaceScreen),   NAME("SFXObj_FEHUD", eFE_CameraScreen),
    NAME("SFXObj_FEHUD", eFE_PauseMenu),        NAME("SFXObj_FEHUD", eLOAD_GeneralLoading),
    NAME("SFXObj_FEHUD", eLOAD_BustedLoading),  NAME("SFXObj_FEHUD", eFE_DemoCongrats),
    NAME("SFXObj_FEHUD", eFE_SMSMessaging),     NAME("SFXObj_FEHUD", eFE_RaceOver),
    NAME("SFXObj_FEHUD", ePreRaceScreen),
};
// Output names beyond plain numbers.
const Named kOutputs[] = {
    NAME("SFXObj_FEHUD", eAZI_FE_AZI),   NAME("SFXObj_FEHUD", eVOL_COMMON),
    NAME("SFXObj_FEHUD", eVOL_FRONTEND), NAME("SFXObj_FEHUD", eVOL_COMMON_DRIFT),
    NAME("SFXObj_FEHUD", eVOL_RADAR),    NAME("SFXObj_FEHUD", eTRG_NEW_ZONE),
};
#undef NAME

// The position of a name is the number stored in the image, so the order must not change and a new
// name can only go at the end. The same holds for the state, camera, preset and envelope tables
// below.
const char *const kShapeNames[] = {
    "SHAPE_DWN_EQPWR",
    "SHAPE_UP_EQPWR",
    "SHAPE_DWN_EQPWR_SQ",
    "SHAPE_UP_EQPWR_SQ",
    "SHAPE_DWN_ONE_MIN_EQPWR",
    "SHAPE_UP_ONE_MIN_EQPWR",
    "SHAPE_DWN_ONE_MIN_EQPWR_SQ",
    "SHAPE_UP_ONE_MIN_EQPWR_SQ",
    "SHAPE_DWN_LINEAR",
    "SHAPE_UP_LINEAR",
};
// Each state has two accepted spellings. The loops over this table run to 8, the number of its
// rows.
const char *const kStateNames[][2] = {
    {"eMM_MAIN", "main"},           {"eMM_MUSIC", "music"},     {"eMM_PLAYERCAR", "playercar"},
    {"eMM_AIRACECAR", "aicar"},     {"eMM_COPCAR", "copcar"},   {"eMM_ENVIRONMENT", "environment"},
    {"eMM_COLLISION", "collision"}, {"eMM_DRIVEBY", "driveby"},
};
// Position 0, the default camera, is the one Run demands of each 3D control.
const char *const kCameraNames[] = {"DMIX_DEFAULT_CAM",  "DMIX_JYX_BUMPER_CAM", "DMIX_JYX_INCAR_CAM",
                                    "DMIX_JYX_JUMP_CAM", "DMIX_JYX_NIS_CAM",    "DMIX_JYX_COLLISION_CAM",
                                    "DMIX_JYX_HUB_CAM"};
const char *const kPresetTypes[] = {"VOL", "PITCH", "FREQ", "AZIM", "DEPTH"};
const char *const kEnvelopes[] = {"AR", "ASR", "ATR", "ADSR", "LFO"};

// Base 0 accepts decimal, 0x and octal, so "010" is 8. Empty text or trailing characters fail. A
// value too large for long long comes back as the nearest limit, which the callers' range checks
// then refuse.
bool Number(const std::string &s, long long *out) {
    if (s.empty())
        return false;
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end)
        return false;
    *out = v;
    return true;
}

// Exact, case-sensitive match; -1 when the name is not in the table, which callers use to try a
// number instead or to report an error.
template <size_t N> int IndexOf(const char *const (&names)[N], const std::string &s) {
    for (size_t i = 0; i < N; ++i)
        if (s == names[i])
            return static_cast<int>(i);
    return -1;
}

// One statement's words and its line.
struct Statement {
    int line;
    std::vector<std::string> words;
};

// Says which list of a state an element's index counts in, and so which id type Reference gives
// it.
enum ElementKind { kControl, k3D, kEvent, kSub, kMaster };

struct Element {
    ElementKind kind;
    int index;
};

// Holds one compilation: the map being filled, the name tables and the first error. The helpers
// return false after storing a message with Fail, and callers pass that straight up. `mNumStates`
// stays -1 until a "states" statement is read.
class Compiler {
public:
    bool Run(const std::vector<std::string> &lines, std::vector<uint8_t> &image, std::string &error);

private:
    bool Fail(int line, const std::string &what) {
        mError = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    bool Reference(const std::string &word, int state, int line, uint32_t *out);
    bool StateName(const std::string &name, int line, int *out);
    bool TypeRef(const std::string &word, int line, uint32_t *out);
    bool Shape(const std::string &word, int line, int *out);
    bool Int(const std::string &word, int line, long long lo, long long hi, int *out, const char *what);
    bool Declare(const Statement &st, int state);
    bool Define(const Statement &st, int state, Control3D *&current3D);

    Map mMap;
    std::string mError;
    int mNumStates = -1;
    // Parallel to the map's states: one table per state, shared by all five kinds of element, so a
    // control and a sub channel of one state cannot have the same name.
    std::vector<std::map<std::string, Element>> mNames;
};

// Both limits are allowed values. On failure `out` keeps what it had, so defaults set by the
// caller stay in place.
bool Compiler::Int(const std::string &word, int line, long long lo, long long hi, int *out,
                   const char *what) {
    long long v = 0;
    if (!Number(word, &v) || v < lo || v > hi)
        return Fail(line, std::string(what) + " \"" + word + "\" is not a number from " + std::to_string(lo) +
                              " to " + std::to_string(hi));
    *out = static_cast<int>(v);
    return true;
}

bool Compiler::Shape(const std::string &word, int line, int *out) {
    const int i = IndexOf(kShapeNames, word);
    if (i >= 0) {
        *out = i;
        return true;
    }
    // Shapes 10 to 15 have no name in the table but can still be given as numbers, since the field
    // in the image is four bits wide.
    return Int(word, line, 0, 15, out, "shape");
}

// Takes either spelling of a state or its number. A known name can still be refused: "copcar" is
// state 4, which a map with "states 4" does not have, as its states run from 0 to 3.
bool Compiler::StateName(const std::string &name, int line, int *out) {
    *out = -1;
    for (int i = 0; i < 8; ++i)
        if (name == kStateNames[i][0] || name == kStateNames[i][1])
            *out = i;
    long long v = 0;
    if (*out < 0 && Number(name, &v) && v >= 0 && v < mNumStates)
        *out = static_cast<int>(v);
    if (*out < 0 || *out >= mNumStates)
        return Fail(line, "\"" + name + "\" is no state of the map");
    return true;
}

// Packs an object id as type tag, slot at bit 16 and index at bit 4, leaving the low four bits
// free for the input number that Reference adds. "SFXCTL_3DObjPos" gives 0x20080 under the
// controller tag; "aicar:SFXCTL_3DObjPos" puts state 3 in place of slot 2 and gives 0x30080.
bool Compiler::TypeRef(const std::string &word, int line, uint32_t *out) {
    // A state before the type: the type's object in that manager's states
    // (the computer cars' states use the player car's types).
    std::string type = word;
    int state = -1;
    const size_t colon = word.find(':');
    if (colon != std::string::npos) {
        if (!StateName(word.substr(0, colon), line, &state))
            return false;
        type = word.substr(colon + 1);
    }
    bool controller = false;
    int slot = 0, index = 0;
    if (!FindType(type, &controller, &slot, &index))
        return Fail(line, "\"" + type + "\" is no sound object or controller type");
    *out = (controller ? MIX_OBJ_TYPE_SFXCTL : MIX_OBJ_TYPE_SFX) |
           static_cast<uint32_t>(state >= 0 ? state : slot) << 16 | static_cast<uint32_t>(index) << 4;
    return true;
}

// Resolves one of three forms: the word "zero", "[STATE:]TYPE.INPUT" for an input of a sound
// object, or "[STATE:]NAME" for an element of the map. The forms are tried in that order, so an
// element whose name is "zero" or has a dot in it cannot be reached by its plain name.
bool Compiler::Reference(const std::string &word, int state, int line, uint32_t *out) {
    if (word == "zero") {
        *out = MIX_OBJ_TYPE_MIXCHID;
        return true;
    }
    const size_t dot = word.find('.');
    if (dot != std::string::npos) {
        const std::string input = word.substr(dot + 1);
        std::string type = word.substr(0, dot);
        if (!TypeRef(type, line, out))
            return false;
        // The input names are listed under the bare type, so a state prefix has to go before the
        // comparison.
        type = type.substr(type.find(':') == std::string::npos ? 0 : type.find(':') + 1);
        int in = -1;
        for (const Named &n : kInputs)
            if (input == n.name && (!n.type || type == n.type))
                in = n.value;
        long long v = 0;
        if (in < 0 && Number(input, &v) && v >= 0 && v < 16)
            in = static_cast<int>(v);
        if (in < 0)
            return Fail(line, "\"" + input + "\" is no input of " + type + " (0 to 15 or an input name)");
        *out |= static_cast<uint32_t>(in);
        return true;
    }
    // A name without a prefix is looked up in the state of the statement that uses it. The tables
    // are complete by then, because references are resolved in the second pass.
    int s = state;
    std::string name = word;
    const size_t colon = word.find(':');
    if (colon != std::string::npos) {
        name = word.substr(colon + 1);
        if (!StateName(word.substr(0, colon), line, &s))
            return false;
    }
    const auto it = mNames[static_cast<size_t>(s)].find(name);
    if (it == mNames[static_cast<size_t>(s)].end())
        return Fail(line, "\"" + name + "\" names no element of state " + std::to_string(s));
    const uint32_t where = static_cast<uint32_t>(s) << 16 | static_cast<uint32_t>(it->second.index);
    // Sub and master channels share one id type and are told apart by kSubChannelBit.
    switch (it->second.kind) {
    case kControl:
        *out = MIX_OBJ_TYPE_MIXCTL | where;
        break;
    case k3D:
        *out = MIX_OBJ_TYPE_3DMIXCTL | where;
        break;
    case kEvent:
        *out = MIX_OBJ_TYPE_EVT | where;
        break;
    case kSub:
        *out = MIX_OBJ_TYPE_MIXCH | MixId::kSubChannelBit | where;
        break;
    case kMaster:
        *out = MIX_OBJ_TYPE_MIXCH | where;
        break;
    }
    return true;
}

// First pass: appends an empty element to the list of its kind and records its name and position.
// The lists reach their final size here, which lets Define and the references rely on the indices.
bool Compiler::Declare(const Statement &st, int state) {
    const std::string &what = st.words[0];
    ElementKind kind;
    State &s = mMap.states[static_cast<size_t>(state)];
    int index;
    if (what == "control") {
        kind = kControl;
        index = static_cast<int>(s.controls.size());
        s.controls.emplace_back();
    } else if (what == "3d") {
        kind = k3D;
        index = static_cast<int>(s.controls3D.size());
        s.controls3D.emplace_back();
    } else if (what == "event") {
        kind = kEvent;
        index = static_cast<int>(s.events.size());
        s.events.emplace_back();
    } else if (what == "sub") {
        kind = kSub;
        index = static_cast<int>(s.subs.size());
        s.subs.emplace_back();
    } else if (what == "master") {
        kind = kMaster;
        index = static_cast<int>(s.masters.size());
        s.masters.emplace_back();
    } else {
        // Camera lines declare nothing, and unknown words also pass here; Define refuses the
        // latter in the second pass.
        return true;
    }
    if (st.words.size() < 2)
        return Fail(st.line, what + " needs a name");
    if (index > 255)
        return Fail(st.line, "a state holds at most 256 elements of a kind");
    // emplace leaves an existing entry alone and reports it, which catches a name used twice, even
    // for two different kinds.
    if (!mNames[static_cast<size_t>(state)].emplace(st.words[1], Element{kind, index}).second)
        return Fail(st.line, "\"" + st.words[1] + "\" is named twice in this state");
    return true;
}

// Second pass: fills in the element that Declare made for this statement. `current3D` carries over
// from call to call, so that camera lines can add to the 3D control before them.
bool Compiler::Define(const Statement &st, int state, Control3D *&current3D) {
    const std::vector<std::string> &w = st.words;
    State &s = mMap.states[static_cast<size_t>(state)];
    const std::string &what = w[0];
    const int line = st.line;
    auto element = [&](const std::vector<std::string> &words) {
        // The lookup cannot fail, because Declare has entered this statement's name or stopped the
        // run.
        return mNames[static_cast<size_t>(state)].at(words[1]).index;
    };
    // Any other statement ends the group of camera lines.
    if (what != "camera")
        current3D = nullptr;
    if (what == "control") {
        Control &c = s.controls[static_cast<size_t>(element(w))];
        bool haveInput = false;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "input" && i + 1 < w.size()) {
                if (!Reference(w[++i], state, line, &c.input))
                    return false;
                haveInput = true;
            } else if (w[i] == "shape" && i + 1 < w.size()) {
                if (!Shape(w[++i], line, &c.shape))
                    return false;
            } else if (w[i] == "swing" && i + 1 < w.size()) {
                if (!Int(w[++i], line, -32768, 32767, &c.swing, "swing"))
                    return false;
            } else if (w[i] == "scale") {
                // "scale" takes the rest of the line as references, so it has to come last, after
                // input, shape and swing.
                for (++i; i < w.size(); ++i) {
                    uint32_t r;
                    if (!Reference(w[i], state, line, &r))
                        return false;
                    c.scales.push_back(r);
                }
            } else {
                return Fail(line, "\"" + w[i] + "\" is not understood in a control");
            }
        }
        if (!haveInput)
            return Fail(line, "a control needs an input");
        if (c.scales.size() > 15)
            return Fail(line, "a control has at most 15 scales");
        return true;
    }
    if (what == "3d") {
        Control3D &d = s.controls3D[static_cast<size_t>(element(w))];
        if (w.size() != 4 || w[2] != "source")
            return Fail(line, "a 3D control is \"3d NAME source CONTROLLER\"");
        if (!TypeRef(w[3], line, &d.source))
            return false;
        // TypeRef also accepts plain sound objects; a 3D control can only read its position from a
        // controller.
        if (MixId::Kind(d.source) != 3)
            return Fail(line, "\"" + w[3] + "\" is no controller type");
        // The pointer into the vector stays valid because no list grows during the second pass.
        current3D = &d;
        return true;
    }
    if (what == "camera") {
        if (!current3D)
            return Fail(line, "a camera line follows a 3D control");
        Camera cam;
        if (w.size() < 2)
            return Fail(line, "a camera needs its camera state");
        cam.camera = IndexOf(kCameraNames, w[1]);
        if (cam.camera < 0 && !Int(w[1], line, 0, 15, &cam.camera, "camera state"))
            return false;
        // Front, right, rear and left are entries 0 to 3 here and in the camera's arrays. They may
        // come in any order on the line, but each must be there.
        bool directions[4] = {};
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string &key = w[i];
            const int dir = key == "front"   ? 0
                            : key == "right" ? 1
                            : key == "rear"  ? 2
                            : key == "left"  ? 3
                                             : -1;
            if ((key == "distance" || key == "azimuth") && i + 1 < w.size()) {
                const std::string &v = w[++i];
                const int source = v == "camera" ? 0 : v == "player" ? 1 : v == "none" ? 2 : -1;
                if (source < 0)
                    return Fail(line, "\"" + v + "\" is not camera, player or none");
                (key == "distance" ? cam.distance : cam.azimuth) = source;
            } else if (key == "doppler" && i + 1 < w.size()) {
                if (!Int(w[++i], line, 0, 65535, &cam.doppler, "Doppler speed"))
                    return false;
            } else if (dir >= 0 && i + 2 < w.size()) {
                const std::string &range = w[++i];
                // The search starts at the second character, so a leading minus is not taken for
                // the separator: "10-250" splits into 10 and 250, while "-5-20" gives "-5", which
                // the range check then refuses.
                const size_t dash = range.find('-', 1);
                // This message replaces the one Int has just stored, so the error shows the range
                // as it was written.
                if (dash == std::string::npos ||
                    !Int(range.substr(0, dash), line, 0, 32767, &cam.minimum[dir], "minimum distance") ||
                    !Int(range.substr(dash + 1), line, 0, 32767, &cam.maximum[dir], "maximum distance"))
                    return Fail(line, "\"" + range + "\" is not MIN-MAX in metres (0 to 32767)");
                // Equal distances are refused too, so the range between them is never empty.
                if (cam.maximum[dir] <= cam.minimum[dir])
                    return Fail(line, key + ": the maximum distance is not above the minimum");
                if (!Shape(w[++i], line, &cam.shapes[dir]))
                    return false;
                directions[dir] = true;
            } else {
                return Fail(line, "\"" + key + "\" is not understood in a camera");
            }
        }
        for (int d = 0; d < 4; ++d)
            if (!directions[d])
                return Fail(line, "a camera gives front, right, rear and left");
        if (current3D->cameras.size() >= 15)
            return Fail(line, "a 3D control has at most 15 cameras");
        current3D->cameras.push_back(cam);
        return true;
    }
    if (what == "event") {
        Event &e = s.events[static_cast<size_t>(element(w))];
        // The envelope's position in the table becomes the type; the assignment inside the test
        // also catches an unknown name, which gives -1.
        if (w.size() < 3 || (e.type = IndexOf(kEnvelopes, w[2])) < 0)
            return Fail(line, "an event is \"event NAME AR|ASR|ATR|ADSR|LFO ...\"");
        bool haveTrigger = false;
        int attack = 0, attackShape = SHAPE_UP_LINEAR, sustain = 0, decay = 0, decayShape = SHAPE_UP_LINEAR;
        // An AR envelope falls on release by default, the others get the rising shape. Values not
        // given on the line keep these defaults.
        int release = 0, releaseShape = e.type == DMENV_AR ? SHAPE_DWN_LINEAR : SHAPE_UP_LINEAR,
            level = 32767;
        // 4095 is the most that fits in the 12 bits below the shape. Both helpers take the
        // position by reference because they consume words.
        auto frames = [&](size_t &i, int *out) { return Int(w[++i], line, 0, 4095, out, "frames"); };
        auto optionalShape = [&](size_t &i, int *out) {
            // A missing shape keeps its default. Only a shape name is recognised here: a number
            // after "attack 30" is left for the loop, which refuses it as an unknown word. The
            // shape after "decay" is required and may be either.
            if (i + 1 < w.size() && (IndexOf(kShapeNames, w[i + 1]) >= 0))
                return Shape(w[++i], line, out);
            return true;
        };
        for (size_t i = 3; i < w.size(); ++i) {
            const std::string &key = w[i];
            const bool more = i + 1 < w.size();
            if (key == "trigger" && more) {
                if (!Reference(w[++i], state, line, &e.trigger))
                    return false;
                haveTrigger = true;
            } else if (key == "attack" && more) {
                if (!frames(i, &attack) || !optionalShape(i, &attackShape))
                    return false;
            } else if (key == "sustain" && more) {
                if (!frames(i, &sustain))
                    return false;
            } else if (key == "decay" && i + 2 < w.size()) {
                if (!frames(i, &decay) || !Shape(w[++i], line, &decayShape))
                    return false;
            } else if (key == "release" && more) {
                if (!frames(i, &release) || !optionalShape(i, &releaseShape))
                    return false;
            } else if (key == "level" && more) {
                if (!Int(w[++i], line, 0, 32767, &level, "level"))
                    return false;
            } else if (key == "swing" && more) {
                if (!Int(w[++i], line, -32768, 32767, &e.swing, "swing"))
                    return false;
            } else if (key == "hold") {
                e.hold = true;
            } else if (key == "allpass") {
                e.allPass = true;
            } else if (key == "retrigger") {
                e.retrigger = true;
            } else if (key == "scale") {
                for (++i; i < w.size(); ++i) {
                    uint32_t r;
                    if (!Reference(w[i], state, line, &r))
                        return false;
                    e.scales.push_back(r);
                }
            } else {
                return Fail(line, "\"" + key + "\" is not understood in an event");
            }
        }
        if (!haveTrigger)
            return Fail(line, "an event needs a trigger");
        if (e.scales.size() > 15)
            return Fail(line, "an event has at most 15 scales");
        // Frames fill bits 0 to 11 and the shape bits 12 to 15: "attack 30 SHAPE_UP_LINEAR" is 30
        // + 9 * 4096 = 0x901E.
        e.params[0] = attack | attackShape << 12;
        // An ADSR envelope needs decay and level as well, which go into the high halves of the
        // second and third word. For the other types these two are accepted on the line but not
        // stored. The level stops at 32767 so that the shift stays within a positive int.
        e.params[1] = e.type == DMENV_ADSR ? (sustain | decayShape << 12 | decay << 16) : sustain;
        e.params[2] = release | releaseShape << 12 | (e.type == DMENV_ADSR ? level << 16 : 0);
        return true;
    }
    if (what == "sub") {
        Sub &c = s.subs[static_cast<size_t>(element(w))];
        size_t i = 2;
        if (w.size() < 5 || w[2] != "limits")
            return Fail(line, "a sub channel is \"sub NAME limits LOWER UPPER [inputs REF...]\"");
        // The lower limit is zero or negative and the upper zero or positive, so the two cannot
        // cross.
        if (!Int(w[3], line, -65536, 0, &c.lower, "lower limit") ||
            !Int(w[4], line, 0, 32767, &c.upper, "upper limit"))
            return false;
        i = 5;
        if (i < w.size()) {
            if (w[i] != "inputs")
                return Fail(line, "\"" + w[i] + "\" is not understood in a sub channel");
            for (++i; i < w.size(); ++i) {
                uint32_t r;
                if (!Reference(w[i], state, line, &r))
                    return false;
                c.inputs.push_back(r);
            }
        }
        if (c.inputs.size() > 255)
            return Fail(line, "a channel has at most 255 inputs");
        return true;
    }
    if (what == "master") {
        Master &m = s.masters[static_cast<size_t>(element(w))];
        std::string type;
        bool haveObject = false, havePresets = false;
        // 3D inputs are gathered apart from the level inputs because presets refer to them by
        // their position among the 3D ones.
        std::vector<uint32_t> levels, threeD;
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string &key = w[i];
            if (key == "object" && i + 1 < w.size()) {
                type = w[++i];
                if (!TypeRef(type, line, &m.object))
                    return false;
                // Output names are matched against the bare type, without the state prefix.
                type = type.substr(type.find(':') == std::string::npos ? 0 : type.find(':') + 1);
                haveObject = true;
            } else if (key == "level" && i + 1 < w.size()) {
                if (!Int(w[++i], line, -32768, 32767, &m.level, "level"))
                    return false;
            } else if (key == "inputs") {
                for (++i; i < w.size() && w[i] != "presets"; ++i) {
                    uint32_t r;
                    if (!Reference(w[i], state, line, &r))
                        return false;
                    (MixId::Kind(r) == 4 ? threeD : levels).push_back(r);
                }
                // Steps back one word, since the outer loop's own increment would otherwise skip
                // "presets".
                --i;
            } else if (key == "presets" && i + 1 < w.size()) {
                // The object's type decides which output names are known, so it has to be read
                // first.
                if (!haveObject)
                    return Fail(line, "the object comes before the presets");
                m.presetType = IndexOf(kPresetTypes, w[++i]);
                if (m.presetType < 0)
                    return Fail(line, "\"" + w[i] + "\" is not VOL, PITCH, FREQ, AZIM or DEPTH");
                for (++i; i < w.size(); ++i) {
                    // A preset is written SLOT[=OFFSET][@FEED][:azimuth] and is taken apart from
                    // the end. "0=-300@pan:azimuth" sets the azimuth flag, then takes "pan" as the
                    // feed and -300 as the offset, and leaves "0" as the slot. The azimuth mark
                    // goes first because the feed runs to the end of what is left; the feed may
                    // have a state prefix of its own.
                    std::string p = w[i];
                    Preset preset;
                    const size_t az = p.find(":azimuth");
                    if (az != std::string::npos) {
                        preset.azimuth = true;
                        p.erase(az);
                    }
                    const size_t at = p.find('@');
                    std::string feed;
                    if (at != std::string::npos) {
                        feed = p.substr(at + 1);
                        p.erase(at);
                    }
                    const size_t eq = p.find('=');
                    if (eq != std::string::npos) {
                        if (!Int(p.substr(eq + 1), line, -32768, 32767, &preset.offset, "preset offset"))
                            return false;
                        p.erase(eq);
                    }
                    preset.slot = -1;
                    // An output name counts only for its own type. Unlike the input table, this
                    // one is compared without a test for null, so each row needs a type.
                    for (const Named &n : kOutputs)
                        if (p == n.name && type == n.type)
                            preset.slot = n.value;
                    if (preset.slot < 0 && !Int(p, line, 0, 29, &preset.slot, "output slot"))
                        return false;
                    if (!feed.empty()) {
                        uint32_t r;
                        if (!Reference(feed, state, line, &r))
                            return false;
                        if (MixId::Kind(r) != 4)
                            return Fail(line, "\"" + feed + "\" is no 3D control");
                        // A feed that was already among the inputs reuses its position. A new one
                        // is appended, so a 3D control that only feeds a preset need not be listed
                        // under "inputs".
                        int k = -1;
                        for (size_t j = 0; j < threeD.size(); ++j)
                            if (threeD[j] == r)
                                k = static_cast<int>(j);
                        if (k < 0) {
                            k = static_cast<int>(threeD.size());
                            threeD.push_back(r);
                        }
                        preset.index3D = k;
                    }
                    m.presets.push_back(preset);
                }
                havePresets = true;
            } else {
                return Fail(line, "\"" + key + "\" is not understood in a master channel");
            }
        }
        if (!haveObject)
            return Fail(line, "a master channel needs an object");
        if (!havePresets || m.presets.empty())
            return Fail(line, "a master channel needs its presets");
        if (m.presets.size() > 31)
            return Fail(line, "a master channel has at most 31 presets");
        // The 3D inputs go first, so that a preset's index3D is also its position in the whole
        // input list. With at most 31 of them, the index fits its five bits.
        m.inputs = threeD;
        m.inputs.insert(m.inputs.end(), levels.begin(), levels.end());
        if (m.inputs.size() > 255 || threeD.size() > 31)
            return Fail(line, "a channel has at most 255 inputs and 31 3D ones");
        return true;
    }
    return Fail(line, "\"" + what + "\" is not a mix-map statement");
}

// `image` is written only at the very end, so on failure the caller's bytes are untouched and
// `error` holds the message.
bool Compiler::Run(const std::vector<std::string> &lines, std::vector<uint8_t> &image, std::string &error) {
    std::vector<std::pair<int, Statement>> body; // (state, statement)
    int state = -1;
    bool haveMap = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const int line = static_cast<int>(n) + 1;
        // Everything from "#" on is a comment; without one, find gives npos and the whole line is
        // kept.
        std::istringstream in(lines[n].substr(0, lines[n].find('#')));
        Statement st{line, {}};
        for (std::string word; in >> word;)
            st.words.push_back(word);
        if (st.words.empty())
            continue;
        const std::string &what = st.words[0];
        if (what == "map") {
            if (st.words.size() != 2 || !Int(st.words[1], line, 0, 0x7FFFFFFF, &mMap.id, "map id")) {
                // With a wrong number of words Int never ran and mError is empty, so the expected
                // form is shown instead. The states statements below do the same.
                error = mError.empty() ? "line " + std::to_string(line) + ": \"map ID\"" : mError;
                return false;
            }
            haveMap = true;
        } else if (what == "states") {
            if (st.words.size() != 2 ||
                !Int(st.words[1], line, 1, kMaxMixMapStates, &mNumStates, "state count")) {
                error = mError.empty() ? "line " + std::to_string(line) + ": \"states N\"" : mError;
                return false;
            }
            mMap.states.assign(static_cast<size_t>(mNumStates), State());
            mNames.assign(static_cast<size_t>(mNumStates), {});
        } else if (what == "state") {
            if (mNumStates < 0) {
                error = "line " + std::to_string(line) + ": \"states N\" comes before the first state";
                return false;
            }
            state = -1;
            if (st.words.size() == 2)
                for (int i = 0; i < 8; ++i)
                    if (st.words[1] == kStateNames[i][0] || st.words[1] == kStateNames[i][1])
                        state = i;
            // The number is tried when no name matched. It is held to the state count here, while
            // a name can still lie past it and is caught by the next test.
            if (state < 0 &&
                (st.words.size() != 2 || !Int(st.words[1], line, 0, mNumStates - 1, &state, "state"))) {
                error = mError.empty() ? "line " + std::to_string(line) + ": \"state STATE\"" : mError;
                return false;
            }
            if (state >= mNumStates) {
                error =
                    "line " + std::to_string(line) + ": state " + st.words[1] + " is past the state count";
                return false;
            }
            // A state's statements must stand together under one "state" line. States without one
            // stay absent and get no block in the image.
            if (mMap.states[static_cast<size_t>(state)].present) {
                error = "line " + std::to_string(line) + ": state " + st.words[1] + " is given twice";
                return false;
            }
            mMap.states[static_cast<size_t>(state)].present = true;
        } else {
            if (state < 0) {
                error = "line " + std::to_string(line) + ": \"" + what + "\" comes before any state";
                return false;
            }
            if (!Declare(st, state)) {
                error = mError;
                return false;
            }
            // The statement is kept with its state for the second pass, in text order, which the
            // camera lines depend on.
            body.emplace_back(state, st);
        }
    }
    if (!haveMap || mNumStates < 0) {
        error = "a map needs \"map ID\" and \"states N\"";
        return false;
    }
    Control3D *current3D = nullptr;
    for (const auto &[s, st] : body)
        if (!Define(st, s, current3D)) {
            error = mError;
            return false;
        }
    for (size_t s = 0; s < mMap.states.size(); ++s)
        for (size_t k = 0; k < mMap.states[s].controls3D.size(); ++k) {
            const std::vector<Camera> &c = mMap.states[s].controls3D[k].cameras;
            bool fallback = false;
            // Camera state 0 is the default camera; a control with no cameras at all fails here as
            // well.
            for (const Camera &cam : c)
                fallback |= cam.camera == 0;
            if (!fallback) {
                error = "state " + std::to_string(s) + ", 3D control " + std::to_string(k) +
                        ": a 3D control needs a camera for camera state 0";
                return false;
            }
        }
    image = Build(mMap);
    return true;
}

} // namespace

// The results are set only when the name is found, and then by the first row that has it.
bool FindType(const std::string &name, bool *controller, int *slot, int *index) {
    for (const NamedType &t : kTypes)
        if (name == t.name) {
            *controller = t.controller;
            *slot = (t.id >> 16) & 0xFF;
            *index = (t.id >> 4) & 0x7F;
            return true;
        }
    return false;
}

// The image starts with four words (id, state count, the table's offset 16, all ones), followed by
// one word per state that gives the offset of its block, or all ones for an absent state.
// Positions are kept as offsets rather than pointers because the vector moves as it grows.
std::vector<uint8_t> Build(const Map &map) {
    const int states = static_cast<int>(map.states.size());
    std::vector<uint8_t> out(16 + 4 * static_cast<size_t>(states), 0);
    Put32(out, 0, static_cast<uint32_t>(map.id));
    Put32(out, 4, static_cast<uint32_t>(states));
    Put32(out, 8, 16);
    Put32(out, 12, 0xFFFFFFFFu);
    for (int s = 0; s < states; ++s) {
        const State &st = map.states[static_cast<size_t>(s)];
        const size_t tableAt = 16 + 4 * static_cast<size_t>(s);
        if (!st.present) {
            Put32(out, tableAt, 0xFFFFFFFFu);
            continue;
        }
        const size_t header = out.size();
        Put32(out, tableAt, static_cast<uint32_t>(header));
        // A state block opens with eight words: the state's number, then seven offsets counted
        // from the block's own start. All are preset to all ones, which remains for a list that is
        // empty.
        out.resize(header + 32, 0);
        Put32(out, header, static_cast<uint32_t>(s));
        for (int k = 1; k < 8; ++k)
            Put32(out, header + 4 * static_cast<size_t>(k), 0xFFFFFFFFu);
        // Starts a list: notes its offset in the given header word, then writes a 16-byte head
        // with the count and a second number that only masters use. The offset has to be taken
        // before anything is pushed; the first list of a state gets 32.
        auto open = [&](int field, uint32_t count, uint32_t second) {
            Put32(out, header + 4 * static_cast<size_t>(field), static_cast<uint32_t>(out.size() - header));
            Push32(out, count);
            Push32(out, second);
            Push32(out, 0);
            Push32(out, 0);
        };
        const uint32_t stateBits = static_cast<uint32_t>(s) << 16;
        if (!st.controls.empty()) {
            open(1, static_cast<uint32_t>(st.controls.size()), 0);
            for (const Control &c : st.controls) {
                Push32(out, c.input | static_cast<uint32_t>(c.shape & 0xF) << 24);
                // The mask keeps a negative swing out of the count above it: swing -100 with two
                // scales is 0x0002FF9C.
                Push32(out, (static_cast<uint32_t>(c.swing) & 0xFFFF) | static_cast<uint32_t>(c.scales.size())
                                                                            << 16);
                for (uint32_t r : c.scales)
                    Push32(out, r);
            }
        }
        if (!st.controls3D.empty()) {
            open(2, static_cast<uint32_t>(st.controls3D.size()), 0);
            for (const Control3D &d : st.controls3D) {
                // With at most 15 cameras the count stays within bits 24 to 27.
                Push32(out, d.source | static_cast<uint32_t>(d.cameras.size()) << 24);
                for (const Camera &c : d.cameras) {
                    Push32(out, static_cast<uint32_t>(c.camera) << 24 |
                                    static_cast<uint32_t>(c.distance) << 12 |
                                    static_cast<uint32_t>(c.azimuth) << 8);
                    // The shapes are packed from bit 16 up as right, left, rear, front, whereas
                    // the distance words below follow the array order front, right, rear, left.
                    Push32(out, static_cast<uint32_t>(c.doppler & 0xFFFF) |
                                    static_cast<uint32_t>(c.shapes[1]) << 16 |
                                    static_cast<uint32_t>(c.shapes[3]) << 20 |
                                    static_cast<uint32_t>(c.shapes[2]) << 24 |
                                    static_cast<uint32_t>(c.shapes[0]) << 28);
                    // Minimum in the low half and maximum in the high half: "10-250" becomes
                    // 0x00FA000A.
                    for (int q = 0; q < 4; ++q)
                        Push32(out, static_cast<uint32_t>(c.minimum[q]) | static_cast<uint32_t>(c.maximum[q])
                                                                              << 16);
                }
            }
        }
        if (!st.subs.empty()) {
            open(3, static_cast<uint32_t>(st.subs.size()), 0);
            for (const Sub &c : st.subs) {
                Push32(out, MixId::kSubChannelBit | static_cast<uint32_t>(c.inputs.size()) << 16 |
                                static_cast<uint32_t>(s) << 8);
                // The negative lower limit is stored in 16 bits by adding 65536, so -100 becomes
                // 65436.
                Push32(out, static_cast<uint32_t>(c.upper) << 16 |
                                (static_cast<uint32_t>(c.lower + 65536) & 0xFFFF));
                for (uint32_t r : c.inputs)
                    Push32(out, r);
            }
        }
        if (!st.masters.empty()) {
            // Counts runs of neighbouring masters with the same object: objects A, A, B, A make 3
            // runs. The order of the masters in the text therefore affects this number.
            uint32_t runs = 0, previous = 0;
            for (size_t k = 0; k < st.masters.size(); ++k) {
                runs += k == 0 || st.masters[k].object != previous ? 1 : 0;
                previous = st.masters[k].object;
            }
            open(4, static_cast<uint32_t>(st.masters.size()), runs);
            for (const Master &m : st.masters) {
                Push32(out, static_cast<uint32_t>(m.inputs.size()) << 16 | static_cast<uint32_t>(s) << 8);
                Push32(out, static_cast<uint32_t>(m.level) << 16);
                Push32(out, m.object);
                for (uint32_t r : m.inputs)
                    Push32(out, r);
            }
            // The presets go into header word 5, after the last master. This list has no head of
            // its own; its entries follow the masters' order, so the second entry belongs to the
            // second master.
            Put32(out, header + 20, static_cast<uint32_t>(out.size() - header));
            for (const Master &m : st.masters) {
                Push32(out, static_cast<uint32_t>(m.presets.size()) | static_cast<uint32_t>(m.presetType)
                                                                          << 24);
                // Offset in the low 16 bits, 3D index from bit 21, slot from bit 26, azimuth flag
                // on top. Slot 3 with offset -1 and 3D index 1 gives 0x0C20FFFF.
                for (const Preset &p : m.presets)
                    Push32(out, (static_cast<uint32_t>(p.offset) & 0xFFFF) |
                                    static_cast<uint32_t>(p.index3D & 0x1F) << 21 |
                                    static_cast<uint32_t>(p.slot & 0x1F) << 26 |
                                    (p.azimuth ? 0x80000000u : 0));
            }
        }
        if (!st.events.empty()) {
            open(6, static_cast<uint32_t>(st.events.size()), 0);
            uint32_t element = 0;
            for (const Event &e : st.events) {
                // The low bits hold the event's position in its state, the same index that
                // references to it carry, joined by the flags, the state and the envelope type.
                Push32(out, element++ | (e.hold ? EVTID_TRIGGERED_FINISH_MASK : 0) |
                                (e.allPass ? EVTID_ALLPASS_CONTROL : 0) |
                                (e.retrigger ? EVTID_RETRIGGERABLE_CONTROL : 0) | stateBits |
                                static_cast<uint32_t>(e.type) << 24);
                Push32(out, (static_cast<uint32_t>(e.swing) & 0xFFFF) | static_cast<uint32_t>(e.scales.size())
                                                                            << 16);
                Push32(out, e.trigger);
                for (int32_t p : e.params)
                    Push32(out, static_cast<uint32_t>(p));
                for (uint32_t r : e.scales)
                    Push32(out, r);
            }
        }
    }
    return out;
}

bool Compile(const std::vector<std::string> &lines, std::vector<uint8_t> &image, std::string &error) {
    // A new Compiler for each call, so no names or errors carry over from an earlier map.
    Compiler c;
    return c.Run(lines, image, error);
}

} // namespace MixMap
