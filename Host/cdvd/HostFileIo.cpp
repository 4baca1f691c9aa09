/*
 * Gives console-style file calls access to one directory of the host. SetRoot must succeed first,
 * since every name goes through ResolvePath, which walks it one component at a time from the root
 * and fails without one. sceOpen and sceRemove work on the resolved path, while the read, write,
 * seek and close calls use the host's file descriptor directly. Failures come back as negative
 * errno values.
 */
#include "Host/cdvd/HostFileIo.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gRootLock;
// Holds a path made canonical by realpath; an empty string means that no root is set.
char gRoot[PATH_MAX] = "";

// Hands out a copy, so a lookup keeps one root from start to end even if SetRoot is called
// meanwhile.
bool GetRoot(char *out) {
    std::lock_guard<std::mutex> guard(gRootLock);
    if (!gRoot[0])
        return false;
    memcpy(out, gRoot, sizeof(gRoot));
    return true;
}

// True when `path` is the root or lies below it.
bool InsideRoot(const char *root, const char *path) {
    size_t n = strlen(root);
    if (strncmp(root, path, n) != 0)
        return false;
    // A matching prefix must also end at a component boundary: with root /data/host, the path
    // /data/host2 is refused. The root "/" already ends in its separator and so needs its own
    // case.
    return path[n] == '\0' || path[n] == '/' || (n == 1 && root[0] == '/');
}

bool Append(char *out, int outSize, const char *dir, const char *name) {
    int n = snprintf(out, static_cast<size_t>(outSize), "%s/%s", dir, name);
    // snprintf returns the length it wanted to write, so a value of outSize or more means the path
    // was cut off.
    return n > 0 && n < outSize;
}

// Finds `name` in `dir`: exactly, else the first entry equal without regard to case.
bool FindEntry(const char *dir, const char *name, char *found, int foundSize) {
    char exact[PATH_MAX];
    struct stat st;
    // The exact name is tried first so that it wins when entries differ only in case. lstat also
    // finds a link whose target is missing.
    if (Append(exact, sizeof(exact), dir, name) && lstat(exact, &st) == 0) {
        snprintf(found, static_cast<size_t>(foundSize), "%s", name);
        return true;
    }
    DIR *d = opendir(dir);
    if (!d)
        return false;
    bool ok = false;
    while (struct dirent *e = readdir(d)) {
        // Among several names equal but for case, the first in directory order is taken, and that
        // order is up to the file system.
        if (strcasecmp(e->d_name, name) == 0 && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            int n = snprintf(found, static_cast<size_t>(foundSize), "%s", e->d_name);
            ok = n > 0 && n < foundSize;
            break;
        }
    }
    closedir(d);
    return ok;
}

// The access modes are numbered differently from the host's, so they are mapped rather than passed
// through. Mode 0x0602 becomes O_WRONLY with O_CREAT and O_TRUNC; access bits of 0 or 3 both give
// O_RDWR.
int ToHostFlags(int mode) {
    int flags = 0;
    switch (mode & 3) {
    case SCE_RDONLY:
        flags = O_RDONLY;
        break;
    case SCE_WRONLY:
        flags = O_WRONLY;
        break;
    default:
        flags = O_RDWR;
        break;
    }
    if (mode & SCE_CREAT)
        flags |= O_CREAT;
    if (mode & SCE_TRUNC)
        flags |= O_TRUNC;
    // ResolvePath has already replaced links in existing names by their targets, so O_NOFOLLOW
    // only makes the open fail if the last component is a link by the time it is opened.
    return flags | O_CLOEXEC | O_NOFOLLOW;
}

} // namespace

