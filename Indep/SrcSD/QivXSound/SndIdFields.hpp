#pragma once
// The bit fields of a sound-object id and of a mixer identity: kind in bits
// 31-29 (010 a sound object, 011 or 100 a controller), state-manager slot in
// bits 23-16, state index in bits 15-11, object or controller index in bits
// 10-4. An object's own objectID is the same without the kind.

#include <cstdint>

namespace SndId {

constexpr uint32_t kKindObject = 2;
constexpr uint32_t kKindController = 3;
constexpr uint32_t kKindController2 = 4;
constexpr uint32_t kObjectBits = 0x40000000u;
constexpr uint32_t kControllerBits = 0x60000000u;

constexpr uint32_t Kind(uint32_t id) {
    return id >> 29;
}
constexpr uint32_t Slot(uint32_t id) {
    return (id >> 16) & 0xFF;
}
constexpr uint32_t State(uint32_t id) {
    return (id >> 11) & 0x1F;
}
constexpr uint32_t Index(uint32_t id) {
    return (id >> 4) & 0x7F;
}
// The objectID of an object (no kind).
constexpr uint32_t Make(uint32_t slot, uint32_t state, uint32_t index) {
    return (slot & 0xFF) << 16 | (state & 0x1F) << 11 | (index & 0x7F) << 4;
}
constexpr uint32_t MakeObject(uint32_t slot, uint32_t state, uint32_t index) {
    return kObjectBits | Make(slot, state, index);
}
constexpr uint32_t MakeController(uint32_t slot, uint32_t state, uint32_t index) {
    return kControllerBits | Make(slot, state, index);
}

static_assert(MakeObject(0, 0, 4) == 0x40000040u && MakeObject(1, 0, 0) == 0x40010000u);

} // namespace SndId
