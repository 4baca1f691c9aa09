#pragma once
// The scratch heap all computer drivers share: predicted-contact records and
// the drive-line optimiser's work arrays come from one fixed block, made
// with the first AI car and dropped with the last.

#include <cstddef>

#include "AI/common/AICollisionInfo.hpp"
#include "misc/block_heap.hpp"
#include "misc/singleton_ptr.hpp"

struct AIHeapTraits {
    static constexpr std::size_t alignment = 16;
};

class AIHeap {
public:
    // The console's block held this many bytes of 32-bit records (four
    // pointers each) beside the optimiser's largest scratch: two 78 x 5 band
    // matrices and two 78-float vectors (3,744 bytes, 4,096 with the heap's
    // rounding). The host block holds as many of its own larger records.
    static constexpr std::size_t kConsoleBytes = 20480;
    static constexpr std::size_t kConsoleRecordBytes = 140;
    static constexpr std::size_t kScratchBytes = 4096;
    static constexpr std::size_t kRecords = (kConsoleBytes - kScratchBytes) / kConsoleRecordBytes;
    static constexpr std::size_t kRecordBytes =
        (sizeof(AI::CollisionInfo) + AIHeapTraits::alignment - 1) & ~(AIHeapTraits::alignment - 1);
    static constexpr std::size_t kBytes = kRecords * kRecordBytes + kScratchBytes;
    static_assert(kRecords == 117);
    static_assert(sizeof(void *) != 8 || kBytes == 117 * 176 + 4096, "the 64-bit block holds 117 records");

    AIHeap() : block(storage, kBytes) {}
    AIHeap(const AIHeap &) = delete;
    AIHeap &operator=(const AIHeap &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    alignas(AIHeapTraits::alignment) unsigned char storage[kBytes];
    misc::block_heap<AIHeapTraits> block;
};
