// Makes chosen system calls fail, for tests that take the ground away under a process: a full disk, a file
// system that refuses locks, hard links or rename flags, a disk that fails a write. Loaded with LD_PRELOAD into
// a process the test starts; ORVANEL_FAULTS holds the rules, separated by ';':
//
//   <call>[:<glob>][#<n>[+]]=<error>
//
//   call   open (every open), open-w (opens that write or create), open-r (read-only opens), creat, mkstemp
//          (mkstemp, mkostemp; open-w too, with the template as the path), mkdir,
//          rename (rename, renameat, renameat2 alike), renameat2 (that call alone), link, unlink, rmdir, write
//          (write, pwrite, writev), fsync (fsync, fdatasync), ftruncate, flock, fcntl-lock (fcntl's record
//          locks), read (read, pread), copy (sendfile, copy_file_range)
//   glob   fnmatch pattern for the path (the first path of two-path calls; a descriptor's path for the calls
//          on descriptors); without one, every path
//   #n     only the n-th call the rule matches; #n+ that call and every later one; without, every call
//   error  a name such as ENOSPC, or a number; or "hold": the call waits until the file ORVANEL_FAULTS_RELEASE
//          names exists (a minute at most), then goes through, so that a test can act while it has not happened
//
// ORVANEL_FAULTS_TRACE names a file that gets a line "<call> <path>" for every call of these kinds, to find
// which calls a process makes. The process may change its rules with orvanel_faults_set().
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define MAX_RULES 16
#define HOLD (-1)

struct rule {
    char call[16];
    char glob[512];
    long nth;       // 0: every call
    int onwards;    // with nth: that call and every later one
    int error;
    atomic_long seen;
};

struct rules {
    int count;
    struct rule rule[MAX_RULES];
};

static _Atomic(struct rules*) active;
static atomic_int loaded;
static const char* trace_file;

static const struct {
    const char* name;
    int value;
} errors[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},         {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"ENOLCK", ENOLCK},
    {"EINTR", EINTR},   {"ENOSYS", ENOSYS},   {"EINVAL", EINVAL}, {"EPERM", EPERM},   {"EACCES", EACCES},
    {"ENOENT", ENOENT}, {"EAGAIN", EAGAIN},   {"EBUSY", EBUSY},   {"EMLINK", EMLINK}, {"EXDEV", EXDEV},
    {"ENOTSUP", ENOTSUP}, {"EFBIG", EFBIG},   {"EEXIST", EEXIST}, {"EMFILE", EMFILE}, {"EBADF", EBADF},
};

static int error_named(const char* name) {
    if (strcmp(name, "hold") == 0) return HOLD;
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i)
        if (strcmp(errors[i].name, name) == 0) return errors[i].value;
    return atoi(name);
}

// Parses `text` into a new rule set; rules that do not parse are left out.
static struct rules* parse(const char* text) {
    struct rules* parsed = calloc(1, sizeof *parsed);
    if (!parsed || !text) return parsed;
    char* copy = strdup(text);
    char* save = NULL;
    for (char* item = strtok_r(copy, ";", &save); item && parsed->count < MAX_RULES; item = strtok_r(NULL, ";", &save)) {
        char* equals = strrchr(item, '=');
        if (!equals) continue;
        *equals = '\0';
        struct rule* rule = &parsed->rule[parsed->count];
        rule->error = error_named(equals + 1);
        char* count = strrchr(item, '#');
        if (count) {
            *count = '\0';
            rule->nth = atol(count + 1);
            rule->onwards = strchr(count + 1, '+') != NULL;
        }
        char* colon = strchr(item, ':');
        if (colon) {
            *colon = '\0';
            snprintf(rule->glob, sizeof rule->glob, "%s", colon + 1);
        }
        snprintf(rule->call, sizeof rule->call, "%s", item);
        if (rule->error > 0 || rule->error == HOLD) ++parsed->count;
    }
    free(copy);
    return parsed;
}

