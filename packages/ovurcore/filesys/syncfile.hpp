#pragma once

// Blocking forms of the file operations: queue, wait, collect. On the main
// thread the synchronous tasks keep running while they wait.
#include <cstdint>

// The handle, 0 when the open failed.
int FILESYS_opensync(const char *name, int flags, int priority);
// Bytes read (sliced large read).
int64_t FILESYS_readsync(int handle, int64_t position, void *buffer, int64_t size, int priority);
int64_t FILESYS_writesync(int handle, int64_t position, const void *buffer, int64_t size, int priority);
bool FILESYS_closesync(int handle, int priority);
// 0 for a handle without size.
int64_t FILESYS_sizesync(int handle, int priority);
bool FILESYS_existssync(const char *name, int priority);
