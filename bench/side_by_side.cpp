// Measures tul side by side with the limits it is held to, each pair in the same run, and
// prints the medians:
//
//   1. the report step over a 512 MiB "report.txt" of lines of mixed length, from the page
//      cache, against a plain read() loop with a 64 KiB buffer over the same file (what
//      `dd bs=64K` does);
//   2. the peak resident memory of a process whose report step reads a 1 GiB "report.txt"
//      without a single newline, against the same process reading an empty one;
//   3. start-up to the first painted frame, tul against an empty Qt main window with a two-menu
//      menu bar at tul's client size: time, peak resident memory and CPU time, taken from
//      outside by a preloaded library (first_frame.cpp), and with --valgrind the instructions
//      to that frame, counted by callgrind. On Qt's offscreen platform, and on X (xcb) on the
//      displays given: an X server alone, an X server with a window manager.
//
// Runs alternate between the program and its limit, so that a change in the machine's load
// falls on both; each ratio is the median of the ratios of the runs, pair by pair.
//
// Usage: bench_side_by_side --tul PATH --empty-window PATH --first-frame PATH
//                           [--valgrind PATH] [--xcb DISPLAY] [--xcb-openbox DISPLAY]
//                           [--runs N] [--counted-runs N] [--only report|memory|startup]...

#include "text/report.h"
#include "text/textfile.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kThroughputFileSize = 512 * kMiB;
constexpr std::int64_t kOneLineFileSize = 1024 * kMiB;
constexpr std::size_t kLimitBufferSize = 64 * kKiB;
constexpr int kStartupWarmUps = 3;
// A start takes some tens of milliseconds and the machine's other work shows in each: more of
// them for the same confidence.
constexpr int kStartupRunsPerRun = 5;
constexpr int kStartupTimeoutMs = 30000;
// On valgrind's simulated processor a start takes some fifty times as long.
constexpr int kCountedTimeoutMs = 300000;
const char* const kPeakMode = "--peak-of-report-step";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_side_by_side: %s\n", what.c_str());
    std::exit(1);
}

[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(timespec t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

double Now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return Seconds(t);
}

// A "Field: <number> kB" line of a /proc file.
long ProcKiB(const char* file, const char* field)
{
    std::ifstream status(file);
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    return -1;
}

long StatusKiB(const char* field) { return ProcKiB("/proc/self/status", field); }

// ---- The scratch directory ------------------------------------------------------------------
// One directory for the run, removed at the end, also when the run is interrupted: it holds
// a gigabyte and a half.

char scratch[4096];
char scratchFiles[8][4096];
int scratchFileCount = 0;

void RegisterScratchFile(const std::string& path)
{
    if (scratchFileCount == 8)
        Fail("too many scratch files");
    std::snprintf(scratchFiles[scratchFileCount++], sizeof scratchFiles[0], "%s", path.c_str());
}

void RemoveScratch()
{
    for (int i = scratchFileCount - 1; i >= 0; --i)
        ::unlink(scratchFiles[i]);
    // The directories, deepest first: each data set has a directory of its own.
    for (const char* sub : {"/throughput", "/one-line", "/empty", "/startup-0/runtime", "/startup-0",
                            "/startup-1/runtime", "/startup-1", "/startup-2/runtime", "/startup-2"}) {
        char path[sizeof scratch + 32];
        std::snprintf(path, sizeof path, "%s%s", scratch, sub);
        ::rmdir(path);
    }
    if (scratch[0])
        ::rmdir(scratch);
}

void RemoveCallgrindScratch();

void OnSignal(int signal)
{
    RemoveCallgrindScratch();
    RemoveScratch();
    ::_exit(128 + signal);
}

std::string MakeScratch()
{
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(scratch, sizeof scratch, "%s/tul-bench.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!::mkdtemp(scratch))
        FailErrno("cannot create a scratch directory");
    std::atexit(RemoveScratch);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    return scratch;
}

std::string ScratchDir(const char* name, mode_t mode = 0755)
{
    std::string path = std::string(scratch) + "/" + name;
    if (::mkdir(path.c_str(), mode) != 0)
        FailErrno("cannot create " + path);
    return path;
}

// ---- The report files -----------------------------------------------------------------------

class Writer {
public:
    explicit Writer(const std::string& path)
    {
        RegisterScratchFile(path);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0)
            FailErrno("cannot create " + path);
    }
    ~Writer()
    {
        Flush();
        if (::close(fd_) != 0)
            FailErrno("cannot write a report file");
    }
    void Put(const char* data, std::size_t size)
    {
        while (size > 0) {
            const std::size_t room = std::min(size, buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, data, room);
            used_ += room;
            data += room;
            size -= room;
            if (used_ == buffer_.size())
                Flush();
        }
    }

private:
    void Flush()
    {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                FailErrno("cannot write a report file");
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }
    int fd_ = -1;
    std::vector<char> buffer_ = std::vector<char>(kMiB);
    std::size_t used_ = 0;
};

std::uint64_t NextRandom(std::uint64_t& state)  // xorshift64*: the same file on every run
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
}

