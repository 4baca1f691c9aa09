#pragma once

// The development host's file device "host0:". Every call goes to the host
// file calls; the host's files are one directory of the PC, chosen with
// Host::HostFiles::SetRoot, which no name can leave.
#include "ovurcore/filesys/DeviceDriver.hpp"

class Ps2HostFileDeviceDriver : public OvurFile::DeviceDriver {
public:
    Ps2HostFileDeviceDriver() : DeviceDriver("host0:") {}
    int Open(const char *name, int flags, int *parent) override;
    void Close(int handle) override;
    int64_t Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Write(int handle, const void *buffer, int64_t size, OvurFile::DeviceDriver *parentDriver,
                  int parentHandle) override;
    int64_t Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Getsize(int handle) override;
    int Remove(const char *name) override;

    // The host name for a file system name: "host0:" in front when missing,
    // '\' to '/', and with bUseTMFSRootDirAsAppRootDir no '/' after the colon.
    // False when it does not fit.
    static bool MakeHostName(const char *name, char *out, int size);
};