namespace Host::HostFiles {

bool SetRoot(const char *directory) {
    char real[PATH_MAX];
    struct stat st;
    // The canonical form is needed because InsideRoot compares text with other realpath results.
    // On failure the previous root stays in force.
    if (!directory || !realpath(directory, real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "Host files: \"%s\" is not a directory\n", directory ? directory : "");
        return false;
    }
    std::lock_guard<std::mutex> guard(gRootLock);
    memcpy(gRoot, real, sizeof(real));
    return true;
}

bool GetRootDirectory(char *out, int size) {
    char root[PATH_MAX];
    if (!out || size <= 0 || !GetRoot(root))
        return false;
    return snprintf(out, static_cast<size_t>(size), "%s", root) < size;
}

// The root itself gives false, as ResolvePath wants at least one real component.
bool IsDirectory(const char *name) {
    char path[PATH_MAX];
    struct stat st;
    return ResolvePath(name, false, path, sizeof(path)) && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// With root /srv/host holding a folder "data", the name "host0:\DATA\new.bin" with forCreate goes
// from /srv/host to /srv/host/data and then to /srv/host/data/new.bin. Leading separators are
// skipped, so an absolute-looking name is still taken from the root.
bool ResolvePath(const char *name, bool forCreate, char *out, int outSize) {
    char root[PATH_MAX];
    if (!name || !out || outSize <= 0 || !GetRoot(root))
        return false;
    if (strncasecmp(name, "host0:", 6) == 0)
        name += 6;
    else if (strncasecmp(name, "host:", 5) == 0)
        name += 5;

    char current[PATH_MAX];
    memcpy(current, root, sizeof(root));
    const char *p = name;
    bool sawComponent = false;
    while (*p) {
        while (*p == '/' || *p == '\\')
            ++p;
        if (!*p)
            break;
        char component[NAME_MAX + 1];
        int len = 0;
        while (p[len] && p[len] != '/' && p[len] != '\\') {
            if (len >= NAME_MAX)
                return false;
            component[len] = p[len];
            ++len;
        }
        component[len] = '\0';
        p += len;
        while (*p == '/' || *p == '\\')
            ++p;
        // Trailing separators were skipped just above, so in "saves/" the component "saves" counts
        // as the last.
        bool last = *p == '\0';
        if (strcmp(component, ".") == 0)
            continue;
        if (strcmp(component, "..") == 0)
            return false;
        sawComponent = true;

        char found[NAME_MAX + 1];
        char next[PATH_MAX];
        if (FindEntry(current, component, found, sizeof(found))) {
            char real[PATH_MAX];
            // The check is made on the path after links are followed: a link to somewhere inside
            // the root works, one that leads out fails. A link with a missing target fails here as
            // well, even with forCreate.
            if (!Append(next, sizeof(next), current, found) || !realpath(next, real) ||
                !InsideRoot(root, real))
                return false;
            struct stat st;
            if (stat(real, &st) != 0 || (!last && !S_ISDIR(st.st_mode)))
                return false;
            memcpy(current, real, sizeof(real));
        } else if (last && forCreate) {
            // Only the last component may be missing, and it is kept as the caller spelled it;
            // missing folders are never created.
            if (!Append(next, sizeof(next), current, component))
                return false;
            memcpy(current, next, sizeof(next));
        } else {
            return false;
        }
    }
    // Names such as "", "/" or "host0:." name nothing below the root and are refused.
    if (!sawComponent)
        return false;
    int n = snprintf(out, static_cast<size_t>(outSize), "%s", current);
    return n > 0 && n < outSize;
}

} // namespace Host::HostFiles

int sceOpen(const char *name, int mode) {
    char path[PATH_MAX];
    // Whatever makes the name unresolvable, the caller sees "no such file".
    if (!Host::HostFiles::ResolvePath(name, (mode & SCE_CREAT) != 0, path, sizeof(path)))
        return -ENOENT;
    int fd = open(path, ToHostFlags(mode), 0644);
    if (fd < 0)
        return -errno;
    struct stat st;
    // The check uses the open descriptor, so it applies to the very object that was opened;
    // anything but a regular file is closed again.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -EISDIR;
    }
    return fd;
}

int sceClose(int fd) {
    return close(fd) == 0 ? 0 : -errno;
}

// Repeats short reads until the buffer is full or the file ends. With 1000 bytes left, a request
// for 4096 returns 1000 and the next one 0. An error after some data returns the count so far.
int sceRead(int fd, void *buffer, int size) {
    if (size < 0 || !buffer)
        return -EINVAL;
    int done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char *>(buffer) + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done ? done : -errno;
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

// Like sceRead, it continues after partial writes and signals, and reports the bytes already
// written if a later write fails.
int sceWrite(int fd, const void *buffer, int size) {
    if (size < 0 || !buffer)
        return -EINVAL;
    int done = 0;
    while (done < size) {
        ssize_t n = write(fd, static_cast<const char *>(buffer) + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done ? done : -errno;
        done += static_cast<int>(n);
    }
    return done;
}

int sceLseek(int fd, int offset, int whence) {
    // Any whence other than current or end counts from the start.
    int how = whence == SCE_SEEK_CUR ? SEEK_CUR : whence == SCE_SEEK_END ? SEEK_END : SEEK_SET;
    off_t r = lseek(fd, offset, how);
    if (r < 0)
        return -errno;
    // A position past 2 GiB does not fit the result and is reported as INT_MAX, though the file
    // really stands further on.
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

int sceRemove(const char *name) {
    char path[PATH_MAX];
    if (!Host::HostFiles::ResolvePath(name, false, path, sizeof(path)))
        return -ENOENT;
    struct stat st;
    // The path already has its links resolved, so for a link the target is what gets tested and
    // removed.
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -EISDIR;
    return unlink(path) == 0 ? 0 : -errno;
}