// Lines of mixed length, as a report file of any origin may hold: most short, some of a few
// hundred bytes, a few of several thousand and now and then one of tens of thousands, so that
// lines start and end anywhere in a read. Printable Latin and Windows-1251 Cyrillic bytes,
// lines ending in CR LF or LF, never a byte 26 (it would end the file early). The file stops
// at exactly `size` bytes, its last line cut short without a newline.
void WriteMixedLines(const std::string& path, std::int64_t size)
{
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    std::vector<char> pool(256 * kKiB);
    for (char& c : pool) {
        const auto r = static_cast<unsigned>(NextRandom(state) % (95 + 64));
        c = static_cast<char>(r < 95 ? 0x20 + r : 0xC0 + (r - 95));
    }
    Writer out(path);
    std::int64_t left = size;
    while (left > 0) {
        const std::uint64_t r = NextRandom(state);
        const unsigned bucket = r % 100;
        const std::uint64_t spread = r >> 8;
        std::size_t length = bucket < 60   ? spread % 80
                             : bucket < 90 ? 80 + spread % 320
                             : bucket < 99 ? 400 + spread % 3600
                                           : 4000 + spread % 60000;
        const std::size_t offset = (r >> 40) % (pool.size() - length);
        const bool crlf = (r >> 20) % 3 != 0;
        std::string line(pool.data() + offset, length);
        line += crlf ? "\r\n" : "\n";
        length = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(line.size())));
        out.Put(line.data(), length);
        left -= static_cast<std::int64_t>(length);
    }
}

void WriteOneLine(const std::string& path, std::int64_t size)
{
    const std::vector<char> chunk(kMiB, 'x');
    Writer out(path);
    for (std::int64_t left = size; left > 0; left -= kMiB)
        out.Put(chunk.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kMiB)));
}

// ---- 1. Report step against a read() loop --------------------------------------------------

// The report step as the results screen runs it, with a report file of its own.
double TimeReportStep(const std::string& dir, std::int64_t expected)
{
    if (::chdir(dir.c_str()) != 0)
        FailErrno("cannot enter " + dir);
    const double start = Now();
    std::uint64_t read = 0;
    {
        tul::text::TextFile ReportFile;
        tul::text::RunReportStep(ReportFile);
        read = ReportFile.BytesRead();
    }
    const double elapsed = Now() - start;
    if (read != static_cast<std::uint64_t>(expected))
        Fail("the report step read " + std::to_string(read) + " bytes of " + std::to_string(expected));
    return elapsed;
}

// The limit: open, read() into one 64 KiB buffer until the end, close. Nothing is looked at.
double TimeReadLoop(const std::string& path, std::int64_t expected)
{
    static std::vector<char> buffer(kLimitBufferSize);
    const double start = Now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        FailErrno("cannot open " + path);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FailErrno("cannot read " + path);
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    const double elapsed = Now() - start;
    if (total != expected)
        Fail("the read loop read " + std::to_string(total) + " bytes of " + std::to_string(expected));
    return elapsed;
}

