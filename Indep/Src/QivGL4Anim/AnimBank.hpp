#pragma once
// The bank object of a linked bank image (type "AnimationBank"): a table of
// animations reached by name. Names are sorted, so a name is found by
// binary search; the evaluator of a top-level animation is made by
// NewFnAnim and given back through the memory pool manager.

#include <cstdint>

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/AnimTypes.hpp"

namespace QivGL4 {
class DynamicLoader;
}

namespace QivGL4Anim {

class FnAnim;
struct RuriDictionary;

// Bank data.
class AnimBank {
public:
    int32_t mSize;
    int32_t mNumAnims;
    bPtr32<AttributeDictionary> mAttributeDictionary;
    bPtr32<RuriDictionary> mRuriDictionary;
    bPtr32<bPtr32<AnimMemoryMap>> mAnims;
    bPtr32<bPtr32<const char>> mNames;
    bPtr32<BankStat> mStat;

    // Run by the loader for every bank object of a linked image: prepares
    // every animation, from the last to the first.
    static void Constructor(void *data, QivGL4::DynamicLoader *loader, const char *name);
    // Forgets the evaluators kept for the bank's animations.
    static void Destructor(void *data);
    // Whether the bank's tables, animation headers and names lie inside its
    // image; `why` says what does not.
    static bool Check(const void *data, const ImageSpan &image, const char **why);

    int GetNumAnims() const { return mNumAnims; }
    int GetSize() const { return mSize; }
    const AttributeDictionary *GetAttributeDictionary() const { return mAttributeDictionary.get(); }
    RuriDictionary *GetRuriDictionary() const { return mRuriDictionary.get(); }
    AnimMemoryMap *GetAnim(int index) const;
    const char *GetAnimName(int index) const;
    // -1 when absent.
    int GetAnimIndex(const char *name) const;
    // Null for an index outside the table.
    FnAnim *NewFnAnim(int index) const;
    // The evaluator of a top-level animation: compound ones from the pool,
    // stateless and pose ones the bank's own; null for every other type.
    static FnAnim *NewFnAnim(AnimMemoryMap *map);
};
static_assert(sizeof(AnimBank) == 28);

} // namespace QivGL4Anim
