#pragma once
// The platform adapter: the engine's only way to the system's core services
// (the time, stream buffer sizes, whole-file loads for sub-banks) and the
// task pass it runs as a synchronous task.

#include "path/source/library/cmn/pathmem.hpp"
#include "path/source/library/cmn/pathtables.hpp"

#include <atomic>
#include <cstdint>

namespace Path {

class IPathToOvur : public PathAllocated {
public:
    typedef void (*AbortMessageFunc)(const char *format, ...);
    typedef int (*PrintFunc)(const char *format, ...);

    virtual ~IPathToOvur() {}
    virtual void SetAbortMessageFunc(AbortMessageFunc f) = 0;
    virtual void SetDebugPrintFunc(PrintFunc f) = 0;
    virtual void SetLogPrintFunc(PrintFunc f) = 0;
    virtual uint64_t GetMilliseconds() = 0;
    virtual int GetMinStreamBufferSize(int requests) = 0;
    virtual char *LoadFile(const char *name, int &op, int size) = 0;
    virtual int LoadFileDone(int op, char *&data) = 0;
    virtual char *LoadFileSync(const char *name, int size) = 0;
    virtual int FileExists(const char *name) = 0;
    virtual int FileSize(const char *name) = 0;
    virtual void SetSynchMode(SynchMode mode) = 0;
    virtual SynchMode GetSynchMode() = 0;

    AbortMessageFunc pathabortmsg = nullptr;
    PrintFunc pathprintf = nullptr;
    PrintFunc pathlogf = nullptr;
    SynchMode synchmode = FILELOAD_SYNC;

    static IPathToOvur *ovurimp;
};

class PathToOvur : public IPathToOvur {
public:
    void SetAbortMessageFunc(AbortMessageFunc f) override { pathabortmsg = f; }
    void SetDebugPrintFunc(PrintFunc f) override { pathprintf = f; }
    void SetLogPrintFunc(PrintFunc f) override { pathlogf = f; }
    void SetSynchMode(SynchMode mode) override { synchmode = mode; }
    SynchMode GetSynchMode() override { return synchmode; }
};

// The core system's adapter. Its time is the sound library's 100 Hz server
// passes, 10 ms each, counted by a client of the sound driver: they follow
// the driver's ticks (in a headless run, each display field's), never a
// wall clock, so every run of the same input hears the same music.
class PathToOvur6 : public PathToOvur {
public:
    PathToOvur6();
    ~PathToOvur6() override;
    uint64_t GetMilliseconds() override;
    int GetMinStreamBufferSize(int requests) override;
    char *LoadFile(const char *name, int &op, int size) override;
    int LoadFileDone(int op, char *&data) override;
    char *LoadFileSync(const char *name, int size) override;
    int FileExists(const char *name) override;
    int FileSize(const char *name) override;

    // The synchronous task: the engine's task pass, every 50 ms of the
    // adapter's time and first a second after the adapter was made.
    static void TaskService(void *data, int lateness);
    // The sound driver's 100 Hz client: one more pass of the clock.
    static void CountPass();
    // Milliseconds of `ticks` of a `hz` clock, in integers (no drift).
    static uint64_t TicksToMilliseconds(uint64_t ticks, uint32_t hz);

    static std::atomic<uint64_t> sPasses;
    static uint64_t sNextTask;

private:
    int mSyncOps = 0;
};

// Loads sub-bank files in the background (nothing in this game makes one).
class PathToOvur6Async : public PathToOvur6 {
public:
    char *LoadFile(const char *name, int &op, int size) override;
    int LoadFileDone(int op, char *&data) override;
    static void AsyncCallback(int id);
};

constexpr int kSyncLoadOp = static_cast<int>(0xBEEFDEAFu);

} // namespace Path
