/*
 * Intercepts the C library's file calls under their own symbol names and, while a
 * FileFaultInjector is active, counts and optionally fails those that touch one folder. All
 * wrappers share one mutex-guarded State and check an atomic `active` flag first. Path calls are
 * matched by text against the folder. Descriptor calls are matched through the set of descriptors
 * that the open wrappers recorded. Each counted call is appended to `calls`; the one at `failAt`
 * returns -1 with `failError`, or, in fill mode, writes are halved and then refused with ENOSPC.
 * Every call that is not failed goes on to the next definition, found with `dlsym(RTLD_NEXT)`.
 */
#include "tests/support/FileFaultInjector.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

// The replacements are defined under the C library's own symbol names (asm labels keep them
// apart from the declarations of <fcntl.h> and <unistd.h>), so every caller in the program,
// Qt included, reaches them first; each passes the call on to the next definition.
extern "C" {
// `open` and `open64` are passed on to `openat`/`openat64` with AT_FDCWD, so all four open
// variants share one path through `opened`.
int quillory_open(const char* path, int flags, ...) __asm__("open");
int quillory_open64(const char* path, int flags, ...) __asm__("open64");
int quillory_openat(int dir, const char* path, int flags, ...) __asm__("openat");
int quillory_openat64(int dir, const char* path, int flags, ...) __asm__("openat64");
ssize_t quillory_write(int fd, const void* data, size_t size) __asm__("write");
int quillory_fsync(int fd) __asm__("fsync");
int quillory_fdatasync(int fd) __asm__("fdatasync");
int quillory_close(int fd) __asm__("close");
int quillory_fchmod(int fd, mode_t mode) __asm__("fchmod");
int quillory_rename(const char* from, const char* to) __asm__("rename");
int quillory_renameat(int fromDir, const char* from, int toDir, const char* to) __asm__("renameat");
int quillory_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) __asm__("renameat2");
int quillory_link(const char* from, const char* to) __asm__("link");
int quillory_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) __asm__("linkat");
int quillory_mkdir(const char* path, mode_t mode) __asm__("mkdir");
int quillory_mkdirat(int dir, const char* path, mode_t mode) __asm__("mkdirat");
int quillory_symlink(const char* destination, const char* path) __asm__("symlink");
int quillory_symlinkat(const char* destination, int dir, const char* path) __asm__("symlinkat");
}

