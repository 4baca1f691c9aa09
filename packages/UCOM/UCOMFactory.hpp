#pragma once
// Objects made by a 32-bit name key. Each creatable class keeps a static
// prototype that links itself at the head of its factory's list, so the
// prototype constructed last is found first when two share a key.

#include "UCOM/UCrc32.hpp"

#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace UCOM {

// Every factory that has had a prototype, newest first, so that a program can
// list what registered itself.
class FactoryList {
public:
    typedef void (*KeyVisitor)(uint32_t key, void *context);

    struct Node {
        const char *(*mTypeName)();                    // mangled name of the factory type
        void (*mVisitKeys)(KeyVisitor, void *context); // its prototypes' keys, newest first
        Node *mNext;
        bool mLinked;
    };

    static void Link(Node &node) {
        if (node.mLinked)
            return;
        node.mLinked = true;
        node.mNext = sHead;
        sHead = &node;
    }
    static const Node *GetFirst() { return sHead; }

private:
    static constinit inline Node *sHead = nullptr;
};

template <typename Param, typename T, typename Key = UCrc32> class Factory {
public:
    typedef T *(*Constructor)(Param);

    class Prototype {
    public:
        Prototype(Key signature, Constructor constructor)
            : mSignature(signature), mConstructor(constructor), mTail(mHead) {
            mHead = this;
            FactoryList::Link(sNode);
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

private:
    static const char *TypeName() { return typeid(Factory).name(); }
    // Keys are name keys or plain integers (an attribute class key).
    static uint32_t KeyValue(const Key &key) {
        if constexpr (std::is_integral_v<Key>)
            return static_cast<uint32_t>(key);
        else
            return static_cast<uint32_t>(key.GetValue());
    }
    static void VisitKeys(FactoryList::KeyVisitor visit, void *context) {
        for (Prototype *p = mHead; p; p = p->mTail)
            visit(KeyValue(p->mSignature), context);
    }
    // Static storage before any constructor runs, whatever the order of the
    // units' initialisers.
    static constinit inline FactoryList::Node sNode{&TypeName, &VisitKeys, nullptr, false};
};

} // namespace UCOM
