#pragma once

// The asynchronous file system: named devices, a search path, open-file
// handles and queued operations. Every device has one command thread that
// runs its operations one at a time, most urgent first (priority 0 is the
// most urgent, 255 the least; equal priorities run in the order queued).
// Long reads run slice by slice so urgent work can overtake them.
//
// Use: FILE_setopts (optional), FILE_init, then queue operations with the
// FILESYS_ calls. Each returns an operation id at once (0 when none could
// be queued). Poll it with FILESYS_opstatus or block with FILESYS_waitop,
// or set a callback with FILESYS_callbackop (it runs on the device thread).
// Every id must then be collected exactly once, after it finished, with
// FILESYS_completeop/completeop64, which gives the operation's result:
//   open   -> file handle (an int, 0 when the open failed)
//   read   -> bytes read (a short read is a successful completion)
//   write  -> bytes written
//   size   -> file size
//   exists -> 1 or 0
//   close  -> 1
#include <cstdint>

#include "ovurcore/filesys/DeviceDriver.hpp"
#include "ovurcore/filesys/filesysopts.hpp"

// Callback of an operation: (operation id, status: 1 done, -2 failed, -1 cancelled, user data).
typedef void (*FILESYS_CALLBACK)(int id, int result, void *userdata);
// Function run by FILESYS_atomic.
typedef int (*FILESYS_ATOMICFUNC)(int priority, void *userdata);

// Operation status values.
enum {
    FILESYS_STATUS_PENDING = 0,
    FILESYS_STATUS_DONE = 1,
    FILESYS_STATUS_CANCELLED = -1,
    FILESYS_STATUS_FAILED = -2,
    FILESYS_STATUS_UNKNOWN = -3,
};

struct FILEDEVICE;

extern int bIsFileSysInitialized;

// Bytes FILE_init needs for the current options.
int FILE_overhead();
// With null memory the library allocates its block itself. 1 on success, 0
// when the given block is too small or memory ran out.
int FILE_init(void *memory, int size);
void FILE_restore();
// Device a name belongs to: its "xxx:" prefix, the first search location's
// device for a name starting with '/' or '\', else the null device (which
// makes opens try every search location). Null for an unknown prefix.
FILEDEVICE *FILE_nametodevice(const char *name);

int FILESYS_open(const char *name, int flags, int priority, void *userdata);
int FILESYS_close(int handle, int priority, void *userdata);
int FILESYS_read(int handle, int64_t position, void *buffer, int64_t size, int priority, void *userdata);
// The same, in slices of at most LargeReadSliceSize bytes.
int FILESYS_readlarge(int handle, int64_t position, void *buffer, int64_t size, int priority, void *userdata);
int FILESYS_write(int handle, int64_t position, const void *buffer, int64_t size, int priority,
                  void *userdata);
int FILESYS_size(int handle, int priority, void *userdata);
int FILESYS_exists(const char *name, int priority, void *userdata);

// 0 while waiting or running, else 1 done, -2 failed, -1 cancelled; -3 unknown id.
int FILESYS_opstatus(int id);
// Blocks until the operation finished (on the main thread the synchronous
// tasks keep running meanwhile); then FILESYS_opstatus.
int FILESYS_waitop(int id);
// A count of finished file work: read it, look at what is awaited, and if
// that is not done, FILESYS_waitactivity sleeps until the count moves (an
// operation finished or a device needs the main thread).
uint32_t FILESYS_activity();
void FILESYS_waitactivity(uint32_t seen);
void FILESYS_signalactivity();
int64_t FILESYS_completeop64(int id);
int FILESYS_completeop(int id);
// Calls `callback` at once when the operation has finished, else when it does.
void FILESYS_callbackop(int id, FILESYS_CALLBACK callback);
// Changes the priority of an operation that has not started yet.
void FILESYS_priorityop(int id, int priority);
// Runs function(priority, userdata) on the caller's thread while the device
// starts no operation less urgent than `priority`.
int FILESYS_atomic(FILESYS_ATOMICFUNC function, FILEDEVICE *device, int priority, void *userdata);

// Memory of the library and its devices, from the options' allocator.
void *FILE_alloc(uint32_t size, const char *name, uint32_t alignment, bool high);
void FILE_free(void *block, uint32_t size);

namespace OvurFile {

// Index of the new device (not started yet), or -1 when all records are taken.
int AddDevice(DeviceDriver *driver);
void RemoveDevice(int index);
// Locations separated by ';'.
void SetSearchPath(const char *text);
void AddSearchLocation(const char *location, bool first);
// The current search path as one text.
void GetSearchPath(char *out, int size);
// Opens, queries and closes on the caller's thread.
bool GetInfoFastByName(const char *name, int flags, int64_t &location, int64_t &size);
bool GetInfoFastByHandle(int handle, int64_t &location, int64_t &size);
// Device index of an open handle, -1 for an invalid one.
int GetHandleDevice(int handle);
// Driver of a device index (null when none).
DeviceDriver *GetDeviceDriver(int index);
// Driver handle of an open file system handle, -1 for an invalid one.
int GetDriverHandle(int handle);

} // namespace OvurFile
