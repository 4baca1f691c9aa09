/*
 * Creates and frees the library's loader objects and transform arrays through QivGL4Malloc and
 * QivGL4Free. The free call wants the block's byte size, so each delete works it out again: a
 * loader's from its type, an array's from the count stored in front of it.
 */
#include "Animation/AnimBridge.hpp"

#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cstdint>
#include <cstring>
#include <new>

namespace {
constexpr unsigned int kTransformHeader = 16;

// The OR acts as an addition as long as the array size leaves the 16 bit clear, as a multiple of
// 32 does.
unsigned int TransformBlockSize(int count) {
    return static_cast<unsigned int>(count) * sizeof(QivGL4::Transform) | kTransformHeader;
}
} // namespace

QivGL4::DynamicLoader *AnimBridgeNewDynamicLoader(char *name, char *image, int size) {
    (void)name;
    if (!image || size < 0)
        return nullptr;
    void *block = QivGL4Internal::QivGL4Malloc(sizeof(QivGL4::DynamicLoader), nullptr);
    if (!block)
        return nullptr;
    return ::new (block) QivGL4::DynamicLoader(image, static_cast<unsigned int>(size), nullptr);
}

void AnimBridgeDeleteDynamicLoader(QivGL4::DynamicLoader *loader) {
    if (!loader)
        return;
    loader->~DynamicLoader();
    QivGL4Internal::QivGL4Free(loader, sizeof(QivGL4::DynamicLoader));
}

QivGL4::Transform *AnimBridgeNewTransform(char *name, int count) {
    (void)name;
    if (count < 0 || count > 0x100000)
        return nullptr;
    uint8_t *block = static_cast<uint8_t *>(QivGL4Internal::QivGL4Malloc(TransformBlockSize(count), nullptr));
    if (!block)
        return nullptr;
    std::memset(block, 0, kTransformHeader);
    const int32_t stored = count;
    std::memcpy(block, &stored, sizeof(stored));
    return reinterpret_cast<QivGL4::Transform *>(block + kTransformHeader);
}

void AnimBridgeDeleteTransform(QivGL4::Transform *transforms) {
    if (!transforms)
        return;
    // Only pointers from AnimBridgeNewTransform may come here, because the 16 bytes before them
    // are read as the header.
    uint8_t *block = reinterpret_cast<uint8_t *>(transforms) - kTransformHeader;
    int32_t count = 0;
    std::memcpy(&count, block, sizeof(count));
    QivGL4Internal::QivGL4Free(block, TransformBlockSize(count));
}
