#pragma once
// Objects that may hold back the controller-unplugged error: while one of
// them says no, the error is not raised.

#include "UTL/UTLListable.hpp"

class IUnplugErrorAllowable : public UTL::Listable<IUnplugErrorAllowable, 20> {
public:
    virtual bool IsUnplugMessageAllowed() = 0;
    virtual ~IUnplugErrorAllowable() {}
};