// ---- Children -------------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    double started = 0;  // CLOCK_MONOTONIC just before the spawn
};

class Spawn {
public:
    Spawn()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~Spawn()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    void Chdir(const std::string& dir) { posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()); }
    void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void Open(int fd, const std::string& path, int flags)
    {
        posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0644);
    }

    Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        Child child;
        child.started = Now();
        const int err = ::posix_spawn(&child.pid, args[0], &actions_, &attributes_, args.data(), envp.data());
        if (err != 0) {
            errno = err;
            FailErrno("cannot start " + argv[0]);
        }
        return child;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

std::vector<std::string> InheritedEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

int WaitFor(pid_t pid, rusage* usage = nullptr)
{
    int status = 0;
    rusage ignored{};
    while (::wait4(pid, &status, 0, usage ? usage : &ignored) < 0)
        if (errno != EINTR)
            FailErrno("cannot wait for a child");
    return status;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- 2. Peak memory of the report step ------------------------------------------------------

// The child side: runs the report step in the working directory and prints its peak
// resident memory in KiB. Nothing else runs in this process, so two children differ only in
// the file they read.
int PeakOfReportStep(const char* expectedText)
{
    const auto expected = static_cast<std::uint64_t>(std::strtoll(expectedText, nullptr, 10));
    // On one processor, so that the kernel's resident-memory counters, kept per processor, lag
    // by at most one batch of pages.
    cpu_set_t one{};
    CPU_SET(static_cast<unsigned>(std::max(0, ::sched_getcpu())), &one);
    ::sched_setaffinity(0, sizeof one, &one);

    std::uint64_t read = 0;
    long peak = 0;
    {
        tul::text::TextFile ReportFile;
        tul::text::RunReportStep(ReportFile);
        read = ReportFile.BytesRead();
        // Taken while the file still holds what it read into: the high-water mark, and the
        // resident memory counted exactly from the page tables, which the high-water mark can
        // fall short of by the counters' lag.
        peak = std::max(StatusKiB("VmHWM:"), ProcKiB("/proc/self/smaps_rollup", "Rss:"));
    }
    if (read != expected) {
        std::fprintf(stderr, "read %llu bytes of %llu\n", static_cast<unsigned long long>(read),
                     static_cast<unsigned long long>(expected));
        return 1;
    }
    std::printf("%ld\n", peak);
    return 0;
}

long PeakOfChild(const std::string& dir, std::int64_t expected)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        FailErrno("cannot make a pipe");
    Spawn spawn;
    spawn.Chdir(dir);
    spawn.Dup(out[1], STDOUT_FILENO);
    const Child child = spawn.Start({"/proc/self/exe", kPeakMode, std::to_string(expected)}, InheritedEnvironment());
    ::close(out[1]);
    const std::string text = ReadAll(out[0]);
    ::close(out[0]);
    const int status = WaitFor(child.pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        Fail("the report step's child failed in " + dir);
    return std::strtol(text.c_str(), nullptr, 10);
}

// ---- 3. Start-up to the first frame ---------------------------------------------------------

// Where a program is started: Qt's platform plug-in and, for X, the display.
struct Platform {
    std::string name;              // as printed
    std::vector<std::string> env;  // QT_QPA_PLATFORM and DISPLAY
};

struct FirstFrame {
    double seconds = 0;     // from just before the spawn to just after the first flush
    double peakMiB = 0;     // the peak resident memory at that moment
    double cpuSeconds = 0;  // user and system time of the whole child, which ends right there
    std::string size;       // the flushed window's size, "WxH"
};

// Removes what callgrind wrote into a directory: one file per process, "callgrind.<pid>".
void RemoveCallgrindFiles(const std::string& dir)
{
    DIR* entries = ::opendir(dir.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries))
        if (std::strncmp(entry->d_name, "callgrind.", 10) == 0)
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    ::closedir(entries);
}

char callgrindDir[sizeof scratch + 16];

void RemoveCallgrindScratch()
{
    if (callgrindDir[0]) {
        RemoveCallgrindFiles(callgrindDir);
        ::rmdir(callgrindDir);
    }
}

