#include "QivGL4Anim/FnAnim.hpp"

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"
#include "UMath/UMath.hpp"

#include <cstring>

namespace QivGL4Anim {

bool FnAnim::gReverseDeltaSumEnabled = true;

AttributeMetaData AttributeDictionary::mReservedAttributeMetaData[2] = {
    {{0}, 0, 0, 0, ID_INVALID},
    {{0}, 0, 6, 1, ID_FPS},
};

void *FnAnim::operator new(std::size_t size) noexcept {
    return QivGL4Internal::QivGL4Malloc(static_cast<unsigned int>(size), "QivGL4Anim evaluator");
}

void FnAnim::operator delete(void *block, std::size_t size) {
    QivGL4Internal::QivGL4Free(block, static_cast<unsigned int>(size));
}

const Attribute *AttributeBlock::FindAttribute(AttributeId id) const {
    const Attribute *entries = GetAttributes();
    int low = 0, high = mNumAttributes - 1;
    while (low <= high) {
        const int middle = (low + high) >> 1;
        if (id < entries[middle].mId)
            high = middle - 1;
        else if (id > entries[middle].mId)
            low = middle + 1;
        else
            return &entries[middle];
    }
    return nullptr;
}

bool AttributeBlock::GetAttribute(AttributeId id, void *&data) const {
    const Attribute *a = FindAttribute(id);
    if (!a)
        return false;
    data = reinterpret_cast<void *>(static_cast<uintptr_t>(a->mData));
    return true;
}

int AttributeBlock::GetAttributeByteSize(AttributeId id) const {
    const Attribute *a = FindAttribute(id);
    return a ? a->mSize : 0;
}

namespace {
template <class T> bool Small(const AttributeBlock &block, AttributeId id, T &value) {
    const Attribute *a = block.FindAttribute(id);
    if (!a)
        return false;
    std::memcpy(&value, &a->mData, sizeof(T));
    return true;
}
} // namespace

bool AttributeBlock::GetAttribute(AttributeId id, float &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, uint16_t &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, int16_t &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, int &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, unsigned int &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, char &value) const {
    return Small(*this, id, value);
}
bool AttributeBlock::GetAttribute(AttributeId id, unsigned char &value) const {
    return Small(*this, id, value);
}

void QuatBlendF4(float t, const float *a, const float *b, float *out) {
    const UMath::Vector4 qa(a[0], a[1], a[2], a[3]), qb(b[0], b[1], b[2], b[3]);
    UMath::Vector4 r;
    UMath::Slerp(qa, qb, t, r);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
    out[3] = r.w;
}

void FastQuatBlendF4(float t, const float *a, const float *b, float *out) {
    QuatBlendF4(t, a, b, out);
}

const AttributeBlock *CheckedAttributes(const AnimMemoryMap *map, const bPtr32<AttributeBlock> &field,
                                        bool &ok) {
    ok = true;
    if (!field)
        return nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const AttributeBlock *block = RecordIn(image, field);
    if (!block || block->mNumAttributes < 0 ||
        !image.HoldsArray(block->GetAttributes(), static_cast<size_t>(block->mNumAttributes))) {
        ok = false;
        return nullptr;
    }
    return block;
}

} // namespace QivGL4Anim
