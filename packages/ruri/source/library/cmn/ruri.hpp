#pragma once
// The interface registry: producers subscribe compiled interface images
// (named functions, classes and global variables); consumers bind handles
// to entries by name and checksums, call the functions, create instances of
// the classes and set the globals, and every subscribed client hears of it.
// Images, handles, clients and instances keep their 32-bit layouts in the
// arena: pointers are arena offsets and client functions 32-bit ids in one
// table of host functions.

#include "Nokra/bAllocator.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstdint>

namespace Ruri {

union Parameter {
    int32_t intVal;
    float floatVal;
};
static_assert(sizeof(Parameter) == 4);

enum ParameterType { PARAMETERTYPE_INT = 0, PARAMETERTYPE_FLOAT = 1 };

// The list links of a client (the 8 bytes the client reserves for them).
struct ClientLink {
    bPtr32<ClientLink> next;
    bPtr32<ClientLink> prev;
};

struct ClientRecord {
    ClientLink link;
    uint32_t pClientFunc; // id of the host function (ClientFunctionId)
    bPtr32<void> pClientData;
};
static_assert(sizeof(ClientRecord) == 16);

struct FunctionClient : ClientRecord {};
struct ClassConstructorClient : ClientRecord {};
struct ClassDestructorClient : ClientRecord {};
static_assert(sizeof(FunctionClient) == 16 && sizeof(ClassConstructorClient) == 16 &&
              sizeof(ClassDestructorClient) == 16);

} // namespace Ruri

namespace RuriDef {

struct LinkNode {
    bPtr32<struct SystemDesc> pnext;
    bPtr32<struct SystemDesc> pprev;
};

struct FunctionDesc {
    bPtr32<Ruri::ClientLink> clients;
    bPtr32<const char> pStringId;
    int32_t u; // crc in the low half, key in the high half; -1 once unsubscribed
};
static_assert(sizeof(FunctionDesc) == 12);

struct GlobalVariableDesc {
    bPtr32<Ruri::ClientLink> clients;
    Ruri::Parameter curVal;
    bPtr32<const char> pStringId;
    int32_t u;
};
static_assert(sizeof(GlobalVariableDesc) == 16);

struct SystemDesc {
    uint8_t id[4];
    uint8_t ver;
    uint8_t verCsisxMajor;
    uint8_t verCsisxMinor;
    uint8_t verCsisxPatch;
    uint8_t platform;
    uint8_t resolved;
    uint16_t numFunctions;
    uint16_t numClasses;
    uint16_t numGlobalVariables;
    int16_t crc;
    uint8_t pad[2];
    bPtr32<FunctionDesc> pFunctionDesc;
    bPtr32<FunctionDesc> pClassDesc;
    bPtr32<GlobalVariableDesc> pGlobalVariableDesc;
    LinkNode linkNode;
};
static_assert(sizeof(SystemDesc) == 40);

} // namespace RuriDef

