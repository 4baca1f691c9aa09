#pragma once
// Handles of the simulation. The console declared them as pointers to
// distinct empty types but filled them with sequence numbers; here each kind
// is its own 32-bit integer type, so one kind is never passed for another.
// 0 is no object.

#include <cstdint>

enum class HSIMABLE : uint32_t {};
enum class HMODEL : uint32_t {};
enum class HACTIVITY : uint32_t {};
enum class HCAUSE : uint32_t {};
enum class HSIMTASK : uint32_t {};
enum class HSIMPROFILE : uint32_t {};
enum class HCOLPRIM : uint32_t {};

// The world identifier of a simulated object: a value made of a handle and
// a kind bit (0x1000000 physics objects, 0x4000000 models); 0 is none.
using WUID = uint32_t;

namespace Sim {
class Connection;
}

// An open service is the connection itself.
using HSIMSERVICE = Sim::Connection *;
