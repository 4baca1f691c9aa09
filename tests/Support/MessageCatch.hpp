#pragma once
// Collects every message of one class sent to a port while it lives.

#include <vector>

#include "eventsys/EventHash.hpp"
#include "eventsys/Zodeze.hpp"

template <class M> struct Catch {
    std::vector<M> mGot;
    Zodeze::HHANDLER mHandle;
    static Catch *sSelf;
    explicit Catch(EventSys::Hash32 port) {
        sSelf = this;
        mHandle =
            Zodeze::Handler::StaticHandler<M>([](const M &m) { sSelf->mGot.push_back(m); })._AddToPort(port);
    }
    ~Catch() { Zodeze::Handler::Destroy(mHandle); }
};
template <class M> Catch<M> *Catch<M>::sSelf = nullptr;
