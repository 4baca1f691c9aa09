#pragma once
// Catches the one-shot packets of one kind that the simulation sends, as
// the handler registered under their connection class, for as long as it lives.

#include <vector>

#include "Sim/common/SimPacket.hpp"

template <class P> class OneShotCatch {
public:
    OneShotCatch() : mProto(P::SConnectionClass(), &Take) { sCurrent = this; }
    ~OneShotCatch() { sCurrent = nullptr; }
    OneShotCatch(const OneShotCatch &) = delete;
    OneShotCatch &operator=(const OneShotCatch &) = delete;

    std::vector<P> mGot;
    int mResult = 1;

private:
    static int *Take(Sim::Packet *p) {
        if (!sCurrent || p->Type() != P::SType())
            return Sim::OneShotResult(0);
        sCurrent->mGot.push_back(*static_cast<P *>(p));
        return Sim::OneShotResult(sCurrent->mResult);
    }
    static inline OneShotCatch *sCurrent = nullptr;
    Sim::OneShotFactory::Prototype mProto;
};
