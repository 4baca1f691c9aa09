#pragma once
// Gameplay objects' attributes read by scripts with field syntax: obj.Name
// is the value of the attribute Name of the object's collection, an array
// attribute a value indexed from 1 that answers "Count", a reference or a
// connection another object. Assignments change nothing.

#include <cstdint>
#include <map>

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"

struct lua_State;
class GRuntimeInstance;

// An array attribute as a script value.
struct LuaAttribArrayInfo {
    GRuntimeInstance *mRuntimeInstance;
    uint32_t mAttributeKey;
};

// What a type's accessors are handed.
struct LuaAttribAccessInfo {
    lua_State *mLuaState;
    GRuntimeInstance *mRuntimeInstance;
    Attrib::Attribute mAttribute;
    int mAttribIndex;
    // Stack index of the value to store (3 for an assignment).
    int mSrcStackIndex;
};

struct LuaAttribAccessors {
    void (*mPushAttrib)(const LuaAttribAccessInfo &info) = nullptr;
    void (*mSetAttrib)(const LuaAttribAccessInfo &info) = nullptr;
};

class LuaAttributes {
public:
    using TypeToAccessorsMap = std::map<Attrib::Type, LuaAttribAccessors>;

    static LuaAttributes *fObj;
    static void Init();
    static void Shutdown();

    LuaAttributes();

    // Installs the metatables "GRuntimeInstance" and "LuaAttribArrayInfo";
    // the stack is left as it was.
    void BindAccessors(lua_State *L);
    void PushAttributeValue(const LuaAttribAccessInfo &info, bool asElement) const;
    void SetAttributeValue(const LuaAttribAccessInfo &info) const;
    const TypeToAccessorsMap &GetTypeAccessors() const { return fTypeAccessors; }

    lua_State *mBoundTo = nullptr;

private:
    void BuildAttributeTypeTable();

    const Attrib::Class *fGameplayClass = nullptr;
    TypeToAccessorsMap fTypeAccessors;
};

// Two values for the same object: the same pointer, or one a run-time copy
// of the other (its private collection's parent is the other's collection).
bool IsSameInstance(const GRuntimeInstance *a, const GRuntimeInstance *b);