class StartupRunner {
public:
    StartupRunner(std::string firstFrameLibrary, const std::string& dir, const Platform& platform)
        : dir_(dir), log_(dir + "/output.txt")
    {
        RegisterScratchFile(log_);
        const std::string runtime = dir + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) != 0)
            FailErrno("cannot create " + runtime);
        // The same environment for both programs: the caller's, with the display platform,
        // the preload and the channel set here, and nothing else of Qt's or the display's.
        for (const std::string& e : InheritedEnvironment()) {
            const bool dropped = e.rfind("QT_", 0) == 0 || e.rfind("LD_PRELOAD=", 0) == 0 ||
                                 e.rfind("DISPLAY=", 0) == 0 || e.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                                 e.rfind("XDG_RUNTIME_DIR=", 0) == 0 || e.rfind("TUL_", 0) == 0;
            if (!dropped)
                env_.push_back(e);
        }
        env_.insert(env_.end(), platform.env.begin(), platform.env.end());
        env_.push_back("XDG_RUNTIME_DIR=" + runtime);
        env_.push_back("LD_PRELOAD=" + std::move(firstFrameLibrary));
        env_.emplace_back("TUL_FIRST_FRAME_FD=3");
    }

    FirstFrame Run(const std::vector<std::string>& argv) { return Start(argv, kStartupTimeoutMs).first; }

    // The instructions the program runs to its first frame, counted by callgrind; the same
    // environment and preload, the program run on valgrind's simulated processor.
    double Instructions(const std::string& valgrind, const std::vector<std::string>& argv)
    {
        std::vector<std::string> counted{valgrind, "--tool=callgrind", "--quiet",
                                         "--callgrind-out-file=" + std::string(callgrindDir) + "/callgrind.%p"};
        counted.insert(counted.end(), argv.begin(), argv.end());
        const pid_t pid = Start(counted, kCountedTimeoutMs).second;
        // The program's own file: the toolkit may fork a child (D-Bus's autolaunch), whose file
        // holds what the two had in common before the fork.
        const std::string text = FileText(std::string(callgrindDir) + "/callgrind." + std::to_string(pid));
        RemoveCallgrindFiles(callgrindDir);
        const std::size_t at = text.find("\nsummary: ");
        if (at == std::string::npos)
            Fail("callgrind wrote no summary for " + argv[0]);
        return std::strtod(text.c_str() + at + 10, nullptr);
    }

private:
    std::pair<FirstFrame, pid_t> Start(const std::vector<std::string>& argv, int timeoutMs)
    {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            FailErrno("cannot make a pipe");
        const std::string& log = log_;
        Spawn spawn;
        spawn.Chdir(dir_);
        spawn.Dup(channel[1], 3);
        spawn.Open(STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_TRUNC);
        spawn.Dup(STDOUT_FILENO, STDERR_FILENO);
        const Child child = spawn.Start(argv, env_);
        ::close(channel[1]);

        pollfd ready{channel[0], POLLIN, 0};
        int polled;
        do {
            polled = ::poll(&ready, 1, timeoutMs);
        } while (polled < 0 && errno == EINTR);
        if (polled <= 0)
            ::kill(child.pid, SIGKILL);
        const std::string line = polled > 0 ? ReadAll(channel[0]) : std::string();
        ::close(channel[0]);
        rusage usage{};
        const int status = WaitFor(child.pid, &usage);

        long long nanoseconds = 0;
        long peakKiB = 0;
        int width = 0, height = 0;
        if (std::sscanf(line.c_str(), "%lld %ld %dx%d", &nanoseconds, &peakKiB, &width, &height) != 4 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0 || width <= 0 || height <= 0) {
            const std::string output = FileText(log);
            ::unlink(log.c_str());
            Fail(argv[0] + " showed no frame (" + (polled <= 0 ? "timed out" : "status " + std::to_string(status)) +
                 "); its output:\n" + output);
        }
        ::unlink(log.c_str());
        FirstFrame frame;
        frame.seconds = static_cast<double>(nanoseconds) / 1e9 - child.started;
        frame.peakMiB = static_cast<double>(peakKiB) / 1024.0;
        frame.cpuSeconds = Seconds({usage.ru_utime.tv_sec, usage.ru_utime.tv_usec * 1000}) +
                           Seconds({usage.ru_stime.tv_sec, usage.ru_stime.tv_usec * 1000});
        frame.size = std::to_string(width) + "x" + std::to_string(height);
        return {frame, child.pid};
    }

    std::string dir_;
    std::string log_;  // what the program printed, shown when it fails
    std::vector<std::string> env_;
};

