// Loaded with LD_PRELOAD into a program under test: counts the calls that
// change files as steps and, at the chosen step, kills the process or makes
// the call fail, as a crash, a power cut or a full disk would.
//
//   DIZ_FAULT_STEP=N       the step to fault (from 1; none when unset or 0)
//   DIZ_FAULT_MODE=M       kill: SIGKILL before the step
//                          torn: a write puts half its bytes, then SIGKILL
//                                (any other call: as kill)
//                          fail: the call returns -1, errno EIO for fsync and
//                                fdatasync, ENOSPC for the others
//   DIZ_FAULT_KILL_AT=K    a second fault: SIGKILL before step K, for the steps
//                          a program takes after a failure
//   DIZ_FAULT_REPORT=FILE  one line per step: "<step> <call> <what was done>",
//                          the last being ok, kill, torn or fail
//
// Steps: write and pwrite on regular files; fsync and fdatasync on regular
// files and folders; rename, renameat, ftruncate, unlink, mkdir; open and
// openat with O_CREAT or O_TRUNC. Terminals, pipes and sockets are left
// alone. Once each function has been looked up (dlsym, at its first call),
// everything called on the way to a fault is async-signal-safe.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum Action { PASS, KILL, TORN, FAIL };

static long faultStep;
static enum Action faultAction = PASS;
static long killStep;
static int reportFd = -1;
static long stepsSoFar;

static ssize_t rawWrite(int fd, const void* data, size_t count) {
    return syscall(SYS_write, fd, data, count);
}