namespace {

// Shared by every wrapper and by the injector's methods; each field is read or written only with
// `mutex` held.
struct State {
    std::mutex mutex;
    std::string folder; // absolute, without a trailing slash
    std::string realFolder; // the same with links resolved
    std::set<int> descriptors; // opened inside the folder and not closed yet
    // A call's number is its position here, which is what `failAt` and `fillAt` are compared with.
    std::vector<std::string> calls;
    // -1 matches no call, so nothing fails.
    int failAt = -1;
    int failError = 0;
    // Set when the chosen call fails, or when a write fills the disk.
    bool failed = false;
    int fillAt = -1; // the write at which the disk fills up
    // Once set, every later write in the folder fails with ENOSPC.
    bool full = false;
};

// Read before any locking, so an inactive injector costs each call one atomic load. The
// constructor's release store comes after State is filled in, so wrappers that see true also see
// the new folder.
std::atomic<bool> active{false};

State& state()
{
    // As a function-local static, it is built on first use, so a wrapper called before `main`
    // still gets a constructed State.
    static State s;
    return s;
}

template <class F>
F next(const char* name)
{
    // RTLD_NEXT looks up the next definition after this one in symbol lookup order, which is the C
    // library's, not these wrappers. Each wrapper caches the result in a static.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool under(const std::string& folder, const char* path)
{
    const size_t n = folder.size();
    // The match must end at a separator: with folder "/tmp/a", "/tmp/a" and "/tmp/a/x" match but
    // "/tmp/ab" does not. An empty folder matches nothing.
    return !folder.empty() && std::strncmp(path, folder.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// Whether a descriptor noted as opened in the folder still is. The C library closes some of
// the descriptors it opens through inner calls that pass no replacement here (a directory
// stream, say), and the number is then free for a file elsewhere: that file's calls are not
// the folder's. Forgets the descriptor when it has gone elsewhere.
bool stillInFolder(State& s, int fd)
{
    // Only descriptors that an open wrapper recorded can belong to the folder.
    if (!s.descriptors.count(fd))
        return false;
    // The /proc entry of a descriptor is a link naming the file it now refers to.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // `readlink` does not add a terminator, so one byte is kept free for it.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0)
        return true; // no /proc to ask: trust the note
    target[length] = '\0';
    // Both forms are tried because the kernel reports the resolved path, which differs from
    // `folder` when the folder was reached through a link.
    if (under(s.folder, target) || under(s.realFolder, target))
        return true;
    s.descriptors.erase(fd);
    return false;
}

bool inFolder(State& s, int dir, const char* path)
{
    if (!path)
        return false;
    // Relative to another folder than the current one: known only through the descriptor.
    if (path[0] != '/' && dir != AT_FDCWD)
        return stillInFolder(s, dir);
    const size_t n = s.folder.size();
    // Paths are compared as text against the folder as given, not its resolved form. A relative
    // path with AT_FDCWD counts only if its text begins with the folder.
    return std::strncmp(path, s.folder.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// Counts the call; answers whether it is the one to fail, with errno set for it.
bool countAndFail(State& s, const char* name)
{
    // The index is taken before appending, so the first counted call is 0.
    const int index = int(s.calls.size());
    s.calls.emplace_back(name);
    if (index != s.failAt)
        return false;
    s.failed = true;
    errno = s.failError;
    return true;
}

// The call on a path (or two); -1 when it is made to fail.
template <class Call>
auto onPaths(const char* name, int dir1, const char* path1, int dir2, const char* path2, Call call)
{
    // The lock lives only inside this block, so the real call runs after it is released.
    if (active.load(std::memory_order_acquire)) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // For two-path calls, either path being in the folder counts. Single-path callers pass
        // nullptr as the second, which `inFolder` rejects.
        if ((inFolder(s, dir1, path1) || inFolder(s, dir2, path2)) && countAndFail(s, name))
            return decltype(call())(-1);
    }
    return call();
}

template <class Call>
auto onDescriptor(const char* name, int fd, Call call)
{
    if (active.load(std::memory_order_acquire)) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (stillInFolder(s, fd) && countAndFail(s, name))
            return decltype(call())(-1);
    }
    return call();
}

// Unlike the other wrappers, this one makes the real open while holding the lock. The new
// descriptor is therefore recorded before any other thread can use it. A failed open never reaches
// the C library.
int opened(const char* name, int dir, const char* path, int flags, mode_t mode, int (*real)(int, const char*, int, ...))
{
    if (!active.load(std::memory_order_acquire))
        return real(dir, path, flags, mode);
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!inFolder(s, dir, path))
        return real(dir, path, flags, mode);
    if (countAndFail(s, name))
        return -1;
    const int fd = real(dir, path, flags, mode);
    if (fd >= 0)
        s.descriptors.insert(fd);
    return fd;
}

mode_t modeOf(int flags, va_list arguments)
{
    // The mode argument exists only with O_CREAT or O_TMPFILE. Reading it otherwise would fetch an
    // argument that was not passed. O_TMPFILE spans several flag bits, so all of them must be set.
    // A `mode_t` passed through `...` arrives promoted to int.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

using OpenAt = int (*)(int, const char*, int, ...);

} // namespace

extern "C" {

int quillory_open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    // All four variants are recorded under the one name "open", so tests count opens without
    // caring which variant a library used.
    static const auto real = next<OpenAt>("openat");
    return opened("open", AT_FDCWD, path, flags, mode, real);
}

int quillory_open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<OpenAt>("openat64");
    return opened("open", AT_FDCWD, path, flags, mode, real);
}

int quillory_openat(int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<OpenAt>("openat");
    return opened("open", dir, path, flags, mode, real);
}

int quillory_openat64(int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<OpenAt>("openat64");
    return opened("open", dir, path, flags, mode, real);
}

ssize_t quillory_write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (active.load(std::memory_order_acquire)) {
        State& s = state();
        std::unique_lock lock(s.mutex);
        // In fill mode, writes in the folder take this branch instead of `onDescriptor`, so
        // `failAt` does not apply to them.
        if (s.fillAt >= 0 && stillInFolder(s, fd)) {
            const int index = int(s.calls.size());
            s.calls.emplace_back("write");
            if (s.full) {
                errno = ENOSPC;
                return -1;
            }
            // The disk takes half of what this write gives it, then nothing more.
            const bool fills = index >= s.fillAt && size > 1;
            s.full = s.failed = fills;
            // The lock is released before the real write, so a slow write does not hold up other
            // threads' calls.
            lock.unlock();
            return real(fd, data, fills ? size / 2 : size);
        }
    }
    // Outside fill mode, a write is counted and may fail like any other descriptor call.
    return onDescriptor("write", fd, [&] { return real(fd, data, size); });
}

int quillory_fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    // `fsync` and `fdatasync` are both recorded as "sync".
    return onDescriptor("sync", fd, [&] { return real(fd); });
}

