#pragma once
// The career's current objects in scripts: the career game and its current
// race day ("GHub"), the current tier ("GTier") and the running race's
// parameters ("GRaceParameters"). Each global is looked up when read, so a
// script always sees the object current at that moment.

#include "Lua/Core/LuaBindery.hpp"
#include "UCOM/UCOM.hpp"

class GHub;
class GTier;
class GTorquewayGame;
class GRaceParameters;

template <> struct LuaClass<GTorquewayGame> { static constexpr const char *kName = "GTorquewayGame"; };
template <> struct LuaClass<GHub> { static constexpr const char *kName = "GHub"; };
template <> struct LuaClass<GTier> { static constexpr const char *kName = "GTier"; };
template <> struct LuaClass<GRaceParameters> { static constexpr const char *kName = "GRaceParameters"; };

class LuaHubBinder : public UCOM::Object, public ILuaBindable {
public:
    LuaHubBinder() : UCOM::Object(0) {}
    void BindStaticMethods(lua_State *L) override;
    int DoCustomLookup(lua_State *L) override;
};

class LuaTierBinder : public UCOM::Object, public ILuaBindable {
public:
    LuaTierBinder() : UCOM::Object(0) {}
    void BindStaticMethods(lua_State *L) override;
    int DoCustomLookup(lua_State *L) override;
};

class LuaRaceParametersBinder : public UCOM::Object, public ILuaBindable {
public:
    LuaRaceParametersBinder() : UCOM::Object(0) {}
    void BindStaticMethods(lua_State *L) override;
    int DoCustomLookup(lua_State *L) override;
};
