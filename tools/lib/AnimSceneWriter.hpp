#pragma once
// Writes the cinematic scene formats: scene containers (0x80037020 with a
// header 0x37030, entity records 0x37040 and clip segments 0x37045), the
// scene directory (0x80037050 with 0x37060 and 0x37070) and the
// world-animation chunks of a track section (0x37220 header, 0x37260
// trees, 0x37250 nodes, 0x37240 key frames). The disc builder reads
//   animdirectory <scene> <file> [<file> ...]
//   animscene <name> <type> <vanish frame> [cars]
//   worldanim <description file>
// and tests build their fixtures with the same functions.

#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter;

struct AnimClipSource {
    uint32_t EntityHash = 0;
    uint16_t ClipStart = 0, SceneStart = 0, Duration = 0;
};

struct AnimSceneSource {
    std::string Name;
    int Type = 3;
    int VanishFrame = 0;
    bool HaveCarAnimation = false;
    std::string Overlay;
    std::string Description;
    std::vector<std::vector<uint8_t>> Entities; // payloads
    std::vector<AnimClipSource> Clips;
};

struct AnimCharacterSource {
    uint32_t InstanceHash = 0;
    uint32_t PlayFlags = 0;
    float Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t Models[4] = {};
    uint32_t Translation = 0, Rotation = 0, Scale = 0, AltTranslation = 0;
    uint32_t Skeleton = 0;
    float TimeScale = 1.0f, MasterDelay = 0.0f;
    int32_t LoopStart = 0, LoopEnd = 0, GroundGroup = 0;
};

// A character's 140-byte record; a prop's 96.
std::vector<uint8_t> AnimCharacterRecord(const AnimCharacterSource &c);
std::vector<uint8_t> AnimPropRecord(uint32_t instanceHash, const float matrix[16], const uint32_t models[4]);
void WriteAnimSceneContainer(ChunkWriter &w, const AnimSceneSource &scene);

struct AnimDirectoryScene {
    std::string Name;
    std::vector<std::string> Files;
    bool Cars = false;
    int Context = 0; // the shot engine's camera context of the scene
    int MomentMarker = -1; // the kind of track marker the scene stands on, or -1
};
void WriteAnimDirectory(ChunkWriter &w, const std::vector<AnimDirectoryScene> &scenes);

struct WorldAnimNodeSource {
    float Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t Mesh = 0;
    uint8_t Parent = 0xFF;
    uint8_t Speed = 0x10;
    uint8_t Properties = 0;
    uint32_t Lods[4] = {};
    uint32_t SmackableID = 0;
    uint32_t SceneryGUID = 0;
    float RotateSpeed[3] = {};
    bool Loop = true, PingPong = false;
    float Range = 0.0f;
    int16_t Variance = 0;
    uint16_t Pause = 0;
    uint16_t AnimType = 0;
    uint16_t Section = 0;
    uint32_t ParentNameHash = 0;
    uint32_t DefaultLod = 0;
    std::vector<std::vector<float>> Keys; // 16 floats each
    // Overrides of what is written, for damaged fixtures.
    int32_t NumKeysOverride = -1;
};
struct WorldAnimTreeSource {
    std::vector<WorldAnimNodeSource> Nodes;
    int32_t NodeCountOverride = -1;
};
struct WorldAnimSectionSource {
    uint32_t Section = 0;
    std::vector<WorldAnimTreeSource> Trees;
};
// The 144-byte node record.
std::vector<uint8_t> WorldAnimNodeRecord(const WorldAnimNodeSource &n);
void WriteWorldAnimSection(ChunkWriter &w, const WorldAnimSectionSource &section);
// The disc builder's description: "section N", then per tree "tree", then
// per node "node key value ..." lines and "key x y z" lines of its path.
bool ReadWorldAnimDescription(const std::vector<std::string> &lines, int firstLine,
                              WorldAnimSectionSource &out, std::string &error);

// A directory description: "scene NAME [cars] [context=N] FILE ..." lines.
bool ReadAnimDirectoryDescription(const std::vector<std::string> &lines, std::vector<AnimDirectoryScene> &out,
                                  std::string &error);
// A scene description: "scene NAME TYPE VANISH [cars]", then "prop NAME
// MODEL X Y Z", "character NAME SKELETON MODEL ANIM ALTANIM X Y Z" (ANIM
// plays on the translation and rotation channels; ALTANIM "-" for none)
// and "clip ENTITY CLIPSTART SCENESTART DURATION" lines.
bool ReadAnimSceneDescription(const std::vector<std::string> &lines, AnimSceneSource &out,
                              std::string &error);