// ---- Reporting -------------------------------------------------------------------------------

struct Row {
    std::string measure;
    std::string program, limit;  // the medians, with their units
    std::string ratio;           // the median of the pairwise ratios, with the range of the runs
    std::string goal;
    std::string verdict;  // "met", "MISSED", or nothing for a figure given for reference
};

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string RatioText(const std::vector<double>& ratios)
{
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return Format("%.2f", Median(ratios)) + " (" + Format("%.2f", *low) + "-" + Format("%.2f", *high) + ")";
}

void PrintRows(const std::vector<Row>& rows)
{
    const char* const format = "%-46s %18s %18s   %-26s %-20s %s\n";
    std::printf(format, "measure (medians)", "tul", "limit", "ratio (range)", "goal", "");
    for (const Row& row : rows)
        std::printf(format, row.measure.c_str(), row.program.c_str(), row.limit.c_str(), row.ratio.c_str(),
                    row.goal.c_str(), row.verdict.c_str());
    std::fflush(stdout);
}

std::string FirstLineWith(const char* path, const char* key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(line.find_first_not_of(" \t:=", std::strlen(key)));
    return "unknown";
}

void PrintMachine()
{
    utsname system{};
    ::uname(&system);
    std::string os = FirstLineWith("/etc/os-release", "PRETTY_NAME");
    os.erase(std::remove(os.begin(), os.end(), '"'), os.end());
    const double memoryGiB =
        static_cast<double>(std::strtol(FirstLineWith("/proc/meminfo", "MemTotal").c_str(), nullptr, 10)) /
        (1024.0 * 1024.0);
    std::printf("machine: %s, %u logical CPUs, %.1f GiB; %s, Linux %s; Qt %s; g++ %s\n",
                FirstLineWith("/proc/cpuinfo", "model name").c_str(), std::thread::hardware_concurrency(), memoryGiB,
                os.c_str(), system.release, qVersion(), __VERSION__);
    std::printf("load average at the start: %s\n", FirstLineWith("/proc/loadavg", "").c_str());
    std::fflush(stdout);
}

// ---- The three measures ----------------------------------------------------------------------

Row MeasureReportStep(int runs)
{
    const std::string dir = ScratchDir("throughput");
    const std::string file = dir + "/report.txt";
    WriteMixedLines(file, kThroughputFileSize);
    // Into the page cache, and each side once before the runs that count.
    TimeReadLoop(file, kThroughputFileSize);
    TimeReportStep(dir, kThroughputFileSize);

    std::vector<double> program, limit, ratios;
    for (int run = 0; run < runs; ++run) {
        double p, l;
        if (run % 2) {
            p = TimeReportStep(dir, kThroughputFileSize);
            l = TimeReadLoop(file, kThroughputFileSize);
        } else {
            l = TimeReadLoop(file, kThroughputFileSize);
            p = TimeReportStep(dir, kThroughputFileSize);
        }
        program.push_back(p);
        limit.push_back(l);
        ratios.push_back(p / l);
    }
    ::unlink(file.c_str());
    const double gib = static_cast<double>(kThroughputFileSize) / static_cast<double>(1024 * kMiB);
    return {"report step, 512 MiB of lines, page cache",
            Format("%.1f ms", Median(program) * 1e3) + Format(" %4.1f GiB/s", gib / Median(program)),
            Format("%.1f ms", Median(limit) * 1e3) + Format(" %4.1f GiB/s", gib / Median(limit)),
            RatioText(ratios),
            "<= 1.20",
            Verdict(Median(ratios) <= 1.20)};
}