namespace Ruri {

class Class;

using ParameterFn = void (*)(Parameter *params, void *data);
using ConstructorFn = void (*)(Class *instance, Parameter *params, void *data);
using DestructorFn = void (*)(Class *instance, void *data);

// The id of a host client function (entered into the table on first use);
// 0 when the table is full.
uint32_t ClientFunctionId(ParameterFn fn);
uint32_t ClientFunctionId(ConstructorFn fn);
uint32_t ClientFunctionId(DestructorFn fn);

struct InterfaceId {
    bPtr32<const char> pString;
    int16_t systemCrc;
    int16_t interfaceCrc;
};
static_assert(sizeof(InterfaceId) == 8);

// The checksum of an interface or system name that our image writer stores.
int16_t NameCrc(const char *name);

enum Error {
    ERROR_NOMEMORY = -1,
    ERROR_BADIMAGE = -2,
    ERROR_UNBOUND = -3,
    ERROR_NOCLIENTS = -4,
    ERROR_NOTFOUND = -5,
    ERROR_NOENTRY = -6,
    ERROR_INITED = -7,
    ERROR_SHORTDATA = -8,
};

struct HandleData {
    bPtr32<void> mpPrivate;
    int32_t mKey;
};

class FunctionHandle {
public:
    int Set(const InterfaceId *id);
    int SetFast(const InterfaceId *id);
    int Valid();
    bPtr32<RuriDef::FunctionDesc> mpPrivate{0};
    int32_t mKey = ERROR_UNBOUND;
};

class ClassHandle {
public:
    int Set(const InterfaceId *id);
    int SetFast(const InterfaceId *id);
    int Valid();
    bPtr32<RuriDef::FunctionDesc> mpPrivate{0};
    int32_t mKey = ERROR_UNBOUND;
};

class GlobalVariableHandle {
public:
    int SetFast(const InterfaceId *id);
    int Valid();
    bPtr32<RuriDef::GlobalVariableDesc> mpPrivate{0};
    int32_t mKey = ERROR_UNBOUND;
};
static_assert(sizeof(FunctionHandle) == 8 && sizeof(ClassHandle) == 8 && sizeof(GlobalVariableHandle) == 8);

class System {
public:
    static int SetAllocator(Qiv::Allocator::ICoreAllocator *allocator);
    static int Init();
    static bool IsInited();
    static void Lock();
    static void Unlock();
    static void *Alloc(int size);
    static void *AllocFast(int size);
    static void Free(void *p);
    static void FreeFast(void *p);
    // Relocates and keys an image of `size` bytes and links it. An image
    // whose tables or names do not lie inside it is refused (ERROR_BADIMAGE,
    // with a message naming the problem) and left as it was.
    static int Subscribe(void *image, int size);
    static int Unsubscribe(void *image);
    // Checks an image without changing it: 0, or ERROR_BADIMAGE with the
    // problem in the buffer.
    static int Check(const void *image, int size, char *problem, int problemSize);
    // Takes the registry back to before Init (for a restart and for tests).
    static void Shutdown();
};

class Function {
public:
    static int Call(FunctionHandle *handle, void *params);
    static int CallFast(FunctionHandle *handle, void *params);
    static int Subscribe(FunctionHandle *handle, FunctionClient *client);
    static int SubscribeFast(FunctionHandle *handle, FunctionClient *client);
    static int UnsubscribeFast(FunctionHandle *handle, FunctionClient *client);
};

class ClassData {
public:
    bPtr32<RuriDef::FunctionDesc> mpClassDesc;
    int32_t mRefCount;
    bPtr32<ClientLink> mUpdateClients;
    bPtr32<ClientLink> mDestroyClients;
    // The values in the member-data block the instance was made from; every
    // later block holds at least as many, so a client copies no more.
    int32_t mNumMembers;
    int SendParameters(Parameter *params);
};
static_assert(sizeof(ClassData) == 20);

class Class : public ClassData {
public:
    // `params` holds `numMembers` values (the class's member data).
    static int CreateInstance(ClassHandle *handle, void *params, int numMembers, Class **out);
    static int CreateInstanceFast(ClassHandle *handle, void *params, int numMembers, Class **out);
    static int SubscribeConstructorFast(ClassHandle *handle, ClassConstructorClient *client);
    static int UnsubscribeConstructor(ClassHandle *handle, ClassConstructorClient *client);
    static int UnsubscribeConstructorFast(ClassHandle *handle, ClassConstructorClient *client);
    int Release();
    int ReleaseFast();
    int GetRefCount(int *count);
    // ERROR_SHORTDATA when `params` holds fewer values than the instance was made from.
    int SetMemberData(void *params, int numMembers);
    int SetMemberDataFast(void *params, int numMembers);
    int SubscribeDestructor(ClassDestructorClient *client);
    int SubscribeDestructorFast(ClassDestructorClient *client);
    int UnsubscribeDestructor(ClassDestructorClient *client);
    int UnsubscribeDestructorFast(ClassDestructorClient *client);
    int SubscribeMemberData(FunctionClient *client);
    int SubscribeMemberDataFast(FunctionClient *client);
    int UnsubscribeMemberData(FunctionClient *client);
    int UnsubscribeMemberDataFast(FunctionClient *client);
};
static_assert(sizeof(Class) == 20);

class GlobalVariable {
public:
    static int SetFast(GlobalVariableHandle *handle, void *value);
    static int SubscribeFast(GlobalVariableHandle *handle, FunctionClient *client);
    static int UnsubscribeFast(GlobalVariableHandle *handle, FunctionClient *client);
};

extern bPtr32<RuriDef::SystemDesc> gSystems;
extern uint16_t gUniqueKeyId;

} // namespace Ruri
