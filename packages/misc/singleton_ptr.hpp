#pragma once
// A counted reference to one shared object: the first reference made
// creates it, the last one dropped destroys it.

#include <cstddef>

namespace misc {

template <class T> class singleton_ptr {
public:
    singleton_ptr() { acquire(); }
    singleton_ptr(const singleton_ptr &) { acquire(); }
    singleton_ptr &operator=(const singleton_ptr &) { return *this; }
    ~singleton_ptr() { release(); }

    T *get() const { return sObject; }
    T *operator->() const { return sObject; }
    T &operator*() const { return *sObject; }
    explicit operator bool() const { return sObject != nullptr; }

    // The live object, null while nobody holds one.
    static T *instance() { return sObject; }
    static std::size_t references() { return sCount; }

private:
    static void acquire() {
        if (sCount++ == 0)
            sObject = new T;
    }
    static void release() {
        if (sCount == 0)
            return;
        if (--sCount == 0) {
            delete sObject;
            sObject = nullptr;
        }
    }

    static inline T *sObject = nullptr;
    static inline std::size_t sCount = 0;
};

} // namespace misc