Row MeasureFlatMemory(int runs)
{
    const std::string oneLine = ScratchDir("one-line");
    const std::string empty = ScratchDir("empty");
    WriteOneLine(oneLine + "/report.txt", kOneLineFileSize);
    {
        const Writer emptyFile(empty + "/report.txt");
    }

    std::vector<double> program, limit, growth;
    for (int run = 0; run < runs; ++run) {
        double withLine, withEmpty;
        if (run % 2) {
            withLine = static_cast<double>(PeakOfChild(oneLine, kOneLineFileSize));
            withEmpty = static_cast<double>(PeakOfChild(empty, 0));
        } else {
            withEmpty = static_cast<double>(PeakOfChild(empty, 0));
            withLine = static_cast<double>(PeakOfChild(oneLine, kOneLineFileSize));
        }
        program.push_back(withLine);
        limit.push_back(withEmpty);
        growth.push_back(withLine - withEmpty);
    }
    ::unlink((oneLine + "/report.txt").c_str());
    // Held in every run, not in the median: the one run that takes more is the one a user gets.
    const auto [least, most] = std::minmax_element(growth.begin(), growth.end());
    return {"peak memory, 1 GiB line vs an empty file",
            Format("%.0f KiB", Median(program)),
            Format("%.0f KiB", Median(limit)),
            Format("%+.0f", Median(growth)) + Format(" (%+.0f", *least) + Format(" to %+.0f) KiB", *most),
            "< 512 KiB, every run",
            Verdict(*most < 512)};
}

struct Options {
    std::string tul, emptyWindow, firstFrame, valgrind;
    int runs = 11;
    int countedRuns = 3;
    std::vector<Platform> platforms;
    std::vector<std::string> only;
    bool Wants(const char* measure) const
    {
        return only.empty() || std::find(only.begin(), only.end(), measure) != only.end();
    }
};

template <typename Value>
double MedianOf(const std::vector<Value>& values, double Value::*field)
{
    std::vector<double> picked;
    for (const Value& value : values)
        picked.push_back(value.*field);
    return Median(picked);
}

