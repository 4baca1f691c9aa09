/*
 * Wraps surface attribute collections so that readers always have a layout to read. The
 * constructors go through FallBack, which tries the null collection first and then a default data
 * area. InitSystem must run before the fallbacks mean anything, since mNullSpec and mUnknown are
 * null until then.
 */
#include "Sim/common/SimSurface.hpp"

#include <new>

namespace {
alignas(SimSurface) unsigned char gNullStorage[sizeof(SimSurface)];
}

SimSurface &SimSurface::kNull =
    *::new (gNullStorage) SimSurface(static_cast<const Attrib::Collection *>(nullptr));
const Attrib::Collection *SimSurface::mNullSpec = nullptr;
const Attrib::Collection *SimSurface::mUnknown = nullptr;

SimSurface::SimSurface(const Attrib::RefSpec &ref) : Attrib::Gen::simsurface(ref) {
    FallBack();
}

SimSurface::SimSurface(const unsigned int &key) : Attrib::Gen::simsurface(key) {
    FallBack();
}

SimSurface::SimSurface(const Attrib::Collection *collection) : Attrib::Gen::simsurface(collection) {
    FallBack();
}

void SimSurface::FallBack() {
    if (!GetConstCollection())
        Change(mNullSpec);
    // Readers of a surface without layout read zeros.
    if (!mLayoutPtr)
        mLayoutPtr = const_cast<void *>(Attrib::DefaultDataArea(0));
}

void SimSurface::InitSystem() {
    mNullSpec = Attrib::FindCollection(ClassKey(), kNullKey);
    // kNull was constructed before its collection could be looked up, so it is moved onto it here.
    kNull.Change(mNullSpec);
    if (!kNull.mLayoutPtr)
        kNull.mLayoutPtr = const_cast<void *>(Attrib::DefaultDataArea(0));
    mUnknown = Attrib::FindCollection(ClassKey(), Attrib::StringToKey("unknown"));
}

const Attrib::Collection *SimSurface::Lookup(const UCrc32 &key) {
    // The class is asked each time, so a lookup never sees a class that has gone.
    if (const Attrib::Collection *c = Attrib::FindCollection(ClassKey(), key.GetValue()))
        return c;
    return mUnknown;
}

bool SimSurface::IsTypeOf(const SimSurface &other) const {
    const Attrib::Collection *target = other.GetConstCollection();
    const Attrib::Collection *c = GetConstCollection();
    if (!c || !target)
        return false;
    // The walk starts at the surface's own collection, so a surface is a type of itself; a parent
    // is not a type of its child.
    for (; c; c = Attrib::GetCollectionParent(c))
        if (c == target)
            return true;
    return false;
}

SimSurface SimSurface::GetParentSurface() const {
    const Attrib::Collection *c = GetConstCollection();
    if (c && c != mNullSpec)
        if (const Attrib::Collection *parent = Attrib::GetCollectionParent(c))
            return SimSurface(parent);
    return SimSurface(mNullSpec);
}
