// The report step's read-through on a short file and on a 1 GiB file without a newline,
// with the growth of peak resident memory for each: both must stay flat.

#include "platform/textfile.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kMiB = 1024 * 1024;
constexpr long long kHugeSize = 1024 * kMiB;

// A file with no name in the temporary directory, opened for reading through /proc/self/fd/N.
// Nameless from the start, so an interrupted run leaves no gigabyte behind.
struct NamelessFile {
    int fd = -1;
    long long size = 0;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
};

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "bench_textfile: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

NamelessFile MakeFile(const std::vector<char>& chunk, long long chunks)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    NamelessFile file;
    file.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file.fd < 0) {
        std::string name = dir + "/bench_textfile.XXXXXX";
        file.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (file.fd < 0)
            Die("cannot create a temporary file");
        ::unlink(name.c_str());
    }
    // Real bytes, written a chunk at a time: a sparse file would read as zeros without disk work.
    for (long long i = 0; i < chunks; ++i) {
        std::size_t done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(file.fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Die("cannot write the temporary file");
            done += static_cast<std::size_t>(n);
        }
    }
    file.size = static_cast<long long>(chunk.size()) * chunks;
    return file;
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Starts a fresh peak: writing 5 to clear_refs resets VmHWM to the current RSS.
// Returns false where the kernel does not allow it; the peak is then the process's so far.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

long PeakKiB()
{
    const long hwm = StatusKiB("VmHWM:");
    if (hwm >= 0)
        return hwm;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ReadThrough(benchmark::State& state, const NamelessFile* file)
{
    const std::string name = file->path();
    const bool fresh = ResetPeak();
    const long startKiB = fresh ? StatusKiB("VmRSS:") : PeakKiB();
    long long lines = 0;
    for (auto _ : state) {
        tul::platform::TextFile text;
        text.Assign(name);
        text.Reset();
        while (!text.Eof()) {
            text.ReadLine();
            ++lines;
        }
        text.Close();
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(state.iterations() * file->size);
    using benchmark::Counter;
    state.counters["file_size"] = Counter(static_cast<double>(file->size), Counter::kDefaults, Counter::kIs1024);
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
    state.counters["peak_rss_growth"] =
        Counter(static_cast<double>(PeakKiB() - startKiB) * 1024, Counter::kDefaults, Counter::kIs1024);
}

}  // namespace

int main(int argc, char** argv)
{
    // Short: a few dozen lines of text. Huge: 1 GiB of 'x', not one newline.
    std::string shortText;
    for (int i = 0; i < 40; ++i)
        shortText += "line " + std::to_string(i) + " of a short report file\r\n";
    const NamelessFile shortFile = MakeFile(std::vector<char>(shortText.begin(), shortText.end()), 1);
    const NamelessFile hugeFile = MakeFile(std::vector<char>(kMiB, 'x'), kHugeSize / kMiB);

    benchmark::RegisterBenchmark("read_through/short_file", ReadThrough, &shortFile)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("read_through/1GiB_one_line", ReadThrough, &hugeFile)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ::close(shortFile.fd);
    ::close(hugeFile.fd);
    return 0;
}