std::vector<Row> MeasureStartup(const Options& options, const Platform& platform, int platformIndex)
{
    const std::string dir = ScratchDir(("startup-" + std::to_string(platformIndex)).c_str());
    StartupRunner runner(options.firstFrame, dir, platform);
    // The floor's window takes the size of tul's, as tul's first frame gives it on this platform.
    const std::string size = runner.Run({options.tul}).size;
    const std::vector<std::string> tul{options.tul};
    const std::vector<std::string> floor{options.emptyWindow, size};
    for (int i = 0; i < kStartupWarmUps; ++i) {
        runner.Run(floor);
        runner.Run(tul);
    }
    const int runs = options.runs * kStartupRunsPerRun;
    std::vector<FirstFrame> program, limit;
    std::vector<double> timeRatios, memoryRatios, cpuRatios;
    for (int run = 0; run < runs; ++run) {
        FirstFrame p, l;
        if (run % 2) {
            p = runner.Run(tul);
            l = runner.Run(floor);
        } else {
            l = runner.Run(floor);
            p = runner.Run(tul);
        }
        program.push_back(p);
        limit.push_back(l);
        timeRatios.push_back(p.seconds / l.seconds);
        memoryRatios.push_back(p.peakMiB / l.peakMiB);
        cpuRatios.push_back(p.cpuSeconds / l.cpuSeconds);
    }
    const std::string on = "start-up, " + platform.name + ": ";
    std::vector<Row> rows;
    if (!options.valgrind.empty()) {
        std::vector<double> programCount, limitCount, countRatios;
        for (int run = 0; run < options.countedRuns; ++run) {
            const bool programFirst = run % 2;
            const double first = runner.Instructions(options.valgrind, programFirst ? tul : floor);
            const double second = runner.Instructions(options.valgrind, programFirst ? floor : tul);
            programCount.push_back(programFirst ? first : second);
            limitCount.push_back(programFirst ? second : first);
            countRatios.push_back(programCount.back() / limitCount.back());
        }
        rows.push_back({on + "instructions", Format("%.1f M", Median(programCount) / 1e6),
                        Format("%.1f M", Median(limitCount) / 1e6), RatioText(countRatios), "<= 1.10",
                        Verdict(Median(countRatios) <= 1.10)});
    }
    rows.push_back({on + "time", Format("%.1f ms", MedianOf(program, &FirstFrame::seconds) * 1e3),
                    Format("%.1f ms", MedianOf(limit, &FirstFrame::seconds) * 1e3), RatioText(timeRatios), "<= 1.10",
                    Verdict(Median(timeRatios) <= 1.10)});
    rows.push_back({on + "peak memory", Format("%.1f MiB", MedianOf(program, &FirstFrame::peakMiB)),
                    Format("%.1f MiB", MedianOf(limit, &FirstFrame::peakMiB)), RatioText(memoryRatios), "<= 1.05",
                    Verdict(Median(memoryRatios) <= 1.05)});
    rows.push_back({on + "CPU time", Format("%.1f ms", MedianOf(program, &FirstFrame::cpuSeconds) * 1e3),
                    Format("%.1f ms", MedianOf(limit, &FirstFrame::cpuSeconds) * 1e3), RatioText(cpuRatios), "none",
                    ""});
    ::rmdir((dir + "/runtime").c_str());
    ::rmdir(dir.c_str());
    return rows;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    options.platforms.push_back({"offscreen", {"QT_QPA_PLATFORM=offscreen"}});
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Fail("no value for " + arg);
        const std::string value = argv[++i];
        if (arg == "--tul")
            options.tul = value;
        else if (arg == "--empty-window")
            options.emptyWindow = value;
        else if (arg == "--first-frame")
            options.firstFrame = value;
        else if (arg == "--valgrind")
            options.valgrind = value;
        else if (arg == "--runs")
            options.runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--counted-runs")
            options.countedRuns = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--xcb")
            options.platforms.push_back({"xcb, Xvfb", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + value}});
        else if (arg == "--xcb-openbox")
            options.platforms.push_back({"xcb, Xvfb + openbox", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + value}});
        else if (arg == "--only" && (value == "report" || value == "memory" || value == "startup"))
            options.only.push_back(value);
        else
            Fail("unknown option " + arg + " " + value);
    }
    if (options.Wants("startup") && (options.tul.empty() || options.emptyWindow.empty() || options.firstFrame.empty()))
        Fail("start-up needs --tul, --empty-window and --first-frame");
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kPeakMode) == 0)
        return PeakOfReportStep(argv[2]);

    const Options options = ParseOptions(argc, argv);
    PrintMachine();
    MakeScratch();
    std::printf("runs of each: %d (start-up: %d; instructions: %d), program and limit alternating; ratio = median "
                "of the runs' ratios\n",
                options.runs, options.runs * kStartupRunsPerRun, options.countedRuns);
    std::printf("start-up: to the first frame, against an empty main window with a two-menu menu bar at tul's "
                "client size%s\n\n",
                options.valgrind.empty() ? "; no valgrind, so no instruction counts"
                                         : "; instructions counted by callgrind, from the first one of the process");
    std::fflush(stdout);
    std::vector<Row> rows;
    try {
        if (options.Wants("report"))
            rows.push_back(MeasureReportStep(options.runs));
        if (options.Wants("memory"))
            rows.push_back(MeasureFlatMemory(options.runs));
    } catch (const std::exception& error) {
        Fail(std::string("the report step failed: ") + error.what());
    }
    if (options.Wants("startup")) {
        std::snprintf(callgrindDir, sizeof callgrindDir, "%s/callgrind", scratch);
        if (::mkdir(callgrindDir, 0755) != 0)
            FailErrno("cannot create a directory for callgrind");
        std::atexit(RemoveCallgrindScratch);
        int index = 0;
        for (const Platform& platform : options.platforms)
            for (Row& row : MeasureStartup(options, platform, index++))
                rows.push_back(std::move(row));
    }
    PrintRows(rows);
    return 0;
}
