#pragma once
// Turns keys into the animation library's channel records: delta and key
// channels (dofs quantised into delta-compressed data at 16, 8 or 4 bits),
// binned delta floats and quaternions, fast and single-axis delta
// quaternions, stateless channels, raw poses, pose animations and their
// palette banks, raw linear curves, raw and sound events, states and phase.
// A record is written into an object being built (tests) or as C
// initialisers that the bank compiler builds (the sample banks): the same
// bytes either way, pointers as relocated words.
//
// Quantisers feed each key's rounding back into the next delta, so a
// decoded value stays close to its key.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ElfObject {
class Writer;
}

namespace AnimChannel {

// values[f][d]: dof d at frame (or key) f.
typedef std::vector<std::vector<float>> Frames;

// The DeltaCompressedData bytes of the frames.
std::vector<uint8_t> EncodeDelta(const Frames &values, int bits);
// A quaternion component packed into 16 bits (|v| < 2).
uint16_t PackFloat(float v);

enum Type : uint16_t {
    RawPose = 0,
    RawEvent = 1,
    RawLinear = 2,
    DeltaLerp = 10,
    DeltaQuat = 11,
    KeyLerp = 12,
    KeyQuat = 13,
    Phase = 14,
    RawState = 16,
    DeltaQ = 17,
    DeltaQFast = 18,
    DeltaSingleQ = 19,
    DeltaF3 = 20,
    DeltaF1 = 21,
    StatelessQ = 22,
    StatelessF3 = 23,
    RuriEvent = 24,
    PoseAnim = 25,
};

struct Event {
    int id;
    float time, duration, parameter;
};

struct Channel {
    std::string name; // the C name of the record
    uint16_t type = DeltaLerp;
    uint16_t checkSum = 0;
    int bits = 16;    // delta and key channels
    int binPower = 2; // binned channels: bins of 2^binPower keys
    std::vector<uint16_t>
        places;                 // output places: one per dof or vector (per quaternion for quaternion kinds)
    std::vector<uint8_t> bones; // rotation kinds: bone numbers
    std::vector<uint16_t> keyTimes; // keys 1 to K - 1 (empty: a key per frame)
    Frames values;                  // per frame or key
    // Constant entries (binned, fast and stateless kinds): a place or bone
    // each, and its value.
    std::vector<uint16_t> constPlaces;
    std::vector<uint8_t> constBones;
    Frames constValues;
    // Single-axis rotations: per bone its axis and two constant angles
    // (radians); values are the varying angle (radians) per bone.
    std::vector<int> axes;
    std::vector<float> const0, const1;
    // Raw poses: per bone the channel types (0 quat, 1 Euler, 2 translation).
    std::vector<std::vector<int>> signature;
    std::vector<Event> events;
    // Stateless rotations: the linked float channel's record, or 0.
    uint32_t linkedF3 = 0;
    // Stateless kinds: room for the bank's evaluator in front of the record.
    int fps = 0; // an ID_FPS attribute block when not 0
};

// Appends the channel's objects to .data (on 4-byte boundaries); returns
// the record's offset.
uint32_t Write(ElfObject::Writer &w, const Channel &channel);
// The same bytes as C: a blob object NAME_blob and NAME for its record
// (&NAME points at it).
std::string WriteC(const Channel &channel);
// Any bytes a writer function puts in .data as such a blob; only pointers
// inside it are carried.
std::string WriteBlobC(const std::string &name, const std::function<uint32_t(ElfObject::Writer &)> &write);

// Channel descriptions, one block each:
//   channel NAME KIND check 0xCCCC [bits B] [bin P] [fps F]
//     KIND: deltalerp deltaquat keylerp keyquat statelessq deltaqfast
//           deltasingleq rawpose rawevent
//   places P ...      output places (floats of the pose)
//   bones B ...       the bones of rotation kinds
//   keys T ...        times of keys 1 to K - 1
//   frame V ...       one line per frame or key: the values of every dof
//                     (quaternions x y z w; single-axis: an angle in degrees per bone)
//   constant B V ...  a constant bone (or place) and its value
//   axis B A C0 C1    single-axis: bone B turns about A (0 X, 1 Y, 2 Z), constants in degrees
//   group B T ...     raw poses: bone B's channels (quat, eul, tran)
//   event ID T D P    raw events: id, time, duration, parameter
//   end
// '#' starts a comment. False with the line and the fault in `error`.
bool ReadDescription(const std::vector<std::string> &lines, std::vector<Channel> &out, std::string &error);
// A channel's faults (counts that do not agree), "" when none.
std::string CheckChannel(const Channel &channel);

// ---- records built by tests ----

// A pose palette bank object (typed "PosePaletteBank") of one palette:
// poses of quaternions then translations (4 floats each) at their places.
struct PosePalette {
    std::vector<uint16_t> dofs; // places: quaternions first, then translations
    int numQs = 0, numTs = 0;
    std::vector<std::vector<float>> poses; // 4 * (numQs + numTs) floats each
};
uint32_t WritePosePaletteBank(ElfObject::Writer &w, const std::string &name, uint16_t skelCheckSum,
                              const std::vector<PosePalette> &palettes);
// A pose animation: the pose of each key and the keys' times.
uint32_t WritePoseAnim(ElfObject::Writer &w, uint16_t checkSum, uint8_t palette,
                       const std::vector<uint8_t> &poses, const std::vector<uint16_t> &times);

// A raw state channel: field descriptors and per key its start time and data.
struct StateKey {
    float start;
    std::vector<uint8_t> data;
};
uint32_t WriteRawState(ElfObject::Writer &w, uint16_t checkSum, uint16_t frames,
                       const std::vector<uint16_t> &fields, uint8_t keySize,
                       const std::vector<StateKey> &keys);
// A phase channel: its flag, cycles and sample bytes.
uint32_t WritePhase(ElfObject::Writer &w, uint16_t checkSum, uint16_t frames, uint16_t startTime,
                    uint8_t flag, const std::vector<uint8_t> &cycles, const std::vector<uint8_t> &samples);
// A sound-event channel and its dictionary: per event its meta-data entry
// and its time; per meta-data its id, interface, first slot; per slot its
// start value and bit count; the packed parameter bytes of each event.
struct RuriMeta {
    int eventId;
    uint16_t interfaceCRC;
    std::vector<int32_t> startValues;
    std::vector<uint8_t> bits;
};
struct RuriEventData {
    uint16_t meta;
    float time;
    std::vector<uint8_t> packed;
};
uint32_t WriteRuriEvents(ElfObject::Writer &w, uint16_t checkSum, const std::vector<RuriMeta> &metas,
                         const std::vector<RuriEventData> &events);

} // namespace AnimChannel
