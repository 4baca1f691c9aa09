#pragma once

// The interface every file device implements. A device's operations run on
// its own command thread (one operation at a time), except Open/Getsize/
// QueryLocation/Close of the quick information calls, which run on the
// caller's thread: a driver's handle bookkeeping must allow that.
#include <cstdint>

namespace OvurFile {

// Open flags.
enum {
    OPEN_READONLY = 0x1, // without it: read-write
    OPEN_CREATE = 0x2,
    OPEN_TRUNCATE = 0x4,
    OPEN_EXISTTEST = 0x10000, // the handle is closed again at once
    OPEN_QUICKINFO = 0x20000, // set by the quick information and exists calls
};

// Seek modes.
enum { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

class DeviceDriver {
public:
    // `name` includes the trailing colon, e.g. "cdrom0:"; at most 15 characters.
    explicit DeviceDriver(const char *name);
    virtual ~DeviceDriver() {}
    virtual int Init() { return 1; }
    virtual void Restore() {}
    // The driver's handle, or -1. A driver whose data must be read through a
    // file of another device sets *parent to that file system handle.
    virtual int Open(const char *name, int flags, int *parent) = 0;
    virtual void Close(int handle) = 0;
    // Bytes read. parentDriver/parentHandle name the file the data comes
    // through (the driver itself and `handle` for a file on its own media).
    virtual int64_t Read(int handle, void *buffer, int64_t size, DeviceDriver *parentDriver,
                         int parentHandle) = 0;
    virtual int64_t Write(int, const void *, int64_t, DeviceDriver *, int) { return 0; }
    // The new position.
    virtual int64_t Seek(int handle, int64_t position, int mode, DeviceDriver *parentDriver,
                         int parentHandle) = 0;
    virtual int64_t Getsize(int handle) = 0;
    virtual int64_t QueryLocation(int) { return 0; }
    virtual int Remove(const char *) { return 0; }
    virtual int64_t Getspace() { return 0; }
    virtual const char *GetName() const { return mDeviceName; }
    // Most bytes one read should ask for; 0 for no limit.
    virtual int64_t GetOptimalReadSize() { return 0; }

protected:
    char mDeviceName[16];
};

// "null:": opens nothing.
class NullFileDriver : public DeviceDriver {
public:
    NullFileDriver() : DeviceDriver("null:") {}
    int Open(const char *, int, int *) override { return -1; }
    void Close(int) override {}
    int64_t Read(int, void *, int64_t, DeviceDriver *, int) override { return 0; }
    int64_t Seek(int, int64_t, int, DeviceDriver *, int) override { return 0; }
    int64_t Getsize(int) override { return 0; }
};

} // namespace OvurFile