// Replaces the rules; the earlier set stays allocated, since a call on another thread may still read it.
void orvanel_faults_set(const char* text) { atomic_store(&active, parse(text)); }

static struct rules* current(void) {
    if (!atomic_exchange(&loaded, 1)) {
        trace_file = getenv("ORVANEL_FAULTS_TRACE");
        struct rules* expected = NULL;
        struct rules* parsed = parse(getenv("ORVANEL_FAULTS"));
        if (!atomic_compare_exchange_strong(&active, &expected, parsed)) free(parsed);
    }
    return atomic_load(&active);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }
#define REAL(type, name) \
    static __typeof__(type) real_##name; \
    if (!real_##name) real_##name = (__typeof__(type))next(#name)

static void path_of(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    REAL(ssize_t (*)(const char*, char*, size_t), readlink);
    const ssize_t length = real_readlink(link, path, size - 1);
    path[length > 0 ? length : 0] = '\0';
}

static void trace(const char* call, const char* path) {
    if (!trace_file) return;
    REAL(int (*)(const char*, int, ...), open);
    REAL(ssize_t (*)(int, const void*, size_t), write);
    const int fd = real_open(trace_file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[1200];
    const int length = snprintf(line, sizeof line, "%s %s\n", call, path ? path : "");
    if (length > 0) (void)real_write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    close(fd);
}

static int matches_call(const char* rule, const char* call, const char* family) {
    return strcmp(rule, call) == 0 || (family && strcmp(rule, family) == 0);
}

static void hold(void) {
    const char* release = getenv("ORVANEL_FAULTS_RELEASE");
    const int saved = errno;
    for (int waited = 0; release && access(release, F_OK) != 0 && waited < 60000; waited += 10) usleep(10000);
    errno = saved;
}

// The error the call fails with, or 0 to let it through. `call` is the rule name that names it exactly,
// `family` the one it shares with its kind.
static int fault(const char* call, const char* family, const char* path) {
    struct rules* rules = current();
    const int saved = errno;
    trace(call, path);
    errno = saved;
    if (!rules) return 0;
    for (int i = 0; i < rules->count; ++i) {
        struct rule* rule = &rules->rule[i];
        if (!matches_call(rule->call, call, family)) continue;
        if (rule->glob[0] && (!path || fnmatch(rule->glob, path, 0) != 0)) continue;
        const long seen = atomic_fetch_add(&rule->seen, 1) + 1;
        if (rule->nth != 0 && seen != rule->nth && !(rule->onwards && seen > rule->nth)) continue;
        if (rule->error != HOLD) return rule->error;
        hold();
        return 0;
    }
    return 0;
}

static int fault_on_fd(const char* call, const char* family, int fd) {
    char path[1024];
    path_of(fd, path, sizeof path);
    return fault(call, family, path);
}

#define FAIL_WITH(error) \
    do { \
        errno = (error); \
        return -1; \
    } while (0)

static int fault_on_open(const char* path, int flags) {
    const int writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
    return fault(writes ? "open-w" : "open-r", "open", path);
}

// The path a call relative to `folder` names, as the rules see it.
static const char* path_at(int folder, const char* path, char* buffer, size_t size) {
    if (!path || path[0] == '/' || folder == AT_FDCWD) return path;
    char base[1024];
    path_of(folder, base, sizeof base);
    snprintf(buffer, size, "%s/%s", base, path);
    return buffer;
}

#define MODE_ARGUMENT(flags) \
    mode_t mode = 0; \
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) { \
        va_list arguments; \
        va_start(arguments, flags); \
        mode = (mode_t)va_arg(arguments, int); \
        va_end(arguments); \
    }

#define OPEN_LIKE(name) \
    int name(const char* path, int flags, ...) { \
        MODE_ARGUMENT(flags) \
        REAL(int (*)(const char*, int, ...), name); \
        const int error = fault_on_open(path, flags); \
        if (error) FAIL_WITH(error); \
        return real_##name(path, flags, mode); \
    }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name) \
    int name(int folder, const char* path, int flags, ...) { \
        MODE_ARGUMENT(flags) \
        REAL(int (*)(int, const char*, int, ...), name); \
        char buffer[2048]; \
        const int error = fault_on_open(path_at(folder, path, buffer, sizeof buffer), flags); \
        if (error) FAIL_WITH(error); \
        return real_##name(folder, path, flags, mode); \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

// What fortified callers reach instead of open.
#define OPEN_2_LIKE(name, plain) \
    int name(const char* path, int flags) { \
        REAL(int (*)(const char*, int, ...), plain); \
        const int error = fault_on_open(path, flags); \
        if (error) FAIL_WITH(error); \
        return real_##plain(path, flags); \
    }
OPEN_2_LIKE(__open_2, open)
OPEN_2_LIKE(__open64_2, open64)

int creat(const char* path, mode_t mode) {
    REAL(int (*)(const char*, mode_t), creat);
    const int error = fault("creat", "open-w", path);
    if (error) FAIL_WITH(error);
    return real_creat(path, mode);
}

// The C library's own open inside these is out of reach of the open above.
#define MKSTEMP_LIKE(name) \
    int name(char* template) { \
        REAL(int (*)(char*), name); \
        const int error = fault("mkstemp", "open-w", template); \
        if (error) FAIL_WITH(error); \
        return real_##name(template); \
    }
MKSTEMP_LIKE(mkstemp)
MKSTEMP_LIKE(mkstemp64)

#define MKOSTEMP_LIKE(name) \
    int name(char* template, int flags) { \
        REAL(int (*)(char*, int), name); \
        const int error = fault("mkstemp", "open-w", template); \
        if (error) FAIL_WITH(error); \
        return real_##name(template, flags); \
    }
MKOSTEMP_LIKE(mkostemp)
MKOSTEMP_LIKE(mkostemp64)

int mkdir(const char* path, mode_t mode) {
    REAL(int (*)(const char*, mode_t), mkdir);
    const int error = fault("mkdir", NULL, path);
    if (error) FAIL_WITH(error);
    return real_mkdir(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
    REAL(int (*)(int, const char*, mode_t), mkdirat);
    char buffer[2048];
    const int error = fault("mkdir", NULL, path_at(folder, path, buffer, sizeof buffer));
    if (error) FAIL_WITH(error);
    return real_mkdirat(folder, path, mode);
}

int rename(const char* from, const char* to) {
    REAL(int (*)(const char*, const char*), rename);
    const int error = fault("rename", NULL, from);
    if (error) FAIL_WITH(error);
    return real_rename(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    REAL(int (*)(int, const char*, int, const char*), renameat);
    char buffer[2048];
    const int error = fault("rename", NULL, path_at(fromFolder, from, buffer, sizeof buffer));
    if (error) FAIL_WITH(error);
    return real_renameat(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    REAL(int (*)(int, const char*, int, const char*, unsigned int), renameat2);
    char buffer[2048];
    const int error = fault("renameat2", "rename", path_at(fromFolder, from, buffer, sizeof buffer));
    if (error) FAIL_WITH(error);
    return real_renameat2(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    REAL(int (*)(const char*, const char*), link);
    const int error = fault("link", NULL, from);
    if (error) FAIL_WITH(error);
    return real_link(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    REAL(int (*)(int, const char*, int, const char*, int), linkat);
    char buffer[2048];
    const int error = fault("link", NULL, path_at(fromFolder, from, buffer, sizeof buffer));
    if (error) FAIL_WITH(error);
    return real_linkat(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) {
    REAL(int (*)(const char*), unlink);
    const int error = fault("unlink", NULL, path);
    if (error) FAIL_WITH(error);
    return real_unlink(path);
}

int unlinkat(int folder, const char* path, int flags) {
    REAL(int (*)(int, const char*, int), unlinkat);
    char buffer[2048];
    const int error = fault((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", NULL, path_at(folder, path, buffer, sizeof buffer));
    if (error) FAIL_WITH(error);
    return real_unlinkat(folder, path, flags);
}

int rmdir(const char* path) {
    REAL(int (*)(const char*), rmdir);
    const int error = fault("rmdir", NULL, path);
    if (error) FAIL_WITH(error);
    return real_rmdir(path);
}

#define ON_FD(call, family, fd) \
    do { \
        const int error = fault_on_fd(call, family, fd); \
        if (error) FAIL_WITH(error); \
    } while (0)

ssize_t write(int fd, const void* data, size_t size) {
    REAL(ssize_t (*)(int, const void*, size_t), write);
    ON_FD("write", NULL, fd);
    return real_write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    REAL(ssize_t (*)(int, const void*, size_t, off_t), pwrite);
    ON_FD("write", NULL, fd);
    return real_pwrite(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    REAL(ssize_t (*)(int, const void*, size_t, off64_t), pwrite64);
    ON_FD("write", NULL, fd);
    return real_pwrite64(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    REAL(ssize_t (*)(int, const struct iovec*, int), writev);
    ON_FD("write", NULL, fd);
    return real_writev(fd, parts, count);
}

ssize_t read(int fd, void* data, size_t size) {
    REAL(ssize_t (*)(int, void*, size_t), read);
    ON_FD("read", NULL, fd);
    return real_read(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    REAL(ssize_t (*)(int, void*, size_t, off_t), pread);
    ON_FD("read", NULL, fd);
    return real_pread(fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
    REAL(ssize_t (*)(int, void*, size_t, off64_t), pread64);
    ON_FD("read", NULL, fd);
    return real_pread64(fd, data, size, offset);
}

int fsync(int fd) {
    REAL(int (*)(int), fsync);
    ON_FD("fsync", NULL, fd);
    return real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(int (*)(int), fdatasync);
    ON_FD("fsync", NULL, fd);
    return real_fdatasync(fd);
}

int ftruncate(int fd, off_t length) {
    REAL(int (*)(int, off_t), ftruncate);
    ON_FD("ftruncate", NULL, fd);
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    REAL(int (*)(int, off64_t), ftruncate64);
    ON_FD("ftruncate", NULL, fd);
    return real_ftruncate64(fd, length);
}

int flock(int fd, int operation) {
    REAL(int (*)(int, int), flock);
    // Letting go is never refused.
    if (!(operation & LOCK_UN)) ON_FD("flock", NULL, fd);
    return real_flock(fd, operation);
}

#define FCNTL_LIKE(name) \
    int name(int fd, int command, ...) { \
        va_list arguments; \
        va_start(arguments, command); \
        void* argument = va_arg(arguments, void*); \
        va_end(arguments); \
        REAL(int (*)(int, int, ...), name); \
        if (command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW) { \
            const struct flock* lock = argument; \
            if (lock->l_type != F_UNLCK) ON_FD("fcntl-lock", NULL, fd); \
        } \
        return real_##name(fd, command, argument); \
    }
FCNTL_LIKE(fcntl)
FCNTL_LIKE(fcntl64)

ssize_t sendfile(int to, int from, off_t* offset, size_t count) {
    REAL(ssize_t (*)(int, int, off_t*, size_t), sendfile);
    ON_FD("copy", NULL, to);
    return real_sendfile(to, from, offset, count);
}

ssize_t sendfile64(int to, int from, off64_t* offset, size_t count) {
    REAL(ssize_t (*)(int, int, off64_t*, size_t), sendfile64);
    ON_FD("copy", NULL, to);
    return real_sendfile64(to, from, offset, count);
}

ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t count, unsigned int flags) {
    REAL(ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int), copy_file_range);
    ON_FD("copy", NULL, to);
    return real_copy_file_range(from, fromOffset, to, toOffset, count, flags);
}
