#pragma once

// Millisecond sleep and clock of the thread library.

#include <cstdint>

namespace Qiv {
namespace Thread {

// Deadline value meaning "wait for ever".
constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;

uint32_t GetThreadTime();
void ThreadSleep(uint32_t ms);

} // namespace Thread
} // namespace Qiv
