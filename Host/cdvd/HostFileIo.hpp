#pragma once

// Stand-in for the console's file calls on the development host ("host0:").
// The host's files are one directory on the PC: names may use '\' or '/',
// match existing entries without regard to case, and can never reach outside
// that directory (no "..", no absolute escapes, no symbolic links leading out).
#include <cstdint>

// sceOpen modes.
static constexpr int SCE_RDONLY = 0x0001;
static constexpr int SCE_WRONLY = 0x0002;
static constexpr int SCE_RDWR = 0x0003;
static constexpr int SCE_CREAT = 0x0200;
static constexpr int SCE_TRUNC = 0x0400;

// sceLseek modes.
static constexpr int SCE_SEEK_SET = 0;
static constexpr int SCE_SEEK_CUR = 1;
static constexpr int SCE_SEEK_END = 2;

// All return a negative value on failure.
int sceOpen(const char *name, int mode);
int sceClose(int fd);
int sceRead(int fd, void *buffer, int size);
int sceWrite(int fd, const void *buffer, int size);
int sceLseek(int fd, int offset, int whence);
int sceRemove(const char *name);

namespace Host::HostFiles {

// The directory that "host0:" shows; false when it is not a directory.
bool SetRoot(const char *directory);
// Maps a host name ("host0:" prefix optional) to a path under the root,
// matching each existing component without regard to case. With
// `forCreate` the last component may be missing. False when the name leaves
// the root or does not fit.
bool ResolvePath(const char *name, bool forCreate, char *out, int outSize);
// The root directory; false when none is set or it does not fit.
bool GetRootDirectory(char *out, int size);
// A folder of that name (letter case aside) is under the root.
bool IsDirectory(const char *name);

} // namespace Host::HostFiles
