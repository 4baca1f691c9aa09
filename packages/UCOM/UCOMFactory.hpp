#pragma once
// Objects made by a 32-bit name key. Each creatable class keeps a static
// prototype that links itself at the head of its factory's list, so the
// prototype constructed last is found first when two share a key.

#include "UCOM/UCrc32.hpp"

namespace UCOM {

template <typename Param, typename T, typename Key = UCrc32> class Factory {
public:
    typedef T *(*Constructor)(Param);

    class Prototype {
    public:
        Prototype(Key signature, Constructor constructor)
            : mSignature(signature), mConstructor(constructor), mTail(mHead) {
            mHead = this;
        }
        Prototype(const Prototype &) = delete;
        Prototype &operator=(const Prototype &) = delete;
        // Prototypes live for the program; one that goes earlier unlinks.
        ~Prototype() {
            for (Prototype **p = &mHead; *p; p = &(*p)->mTail) {
                if (*p == this) {
                    *p = mTail;
                    break;
                }
            }
        }

        Key mSignature;
        Constructor mConstructor;
        Prototype *mTail;
    };

    static T *CreateInstance(Key key, Param param) {
        for (Prototype *p = mHead; p; p = p->mTail) {
            if (p->mSignature == key) {
                return p->mConstructor ? p->mConstructor(param) : nullptr;
            }
        }
        return nullptr;
    }

    static constinit inline Prototype *mHead = nullptr;
};

} // namespace UCOM
