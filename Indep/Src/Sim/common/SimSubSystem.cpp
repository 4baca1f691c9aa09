/*
 * Pushes each record onto the front of a shared list as it is constructed and searches it by name
 * hash, so among records with the same name and function the last one built is found.
 */
#include "Sim/common/SimSubSystem.hpp"

#include "Nokra/bStringHash.hpp"

namespace Sim {

SubSystem::SubSystem(const char *name, Function init, Function restore)
    : mInit(init), mRestore(restore), mNext(mHead), mSig(stringhash32(name)), mName(name) {
    mHead = this;
}

SubSystem *SubSystem::FindInit(UCrc32 sig) {
    for (SubSystem *s = mHead; s; s = s->mNext)
        if (s->mSig == sig && s->mInit)
            return s;
    return nullptr;
}

SubSystem *SubSystem::FindRestore(UCrc32 sig) {
    for (SubSystem *s = mHead; s; s = s->mNext)
        if (s->mSig == sig && s->mRestore)
            return s;
    return nullptr;
}

} // namespace Sim
