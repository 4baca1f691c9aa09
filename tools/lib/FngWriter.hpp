#pragma once
// Writes interface packages (".fng"): every chunk and tag the engine's
// reader takes, with the message target lists derived from the objects'
// responses and tag payloads kept word-aligned; wraps a package as a plain
// (0x30203) or LZ-compressed (0x30210) bundle chunk. Reads the text
// descriptions in data/frontend/.

#include <cstdint>
#include <string>
#include <vector>

namespace fng {

struct Key {
    int32_t Time = 0;
    std::vector<uint32_t> Words;
};

struct Track {
    uint8_t ParamType = 0;
    uint8_t ParamSize = 0;
    uint8_t InterpType = 1;
    uint8_t InterpAction = 0;
    uint32_t Length = 0;
    uint32_t OffsetWords = 0;
    std::vector<Key> Keys; // the first is the base key
};

struct Event {
    uint32_t EventID = 0;
    uint32_t Target = 0;
    uint32_t Time = 0;
};

struct Script {
    std::string Name;
    uint32_t ID = 0; // 0: the hash of the name
    int32_t Length = 0;
    uint32_t Flags = 0;
    uint32_t ChainTo = 0;
    std::vector<Track> Tracks;
    std::vector<Event> Events;
};

struct Command {
    uint32_t ID = 0;
    uint32_t Param = 0;
    uint32_t Target = 0;
    bool HasText = false;
    std::string Text;
};

struct Response {
    uint32_t MsgID = 0;
    std::vector<Command> Commands;
};

struct TypeTag {
    uint16_t ID = 0;
    std::vector<uint8_t> Payload;
};

struct Object {
    uint32_t Type = 0;
    std::string Name;
    uint32_t GUID = 0;
    uint32_t NameHash = 0; // 0: the hash of the name
    uint32_t Flags = 0;
    uint16_t ResourceIndex = 0xFFFF;
    uint32_t Parent = 0;        // GUID of a group, 0 for none
    std::vector<uint32_t> Data; // the data block in words (empty: none written)
    std::vector<TypeTag> Tags;
    std::vector<Script> Scripts;
    std::vector<Response> Responses;
};

struct Resource {
    uint32_t ID = 0;
    uint32_t Type = 0;
    uint32_t Flags = 0;
    std::string Name;
};

struct LibraryRef {
    uint32_t ObjGUID = 0;
    uint32_t PackNameHash = 0;
    uint32_t LibGUID = 0;
};

struct Package {
    uint32_t Version = 0x20000;
    std::string Name;
    std::string File; // empty: the name
    bool WriteTypeSizes = true;
    std::vector<std::string> Libraries;
    std::vector<LibraryRef> LibraryRefs;
    std::vector<Resource> Resources;
    std::vector<Object> Objects;
    std::vector<Response> PackageResponses;
};

// The data size of an object type, from the type library (0 for others).
uint32_t TypeDataSize(uint32_t type);

// The package's bytes; false with a message for what cannot be written
// (spline tracks, fields outside a type's data block, bad parents).
bool WritePackage(const Package &package, std::vector<uint8_t> &out, std::string &error);
// A bundle chunk holding the package: 0x30203, or with lz 0x30210 (the
// name hash, then the LZ block).
bool WritePackageChunk(const Package &package, bool lz, std::vector<uint8_t> &out, std::string &error);

// A description (lines of text; firstLine numbers them in messages).
bool ReadPackageDescription(const std::vector<std::string> &lines, int firstLine, Package &out,
                            std::string &error);

} // namespace fng
