/*
 * Keeps an object's interface list ordered by identity value, so that a query halves its range at
 * each step.
 */
#include "UCOM/UCOM.hpp"

namespace UCOM {

Object::_IList::_IList(unsigned int reserve) {
    if (reserve) {
        this->reserve(reserve);
    }
}

void Object::_IList::Add(IID iid, IUnknown *iface) {
    _IPair pair = {iid, iface};
    // When push_back fails the list stays as it was and the pair is dropped.
    if (!push_back(pair)) {
        return;
    }
    // Shift the new pair down past every larger identity.
    _IPair *p = end() - 1;
    while (p != begin() && _IIDValue(iid) < _IIDValue(p[-1].iid)) {
        *p = p[-1];
        --p;
    }
    *p = pair;
}

IUnknown *Object::_IList::Find(IID iid) const {
    const _IPair *lo = begin();
    std::size_t count = size();
    while (count > 0) {
        std::size_t half = count / 2;
        const _IPair *mid = lo + half;
        // Equal identities go to the upper half, so the search ends on the first of them.
        if (_IIDValue(mid->iid) < _IIDValue(iid)) {
            lo = mid + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (lo != end() && lo->iid == iid) {
        return lo->ref;
    }
    return nullptr;
}

void Object::_IList::Remove(IUnknown *iface) {
    _IPair *out = begin();
    for (_IPair *in = begin(); in != end(); ++in) {
        // Kept pairs slide down over removed ones; the leftover tail is then popped.
        if (in->ref != iface) {
            *out++ = *in;
        }
    }
    while (end() != out) {
        pop_back();
    }
}

} // namespace UCOM
