// A preloaded stand-in for read(2) that makes reads of one file slow or failing, so that tests
// can meet a slow network share or a failing disk with the real program:
//
//   LD_PRELOAD=libtul_readshim.so
//   TUL_READSHIM_FILE=report.txt    the base name of the file whose reads are affected (default)
//   TUL_READSHIM_DELAY_MS=200       each read of it first sleeps this long
//   TUL_READSHIM_MAX_BYTES=512      each read of it returns at most this many bytes (a short read,
//                                   as a network share gives), so that the number of slow reads
//                                   does not depend on the reader's buffer
//   TUL_READSHIM_ERRNO=5            each read of it fails with this errno ...
//   TUL_READSHIM_FAIL_AFTER=3       ... once this many reads of it have succeeded (default 0)
//   TUL_READSHIM_INTERRUPT_AT=2     the second read of it (counting every call, from 1) fails once
//                                   with EINTR and reads nothing, as a signal that arrives before
//                                   the first byte does; the call after it reads as usual
//   TUL_READSHIM_SHORT_AT=1         the first read of it returns only half of what it asks for
//                                   (at least one byte), as a signal that arrives midway does
//   TUL_READSHIM_HOLD_DIR=/some/dir the read of it that finds the end holds the program's window
//                                   thread: once that thread next waits for events (in poll), it
//                                   stops there and the shim makes DIR/held; the read then ends,
//                                   so the step ends while nothing of the window system's input
//                                   is fetched, until DIR/go exists. Input given meanwhile is
//                                   still queued when the window's thread sees the step's end, as
//                                   input given in the step's last instant is: no other thread
//                                   waits on its descriptors (the X connection's reader) until
//                                   0.3 s after the go.
//
// Reads of every other descriptor go straight to the C library.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction)(int, void*, size_t);

static atomic_long succeededReads;
static atomic_long calls;  // every read of the file, failed ones too

static long Setting(const char* name, long fallback)
{
    const char* text = getenv(name);
    if (!text || !*text)
        return fallback;
    return strtol(text, NULL, 10);
}

static int IsAffected(int fd)
{
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    const char* wanted = getenv("TUL_READSHIM_FILE");
    if (!wanted || !*wanted)
        wanted = "report.txt";
    const char* base = strrchr(target, '/');
    return strcmp(base ? base + 1 : target, wanted) == 0;
}

static atomic_int holding;       // 1 once the window's thread is to stop at its next poll
static atomic_int windowHeld;    // 1 while it is stopped there
static atomic_long socketsFree;  // when the other threads may read their sockets again (ms)

static int Exists(const char* directory, const char* name)
{
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", directory, name);
    return access(path, F_OK) == 0;
}

static void Make(const char* directory, const char* name)
{
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", directory, name);
    FILE* made = fopen(path, "w");
    if (made)
        fclose(made);
}

static void Pause(long ms);

static long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Stops the window's thread (the process's first) while a hold is on, until DIR/go exists; and
// every other thread that waits for its descriptors (the toolkit's reader of the X connection)
// while the window's thread is held and 0.3 s after, so that the X connection's input stays
// in the kernel's queue, fetched by nobody.
static void HoldTheWindowThread(void)
{
    if (syscall(SYS_gettid) != getpid()) {
        while (atomic_load(&windowHeld) || NowMs() < atomic_load(&socketsFree))
            Pause(5);
        return;
    }
    if (!atomic_load(&holding))
        return;
    const char* directory = getenv("TUL_READSHIM_HOLD_DIR");
    atomic_store(&windowHeld, 1);
    while (!Exists(directory, "go"))
        Pause(5);
    // The toolkit's thread that reads the X connection goes on only a while later: by then the
    // window's thread has seen the step's end and gone on past its wait.
    atomic_store(&socketsFree, NowMs() + 300);
    atomic_store(&holding, 0);
    atomic_store(&windowHeld, 0);
}

typedef int (*PollFunction)(struct pollfd*, nfds_t, int);
typedef int (*PpollFunction)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);

int poll(struct pollfd* fds, nfds_t count, int timeout)
{
    static PollFunction next;
    if (!next) {
        void* found = dlsym(RTLD_NEXT, "poll");
        memcpy(&next, &found, sizeof next);
    }
    HoldTheWindowThread();
    return next(fds, count, timeout);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask)
{
    static PpollFunction next;
    if (!next) {
        void* found = dlsym(RTLD_NEXT, "ppoll");
        memcpy(&next, &found, sizeof next);
    }
    HoldTheWindowThread();
    return next(fds, count, timeout, mask);
}

static void Woken(int signal) { (void)signal; }

// Called on the worker with the read that found the end: returns once the window's thread is
// held (or after five seconds, should it never wait again).
static void HoldAtTheEnd(void)
{
    const char* directory = getenv("TUL_READSHIM_HOLD_DIR");
    if (!directory || !*directory)
        return;
    Pause(100);  // the window's thread paints what the step's handler has changed so far
    atomic_store(&holding, 1);
    // The window's thread may be waiting in a poll that began before: a signal ends that wait,
    // and the next one holds it.
    struct sigaction wake;
    memset(&wake, 0, sizeof wake);
    wake.sa_handler = Woken;
    sigaction(SIGURG, &wake, NULL);
    for (int waited = 0; !atomic_load(&windowHeld) && waited < 5000; waited += 5) {
        syscall(SYS_tgkill, getpid(), getpid(), SIGURG);
        Pause(5);
    }
    // The other threads' waits that began before end too; their next ones hold them.
    const long self = syscall(SYS_gettid);
    DIR* tasks = opendir("/proc/self/task");
    for (const struct dirent* task; tasks && (task = readdir(tasks));) {
        const long tid = strtol(task->d_name, NULL, 10);
        if (tid > 0 && tid != self && tid != getpid())
            syscall(SYS_tgkill, getpid(), tid, SIGURG);
    }
    if (tasks)
        closedir(tasks);
    Make(directory, "held");
}

static void Pause(long ms)
{
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ReadFunction next;
    if (!next) {
        void* found = dlsym(RTLD_NEXT, "read");
        memcpy(&next, &found, sizeof next);  // ISO C has no cast from object to function pointer
    }
    if (!IsAffected(fd))
        return next(fd, buffer, count);
    const int saved = errno;
    const long call = atomic_fetch_add(&calls, 1) + 1;
    const long delay = Setting("TUL_READSHIM_DELAY_MS", 0);
    if (delay > 0)
        Pause(delay);
    const long failWith = Setting("TUL_READSHIM_ERRNO", 0);
    if (failWith > 0 && atomic_load(&succeededReads) >= Setting("TUL_READSHIM_FAIL_AFTER", 0)) {
        errno = (int)failWith;
        return -1;
    }
    if (call == Setting("TUL_READSHIM_INTERRUPT_AT", 0)) {
        errno = EINTR;
        return -1;
    }
    errno = saved;
    const long most = Setting("TUL_READSHIM_MAX_BYTES", 0);
    if (most > 0 && count > (size_t)most)
        count = (size_t)most;
    if (call == Setting("TUL_READSHIM_SHORT_AT", 0) && count > 1)
        count /= 2;
    const ssize_t n = next(fd, buffer, count);
    if (n >= 0)
        atomic_fetch_add(&succeededReads, 1);
    if (n == 0 && count > 0)
        HoldAtTheEnd();
    return n;
}

// Fortified builds call this instead of read().
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferSize)
{
    (void)bufferSize;
    return read(fd, buffer, count);
}
