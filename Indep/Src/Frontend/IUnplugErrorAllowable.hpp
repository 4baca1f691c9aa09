#pragma once
// A mix-in for what may forbid the controller-unplugged error while it is
// alive (a cinematic, a black screen, a loading screen): one "no" among the
// live instances holds the error back.

#include "UTL/UTLListable.hpp"

class IUnplugErrorAllowable : public UTL::Listable<IUnplugErrorAllowable, 20> {
public:
    virtual bool IsUnplugMessageAllowed() = 0;
    virtual ~IUnplugErrorAllowable() {}
};
