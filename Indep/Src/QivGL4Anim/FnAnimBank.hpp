/*
 * Gives callers read access to the animations of one AnimBank through an abstract interface, with
 * a default implementation that forwards to a bank pointer it does not own. Init has to supply
 * that pointer before queries mean anything; until then a count is 0, an index is -1 and returned
 * pointers are null.
 */
#pragma once
// The game's access object of one bank: the animations by index or name.

#include "QivGL4Anim/AnimBank.hpp"

namespace QivGL4Anim {

class FnAnimBank {
public:
    virtual void Init(AnimBank *bank) = 0;
    virtual int GetNumAnims() const = 0;
    virtual AnimMemoryMap *GetAnim(int index) const = 0;
    virtual const char *GetAnimName(int index) const = 0;
    virtual AnimMemoryMap *GetAnim(const char *name) const = 0;
    virtual int GetAnimIndex(const char *name) const = 0;
    virtual const AttributeDictionary *GetAttributeDictionary() const = 0;
    virtual ~FnAnimBank() {}
};

class FnDefaultAnimBank : public FnAnimBank {
public:
    void Init(AnimBank *bank) override { mBank = bank; }
    int GetNumAnims() const override { return mBank ? mBank->GetNumAnims() : 0; }
    AnimMemoryMap *GetAnim(int index) const override { return mBank ? mBank->GetAnim(index) : nullptr; }
    const char *GetAnimName(int index) const override { return mBank ? mBank->GetAnimName(index) : nullptr; }
    // The name is resolved to an index first, and -1 becomes null here instead of reaching the
    // bank as an index.
    AnimMemoryMap *GetAnim(const char *name) const override {
        const int index = GetAnimIndex(name);
        return index == -1 ? nullptr : GetAnim(index);
    }
    int GetAnimIndex(const char *name) const override { return mBank ? mBank->GetAnimIndex(name) : -1; }
    const AttributeDictionary *GetAttributeDictionary() const override {
        return mBank ? mBank->GetAttributeDictionary() : nullptr;
    }

    AnimBank *mBank = nullptr;
};

} // namespace QivGL4Anim
