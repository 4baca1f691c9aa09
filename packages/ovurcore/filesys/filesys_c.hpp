#pragma once

// Plain, unoverloaded entry points of the file system for code that calls
// it through a C interface (the sound library, the chunked stream engine).
// They have C linkage; each forwards through _FILESYS_xxx to FILESYS_xxx of
// filesys.hpp. Positions and sizes are 32-bit here.
namespace FilesysC {
extern "C" {
int FILESYS_opstatus(int id);
int FILESYS_completeop(int id);
int FILESYS_open(const char *name, int flags, int priority, void *userdata);
int FILESYS_close(int handle, int priority, void *userdata);
int FILESYS_read(int handle, int position, void *buffer, int size, int priority, void *userdata);
}
} // namespace FilesysC

// The forwarding layer (C++ linkage).
int _FILESYS_opstatus(int id);
int _FILESYS_completeop(int id);
int _FILESYS_open(const char *name, int flags, int priority, void *userdata);
int _FILESYS_close(int handle, int priority, void *userdata);
int _FILESYS_read(int handle, int position, void *buffer, int size, int priority, void *userdata);
