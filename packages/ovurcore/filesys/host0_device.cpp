/*
 * Maps file system calls onto the host's sce file calls. Open and Remove first build a host name
 * with MakeHostName, while the other calls work on the descriptor Open returned. 64-bit sizes and
 * positions are narrowed to int on the way.
 */
#include "ovurcore/filesys/host0_device.hpp"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Host/cdvd/HostFileIo.hpp"
#include "ovurcore/filesys/filesysopts.hpp"

namespace {

// Bounds a transfer to what an int can carry: -1 becomes 0 and 3000000000 becomes 2147483647, so a
// larger request is shortened and the returned count shows by how much.
int ClampSize(int64_t size) {
    return size <= 0 ? 0 : size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

} // namespace

bool Ps2HostFileDeviceDriver::MakeHostName(const char *name, char *out, int size) {
    if (!name || !out || size <= 0)
        return false;
    int n = strncmp(name, "host0:", 6) == 0
                ? snprintf(out, static_cast<size_t>(size), "%s", name)
                : snprintf(out, static_cast<size_t>(size), "%s%s", "host0:", name);
    // snprintf returns the length it wanted to write, so n >= size means the name was cut.
    if (n < 0 || n >= size)
        return false;
    for (char *p = out; *p; ++p)
        if (*p == '\\')
            *p = '/';
    // Runs after the slash conversion, so a leading backslash counts too: "\data\a.bin" becomes
    // "host0:/data/a.bin", then "host0:data/a.bin". The + 1 moves the terminator along.
    if (gFileSysOpts.bUseTMFSRootDirAsAppRootDir == 1) {
        char *colon = strchr(out, ':');
        if (colon && colon[1] == '/')
            memmove(colon + 1, colon + 2, strlen(colon + 2) + 1);
    }
    return true;
}

int Ps2HostFileDeviceDriver::Open(const char *name, int flags, int *) {
    char hostName[512];
    if (!MakeHostName(name, hostName, sizeof(hostName)))
        return -1;
    int mode = (flags & OvurFile::OPEN_READONLY) ? SCE_RDONLY : SCE_RDWR;
    if (flags & OvurFile::OPEN_CREATE)
        mode |= SCE_CREAT;
    if (flags & OvurFile::OPEN_TRUNCATE)
        mode |= SCE_TRUNC;
    int fd = sceOpen(hostName, mode);
    return fd < 0 ? -1 : fd;
}

void Ps2HostFileDeviceDriver::Close(int handle) {
    sceClose(handle);
}

int64_t Ps2HostFileDeviceDriver::Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *, int) {
    int n = sceRead(handle, buffer, ClampSize(size));
    return n < 0 ? 0 : n;
}

int64_t Ps2HostFileDeviceDriver::Write(int handle, const void *buffer, int64_t size, OvurFile::DeviceDriver *,
                                       int) {
    int n = sceWrite(handle, buffer, ClampSize(size));
    return n < 0 ? 0 : n;
}

int64_t Ps2HostFileDeviceDriver::Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *, int) {
    int whence = mode == OvurFile::SEEK_FROM_CURRENT ? SCE_SEEK_CUR
                 : mode == OvurFile::SEEK_FROM_END   ? SCE_SEEK_END
                                                     : SCE_SEEK_SET;
    // An unknown mode seeks from the start. A position outside the int range is clamped rather
    // than wrapped.
    int64_t p = position < INT_MIN ? INT_MIN : position > INT_MAX ? INT_MAX : position;
    return sceLseek(handle, static_cast<int>(p), whence);
}

// Measures by seeking to the end, then puts the position back so that the next read continues
// where it was.
int64_t Ps2HostFileDeviceDriver::Getsize(int handle) {
    int current = sceLseek(handle, 0, SCE_SEEK_CUR);
    int end = sceLseek(handle, 0, SCE_SEEK_END);
    if (current >= 0)
        sceLseek(handle, current, SCE_SEEK_SET);
    return end < 0 ? 0 : end;
}

int Ps2HostFileDeviceDriver::Remove(const char *name) {
    char hostName[512];
    if (!MakeHostName(name, hostName, sizeof(hostName)))
        return 0;
    return sceRemove(hostName) >= 0 ? 1 : 0;
}