int quillory_fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return onDescriptor("sync", fd, [&] { return real(fd); });
}

int quillory_fchmod(int fd, mode_t mode)
{
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    return onDescriptor("chmod", fd, [&] { return real(fd, mode); });
}

int quillory_close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (active.load(std::memory_order_acquire)) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // Whether the descriptor is in the folder is decided before erasing it. It is erased
        // either way, because after a close its number can be reused for any file.
        const bool inside = stillInFolder(s, fd);
        s.descriptors.erase(fd);
        if (inside && countAndFail(s, "close")) {
            // As the kernel does for a close that reports an error: the descriptor is gone.
            const int error = errno;
            // The real close may change errno, so the injected error is restored afterwards.
            real(fd);
            errno = error;
            return -1;
        }
    }
    return real(fd);
}

int quillory_rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    // Counted if either side is in the folder, so moving a file into or out of it is seen.
    return onPaths("rename", AT_FDCWD, from, AT_FDCWD, to, [&] { return real(from, to); });
}

int quillory_renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return onPaths("rename", fromDir, from, toDir, to, [&] { return real(fromDir, from, toDir, to); });
}

int quillory_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return onPaths("rename", fromDir, from, toDir, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

int quillory_link(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return onPaths("link", AT_FDCWD, from, AT_FDCWD, to, [&] { return real(from, to); });
}

int quillory_linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return onPaths("link", fromDir, from, toDir, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

int quillory_mkdir(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return onPaths("mkdir", AT_FDCWD, path, AT_FDCWD, nullptr, [&] { return real(path, mode); });
}

int quillory_mkdirat(int dir, const char* path, mode_t mode)
{
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    return onPaths("mkdir", dir, path, AT_FDCWD, nullptr, [&] { return real(dir, path, mode); });
}

// The link is made at `path`; its destination is only text.
int quillory_symlink(const char* destination, const char* path)
{
    static const auto real = next<int (*)(const char*, const char*)>("symlink");
    // Only the link's own location is matched.
    return onPaths("symlink", AT_FDCWD, path, AT_FDCWD, nullptr, [&] { return real(destination, path); });
}

int quillory_symlinkat(const char* destination, int dir, const char* path)
{
    static const auto real = next<int (*)(const char*, int, const char*)>("symlinkat");
    return onPaths("symlink", dir, path, AT_FDCWD, nullptr, [&] { return real(destination, dir, path); });
}

} // extern "C"

namespace quillory::test {

// Resets all counting and failure state, then activates last so no wrapper sees a half-set State.
FileFaultInjector::FileFaultInjector(const QString& folder)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.folder = QFile::encodeName(folder).toStdString();
    // Trailing slashes are stripped so the separator check in matching works; a lone "/" is kept.
    while (s.folder.size() > 1 && s.folder.back() == '/')
        s.folder.pop_back();
    char resolved[PATH_MAX];
    // If the folder cannot be resolved (it does not exist yet, say), the folder as given is used
    // for both forms.
    s.realFolder = ::realpath(s.folder.c_str(), resolved) ? std::string(resolved) : s.folder;
    s.descriptors.clear();
    s.calls.clear();
    s.failAt = -1;
    s.failed = false;
    s.fillAt = -1;
    s.full = false;
    active.store(true, std::memory_order_release);
}

FileFaultInjector::~FileFaultInjector()
{
    // Deactivated before clearing, so calls that arrive meanwhile skip the state entirely.
    // `failed` is left as it was.
    active.store(false, std::memory_order_release);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.descriptors.clear();
    s.calls.clear();
    s.failAt = -1;
    s.fillAt = -1;
    s.full = false;
}

QStringList FileFaultInjector::calls() const
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    QStringList names;
    for (const std::string& call : s.calls)
        names.append(QString::fromStdString(call));
    return names;
}

// Recorded descriptors are kept, so a file opened before the reset is still matched.
void FileFaultInjector::reset()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    s.failAt = -1;
    s.failed = false;
    s.fillAt = -1;
    s.full = false;
}

// Clears the count so `index` counts from now, and turns off any `failAt` choice.
void FileFaultInjector::fillUpAtWrite(int index)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    s.failAt = -1;
    s.failed = false;
    s.fillAt = index;
    s.full = false;
}

void FileFaultInjector::failCall(int index, int error)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
    // Counting restarts from zero, so `index` is relative to this call.
    s.failAt = index;
    s.failError = error;
    s.failed = false;
}

// Stays true after a reset only if the reset happens before the failure; `reset` clears it.
bool FileFaultInjector::hasFailed() const
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.failed;
}

} // namespace quillory::test
