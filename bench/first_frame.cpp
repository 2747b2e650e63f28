// Preloaded into a Qt program (LD_PRELOAD) to learn, from outside the program, when its first
// frame reaches the screen and how much memory it took to get there:
//
//   TUL_FIRST_FRAME_FD=N   a descriptor open for writing, inherited from whoever started the program
//
// The first time any window's backing store is flushed, the real flush runs, then one line
// "<CLOCK_MONOTONIC in ns> <peak resident memory in KiB> <window width>x<window height>" is
// written to descriptor N and the process ends at once with exit code 0. Without the variable
// the program runs as it would without this library.

#include <QBackingStore>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using RealFlush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);

RealFlush Real()
{
    static const auto real =
        reinterpret_cast<RealFlush>(::dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    return real;
}

// A "Field: <number> kB" line of a /proc file, read with plain system calls: nothing is allocated
// at this point.
long ProcKiB(const char* file, const char* field)
{
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    const char* at = std::strstr(text, field);
    return at ? std::strtol(at + std::strlen(field), nullptr, 10) : -1;
}

// The peak resident memory so far. The kernel keeps its high-water mark from counters that can
// lag by some pages on each processor the process ran on; the resident memory counted exactly
// from the page tables (smaps_rollup) is taken too, and the larger of the two is given.
long PeakKiB() { return std::max(ProcKiB("/proc/self/status", "VmHWM:"), ProcKiB("/proc/self/smaps_rollup", "Rss:")); }

}  // namespace

void QBackingStore::flush(const QRegion& region, QWindow* window, const QPoint& offset)
{
    const RealFlush real = Real();
    if (!real)
        std::abort();  // no Qt behind us: nothing sensible to do
    real(this, region, window, offset);

    static const char* const channel = std::getenv("TUL_FIRST_FRAME_FD");
    if (!channel || !*channel)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const QSize size = window ? window->size() : QSize();
    char line[128];
    const int length =
        std::snprintf(line, sizeof line, "%lld %ld %dx%d\n", nanoseconds, PeakKiB(), size.width(), size.height());
    const int fd = std::atoi(channel);
    if (length > 0 && ::write(fd, line, static_cast<std::size_t>(length)) != length)
        ::_exit(3);
    ::_exit(0);
}
