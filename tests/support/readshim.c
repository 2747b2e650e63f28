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
//
// Reads of every other descriptor go straight to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    return n;
}

// Fortified builds call this instead of read().
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferSize)
{
    (void)bufferSize;
    return read(fd, buffer, count);
}
