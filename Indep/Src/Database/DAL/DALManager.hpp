#pragma once
// The data access layer: menus and game code read and change game data by
// integer value identifiers (the thousands pick one of 21 interfaces) and
// by command objects. A false answer leaves the caller's output untouched,
// so callers preset it.

#include <cstdint>

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALVehicleIds.hpp"

// Identifiers of interfaces not built yet, as their callers use them.
enum {
    INT_EVENT_IS_MULTIPLAYER = 3037,
    INT_NUM_PLAYERS = 14026,
    INT_IS_CAREER = 14022,
    INT_IS_SPLIT_SCREEN = 14024,
    INT_CURRENT_HUB_FROM_ATTRIB = 14001,
    INT_EVENT_TYPE = 3013,
    INT_EVENT_IS_CAREER = 3015,
    INT_EVENT_IS_SPLITSCREEN = 3035,
    INT_EVENT_IS_ONLINE = 3036,
    INT_EVENT_IS_PRACTICE_RACE = 3050,
    INT_DISTANCE_UNITS = 5052,
};

enum DAL_INTERFACE {
    DAL_INTERFACE_TEMPLATE = 0,
    DAL_INTERFACE_RACER = 1,
    DAL_INTERFACE_VEHICLE = 2,
    DAL_INTERFACE_EVENT = 3,
    DAL_INTERFACE_LANGHASH = 4,
    DAL_INTERFACE_OPTIONS = 5,
    DAL_INTERFACE_CAREER = 6,
    DAL_INTERFACE_FEVEHICLE = 7,
    DAL_INTERFACE_PAUSE_STATES = 8,
    DAL_INTERFACE_PLAYER = 9,
    DAL_INTERFACE_PURSUIT = 10,
    DAL_INTERFACE_STATISTICS = 11,
    DAL_INTERFACE_ONLINE = 12,
    DAL_INTERFACE_CHALLENGE = 13,
    DAL_INTERFACE_HUB = 14,
    DAL_INTERFACE_ASYNC = 15,
    DAL_INTERFACE_REWARDS = 16,
    DAL_INTERFACE_RACE_DAY = 17,
    DAL_INTERFACE_OPPONENT = 18,
    DAL_INTERFACE_MEMCARD = 19,
    DAL_INTERFACE_MEMCARD_TASKS = 20,
    DAL_INTERFACE_TOTAL = 21,
};

// A command of the data layer: the caller fills its inputs, has the
// manager run it and reads its results from the same object.
class DLCommandObject {
public:
    enum COMMAND_STATE {
        WAITING_TO_EXECUTE = 0,
        EXECUTING = 1,
        EXECUTED = 2,
        CANCELLED = 3,
        FAILED = 4,
    };

    DLCommandObject() : mState(WAITING_TO_EXECUTE) {}
    virtual ~DLCommandObject() = default;
    virtual void Cancel() {}
    COMMAND_STATE GetState() const { return mState; }
    void ResetExecuteState() { mState = WAITING_TO_EXECUTE; }

protected:
    friend class DALInterface;
    friend class DALManager;
    virtual void Execute() = 0;

    COMMAND_STATE mState;
};

// One interface of the layer; every operation answers false (and writes
// nothing) unless the interface serves it.
class DALInterface {
public:
    static constexpr int mDALEnumInterval = 1000;

    explicit DALInterface(int index) : mInterfaceIndex(index) {}
    virtual ~DALInterface() = default;

    virtual bool IsInterfaceValid(int id, int i1, int i2, int i3);
    virtual bool GetFloat(int id, float &out, int i1, int i2, int i3);
    virtual bool SetFloat(int id, float value, int i1, int i2, int i3);
    virtual bool IncrementFloat(int id, float amount, int i1, int i2, int i3);
    virtual bool DecrementFloat(int id, float amount, int i1, int i2, int i3);
    virtual bool GetInt(int id, int &out, int i1, int i2, int i3);
    virtual bool SetInt(int id, int value, int i1, int i2, int i3);
    virtual bool IncrementInt(int id, int amount, int i1, int i2, int i3);
    virtual bool DecrementInt(int id, int amount, int i1, int i2, int i3);
    // Writes at most bufferSize bytes, the terminator included.
    virtual bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3);
    virtual bool SetString(int id, const char *text, int length, int i1, int i2, int i3);
    virtual bool GetDefaultInt(int id, int &out, int i1, int i2, int i3);
    virtual bool GetDefaultFloat(int id, float &out, int i1, int i2, int i3);
    // Runs the command at once.
    virtual void HandleCommand(DLCommandObject *command);
    virtual void CancelCommand(DLCommandObject *command);

    int mInterfaceIndex;

protected:
    static void Run(DLCommandObject *command) { command->Execute(); }
};

// Slot 0: shows the pattern every interface follows; serves DAL_TEMPLATE_TYPE.
class DALTemplate : public DALInterface {
public:
    enum { DAL_TEMPLATE_TYPE = 0 };

    DALTemplate() : DALInterface(DAL_INTERFACE_TEMPLATE) {}
    bool IsInterfaceValid(int id, int i1, int i2, int i3) override;
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

private:
    bool GetTemplateTypeValue(float &out, int i1);
};

class DALManager : public DALInterface {
public:
    DALManager() : DALInterface(-1) {}

    // Creates the interfaces of the filled slots; once, at start-up.
    void Init();
    bool Exists() const { return mInited; }

    bool IsInterfaceValid(int id = -1, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool GetFloat(int id, float &out, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool SetFloat(int id, float value, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool IncrementFloat(int id, float amount, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool DecrementFloat(int id, float amount, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool GetInt(int id, int &out, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool SetInt(int id, int value, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool IncrementInt(int id, int amount, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool DecrementInt(int id, int amount, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool SetString(int id, const char *text, int length, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool GetDefaultInt(int id, int &out, int i1 = -1, int i2 = -1, int i3 = -1) override;
    bool GetDefaultFloat(int id, float &out, int i1 = -1, int i2 = -1, int i3 = -1) override;
    using DALInterface::CancelCommand;
    using DALInterface::HandleCommand;
    // Id -1 runs the command at once; otherwise the interface of id takes it
    // (run, or queued by the asynchronous and memory-card interfaces). A
    // command for an empty slot is dropped.
    virtual void HandleCommand(DLCommandObject *command, int id);
    virtual void CancelCommand(DLCommandObject *command, int id);

    // Indexed by interface number; an empty slot holds null. The manager
    // owns what Init creates and never destroys it.
    DALInterface *mInterfaces[DAL_INTERFACE_TOTAL] = {};
    bool mInited = false;

private:
    DALInterface *GetInterfacePtr(int id) const;
};

extern DALManager gTheDALManager;

// A value without indices; 0 when no interface answers.
inline int DALInt(int id) {
    int value = 0;
    gTheDALManager.GetInt(id, value, -1, -1, -1);
    return value;
}
