/*
 * Vets a linked bank image, prepares its animations and then answers lookups by index or name.
 * Constructor goes through Check before it follows any table, and the later lookups test only the
 * index, so they rely on a bank that Check has accepted. While animations are prepared, the bank
 * is set as the current owner, the same address Destructor later passes to RemoveOwner.
 */
#include "QivGL4Anim/AnimBank.hpp"

#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/EvaluatorKinds.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"

#include <cstring>

namespace QivGL4Anim {

bool AnimBank::Check(const void *data, const ImageSpan &image, const char **why) {
    auto fail = [why](const char *text) {
        if (why)
            *why = text;
        return false;
    };
    const AnimBank *bank = static_cast<const AnimBank *>(data);
    if (!image.Holds(bank, sizeof(AnimBank), 4))
        return fail("its bank object lies outside the image");
    if (bank->mNumAnims < 0)
        return fail("its animation count is negative");
    const size_t n = static_cast<size_t>(bank->mNumAnims);
    const bPtr32<AnimMemoryMap> *anims = bank->mAnims.get();
    const bPtr32<const char> *names = bank->mNames.get();
    // An empty bank may leave both tables unset; with entries, each table must fit whole before
    // the loop reads it.
    if (n > 0 && (!image.HoldsArray(anims, n) || !image.HoldsArray(names, n)))
        return fail("its animation or name table lies outside the image");
    for (size_t i = 0; i < n; ++i) {
        // AnimMemoryMap itself needs only 2-byte alignment, which is all RecordIn tests, so the
        // 4-byte boundary is tested separately.
        if (!RecordIn(image, anims[i]) || (reinterpret_cast<uintptr_t>(anims[i].get()) & 3) != 0)
            return fail("an animation header lies outside the image");
        if (!image.HoldsText(names[i].get()))
            return fail("an animation name does not end inside the image");
    }
    if (const AttributeDictionary *dictionary = bank->mAttributeDictionary.get()) {
        // The order matters: the count is read only once the header is known to lie inside, and is
        // cast to size_t only once it is known not to be negative.
        if (!image.Holds(dictionary, sizeof(AttributeDictionary), 4) || dictionary->mNumUserAttributes < 0 ||
            !image.HoldsArray(dictionary->GetMetaData(), static_cast<size_t>(dictionary->mNumUserAttributes)))
            return fail("its attribute dictionary lies outside the image");
    } else if (bank->mAttributeDictionary) {
        return fail("its attribute dictionary lies outside the image");
    }
    if (bank->mRuriDictionary && !image.Holds(bank->mRuriDictionary.get(), 4, 4))
        return fail("its sound-event dictionary lies outside the image");
    return true;
}

void AnimBank::Constructor(void *data, QivGL4::DynamicLoader *loader, const char *name) {
    (void)name;
    // A refused bank is left unprepared without a message, since no place for the reason is
    // passed.
    if (!loader || !Check(data, ImageSpan(loader->GetImage(), loader->GetImageLength()), nullptr))
        return;
    AnimBank *bank = static_cast<AnimBank *>(data);
    // The previous owner is put back after the loop, so a caller's own setting survives this call.
    const void *outer = InBankEvaluators::gCurrentOwner;
    InBankEvaluators::gCurrentOwner = bank;
    MemoryPoolManager::gPrepareBudget = MemoryPoolManager::kPrepareBudget;
    for (int i = bank->mNumAnims - 1; i >= 0; --i)
        MemoryPoolManager::InitAnimMemoryMap(bank->GetAnim(i));
    InBankEvaluators::gCurrentOwner = outer;
}

void AnimBank::Destructor(void *data) {
    InBankEvaluators::RemoveOwner(data);
}

AnimMemoryMap *AnimBank::GetAnim(int index) const {
    return index >= 0 && index < mNumAnims ? mAnims.get()[index].get() : nullptr;
}

const char *AnimBank::GetAnimName(int index) const {
    return index >= 0 && index < mNumAnims ? mNames.get()[index].get() : nullptr;
}

// Halves the range by strcmp order, so the table must be sorted that way. With five names, index 2
// is tried first; a greater name moves low to 3, and index 3 is next.
int AnimBank::GetAnimIndex(const char *name) const {
    if (!name || mNumAnims <= 0)
        return -1;
    const bPtr32<const char> *names = mNames.get();
    int low = 0, high = mNumAnims - 1;
    while (low <= high) {
        const int middle = (low + high) >> 1;
        const int order = std::strcmp(name, names[middle].get());
        if (order < 0)
            high = middle - 1;
        else if (order > 0)
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}

FnAnim *AnimBank::NewFnAnim(int index) const {
    AnimMemoryMap *map = GetAnim(index);
    return map ? NewFnAnim(map) : nullptr;
}

FnAnim *AnimBank::NewFnAnim(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    // The header must lie inside a linked image before its type is read; a null map fails here
    // too.
    if (!image.Holds(map, sizeof(AnimMemoryMap), 4))
        return nullptr;
    const int type = map->mAnimTypeId;
    if (type != AnimTypeId::ANIM_COMPOUND && !EvaluatorKind::IsInBank(type))
        return nullptr;
    return MemoryPoolManager::NewFnAnim(map);
}

} // namespace QivGL4Anim
