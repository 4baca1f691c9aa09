#pragma once
// The pose buffers of one animated part: a skeleton, its local SQT pose
// (12 floats per bone) and one global matrix per bone.

#include <cstddef>

class CAnimSkeleton;
namespace QivGL4 {
struct Transform;
}

class CAnimPart {
public:
    CAnimPart() {}
    ~CAnimPart() { Purge(); }
    CAnimPart(const CAnimPart &) = delete;
    CAnimPart &operator=(const CAnimPart &) = delete;

    // Parts made on their own come from "AnimPartSlotPool"; null when it is full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The buffers for the skeleton, filled with its still pose; false (and
    // purged) when a buffer cannot be had.
    bool Init(CAnimSkeleton *skeleton);
    void Purge();

    CAnimSkeleton *m_pSkeleton = nullptr;
    float *m_pSQTs = nullptr;
    int m_SQTsize = 0;
    QivGL4::Transform *m_pGlobalMatrices = nullptr;
    int m_numGlobalMatrices = 0;
};