static void* realFunction(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static long numberFrom(const char* text) {
    return text != NULL ? strtol(text, NULL, 10) : 0;
}

static enum Action actionFrom(const char* mode) {
    if (mode == NULL) {
        return PASS;
    }
    if (strcmp(mode, "kill") == 0) {
        return KILL;
    }
    if (strcmp(mode, "torn") == 0) {
        return TORN;
    }
    return strcmp(mode, "fail") == 0 ? FAIL : PASS;
}

__attribute__((constructor)) static void readPlan(void) {
    faultStep = numberFrom(getenv("DIZ_FAULT_STEP"));
    faultAction = actionFrom(getenv("DIZ_FAULT_MODE"));
    killStep = numberFrom(getenv("DIZ_FAULT_KILL_AT"));
    const char* report = getenv("DIZ_FAULT_REPORT");
    if (report != NULL) {
        reportFd = (int)syscall(SYS_openat, AT_FDCWD, report,
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

static size_t appendText(char* line, size_t at, const char* text) {
    for (; *text != '\0'; ++text) {
        line[at++] = *text;
    }
    return at;
}

static size_t appendNumber(char* line, size_t at, long number) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (n > 0) {
        line[at++] = digits[--n];
    }
    return at;
}

static void report(long step, const char* call, const char* done) {
    if (reportFd < 0) {
        return;
    }
    char line[128];
    size_t at = appendNumber(line, 0, step);
    at = appendText(line, at, " ");
    at = appendText(line, at, call);
    at = appendText(line, at, " ");
    at = appendText(line, at, done);
    at = appendText(line, at, "\n");
    rawWrite(reportFd, line, at);
}

static void killNow(void) {
    kill(getpid(), SIGKILL);
}

// Counts a step and says what to do with it; kills at once when asked to.
// A torn step is left to the caller, which alone knows how to write half.
static enum Action takeStep(const char* call, int canTear) {
    const long step = __atomic_add_fetch(&stepsSoFar, 1, __ATOMIC_SEQ_CST);
    enum Action action = PASS;
    if (step == faultStep) {
        action = faultAction == TORN && !canTear ? KILL : faultAction;
    } else if (step == killStep) {
        action = KILL;
    }
    static const char* const kDone[] = {"ok", "kill", "torn", "fail"};
    report(step, call, kDone[action]);
    if (action == KILL) {
        killNow();
    }
    return action;
}

static int failWith(int error) {
    errno = error;
    return -1;
}

static int isRegularFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int isFileOrFolder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

static int changesFiles(int flags) {
    return (flags & (O_CREAT | O_TRUNC)) != 0;
}

static int modeNeeded(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The function the next library gives under `name`, looked up once.
#define REAL(type, name)                                                                           \
    static type real;                                                                              \
    if (real == NULL) {                                                                            \
        void* found = realFunction(name);                                                          \
        memcpy(&real, &found, sizeof found);                                                       \
    }

typedef ssize_t (*WriteFunction)(int, const void*, size_t);
typedef ssize_t (*PwriteFunction)(int, const void*, size_t, off_t);
typedef int (*FdFunction)(int);
typedef int (*TruncateFunction)(int, off_t);
typedef int (*RenameFunction)(const char*, const char*);
typedef int (*RenameatFunction)(int, const char*, int, const char*);
typedef int (*PathFunction)(const char*);
typedef int (*MkdirFunction)(const char*, mode_t);
typedef int (*OpenFunction)(const char*, int, mode_t);
typedef int (*OpenatFunction)(int, const char*, int, mode_t);

// What a write step does: -1 with errno set, or the count to write (half of
// it when torn, after which the caller kills).
static ssize_t writeStep(const char* call, int fd, size_t count, int* torn) {
    *torn = 0;
    if (!isRegularFile(fd)) {
        return (ssize_t)count;
    }
    const enum Action action = takeStep(call, 1);
    if (action == FAIL) {
        return failWith(ENOSPC);
    }
    *torn = action == TORN;
    return (ssize_t)(*torn ? count / 2 : count);
}

static ssize_t writeVia(const char* name, int fd, const void* data, size_t count, off_t offset) {
    int torn = 0;
    const ssize_t allowed = writeStep(name, fd, count, &torn);
    if (allowed < 0) {
        return allowed;
    }
    ssize_t written;
    if (name[0] == 'w') {
        REAL(WriteFunction, "write");
        written = real(fd, data, (size_t)allowed);
    } else {
        REAL(PwriteFunction, "pwrite");
        written = real(fd, data, (size_t)allowed, offset);
    }
    if (torn) {
        killNow();
    }
    return written;
}

ssize_t write(int fd, const void* data, size_t count) {
    return writeVia("write", fd, data, count, 0);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    return writeVia("pwrite", fd, data, count, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) {
    return writeVia("pwrite", fd, data, count, offset);
}

static int syncStep(const char* call, int fd) {
    return isFileOrFolder(fd) && takeStep(call, 0) == FAIL ? failWith(EIO) : 0;
}

int fsync(int fd) {
    REAL(FdFunction, "fsync");
    return syncStep("fsync", fd) != 0 ? -1 : real(fd);
}

int fdatasync(int fd) {
    REAL(FdFunction, "fdatasync");
    return syncStep("fdatasync", fd) != 0 ? -1 : real(fd);
}

// A step that fails with ENOSPC when so planned.
static int plainStep(const char* call) {
    return takeStep(call, 0) == FAIL ? failWith(ENOSPC) : 0;
}

int ftruncate(int fd, off_t length) {
    REAL(TruncateFunction, "ftruncate");
    return plainStep("ftruncate") != 0 ? -1 : real(fd, length);
}

int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int rename(const char* from, const char* to) {
    REAL(RenameFunction, "rename");
    return plainStep("rename") != 0 ? -1 : real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    REAL(RenameatFunction, "renameat");
    return plainStep("renameat") != 0 ? -1 : real(fromFolder, from, toFolder, to);
}

int unlink(const char* path) {
    REAL(PathFunction, "unlink");
    return plainStep("unlink") != 0 ? -1 : real(path);
}

int mkdir(const char* path, mode_t mode) {
    REAL(MkdirFunction, "mkdir");
    return plainStep("mkdir") != 0 ? -1 : real(path, mode);
}

static mode_t modeOf(int flags, va_list more) {
    return modeNeeded(flags) ? (mode_t)va_arg(more, int) : 0;
}

static int openStep(const char* call, int flags) {
    return changesFiles(flags) ? plainStep(call) : 0;
}

int open(const char* path, int flags, ...) {
    REAL(OpenFunction, "open");
    va_list more;
    va_start(more, flags);
    const mode_t mode = modeOf(flags, more);
    va_end(more);
    return openStep("open", flags) != 0 ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    REAL(OpenFunction, "open64");
    va_list more;
    va_start(more, flags);
    const mode_t mode = modeOf(flags, more);
    va_end(more);
    return openStep("open", flags) != 0 ? -1 : real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    REAL(OpenatFunction, "openat");
    va_list more;
    va_start(more, flags);
    const mode_t mode = modeOf(flags, more);
    va_end(more);
    return openStep("openat", flags) != 0 ? -1 : real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    REAL(OpenatFunction, "openat64");
    va_list more;
    va_start(more, flags);
    const mode_t mode = modeOf(flags, more);
    va_end(more);
    return openStep("openat", flags) != 0 ? -1 : real(folder, path, flags, mode);
}
