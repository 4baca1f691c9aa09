#pragma once
// What the factory knows of each animation type: the size of its
// evaluator's block, how to build the evaluator there, the preparation a
// bank's animation of the type needs once linked, and whether it reads bank
// data. A type whose evaluator is not built gives no evaluator.

#include "QivGL4Anim/AnimTypes.hpp"

namespace QivGL4Anim {

class FnAnim;

struct EvaluatorKind {
    unsigned int size;
    FnAnim *(*make)(void *block);
    void (*prepare)(AnimMemoryMap *map);
    bool readsBank;

    // Types past the last give an empty kind.
    static const EvaluatorKind &Of(int type);
    // Types whose evaluators the bank keeps.
    static bool IsInBank(int type) {
        return type == AnimTypeId::ANIM_STATELESSQ || type == AnimTypeId::ANIM_STATELESSF3 ||
               type == AnimTypeId::ANIM_POSEANIM;
    }
    // Compounds nest at most this deep (a compound that holds itself is refused).
    static constexpr int kMaxNesting = 8;
};

} // namespace QivGL4Anim
