// A libFuzzer target for the report step: arbitrary bytes become "report.txt" in a private
// working directory, and the real step (tul::text::RunReportStep over the real TextFile) reads it.
// For every input it must:
//   - finish without an error and without a crash (the sanitizers watch memory and behaviour);
//   - leave the file as it was: the same bytes, size, inode and modification time;
//   - read exactly as far as an independent scan of the input says: to the end of the file, or
//     to the first byte 26, and no further. The file is served in small pieces of a size that
//     changes from input to input, as a slow share may serve it, so that how far the reader
//     went shows in what it asked the system for: every piece up to the one that brings the
//     first 26, and not one read after it; or, without a 26, every byte and then the end;
//   - use the same heap whatever the input: the most it holds at once during the step may not
//     exceed what the step of an empty file holds, so no line and no file makes it grow.

#include "text/inouterror.h"
#include "text/report.h"
#include "text/textfile.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_report_step: %s\n", what);
    std::abort();
}

// --- Reads of the report file, served in pieces and counted -------------------------------------

struct Serving {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::size_t piece = 0;           // the most bytes one read hands over; 0: as many as asked
    std::size_t delivered = 0;       // bytes handed over so far
    std::size_t endReads = 0;        // reads that found the end of the file
    std::size_t textEnd = SIZE_MAX;  // where the first byte 26 is: no read may follow its delivery
    std::size_t readsAfterTheEnd = 0;
} serving;

bool IsReportFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == serving.device && st.st_ino == serving.inode;
}

}  // namespace

// The program's reads come here instead of the C library's (a definition in the executable takes
// precedence); every read but those of the report file during a step passes straight through.
extern "C" ssize_t read(int fd, void* into, size_t size)
{
    if (!serving.active || !IsReportFile(fd))
        return static_cast<ssize_t>(::syscall(SYS_read, fd, into, size));
    if (serving.delivered > serving.textEnd)
        ++serving.readsAfterTheEnd;
    const size_t asked = serving.piece ? std::min(size, serving.piece) : size;
    const auto n = static_cast<ssize_t>(::syscall(SYS_read, fd, into, asked));
    if (n > 0)
        serving.delivered += static_cast<std::size_t>(n);
    else if (n == 0)
        ++serving.endReads;
    return n;
}

namespace {

// --- The heap the step holds ---------------------------------------------------------------------

struct Heap {
    bool counting = false;
    long long live = 0;
    long long peak = 0;
} heap;

void OnMalloc(const volatile void*, size_t size)
{
    if (!heap.counting)
        return;
    heap.live += static_cast<long long>(size);
    heap.peak = std::max(heap.peak, heap.live);
}

void OnFree(const volatile void* block)
{
    if (heap.counting && block)
        heap.live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

// --- The file and the step -----------------------------------------------------------------------

constexpr const char* kName = "report.txt";

void WriteReportFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(kName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot write report.txt");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            Fail("cannot write report.txt");
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        Fail("cannot write report.txt");
}

std::vector<std::uint8_t> ReadBack()
{
    std::vector<std::uint8_t> content;
    const int fd = ::open(kName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("report.txt is gone after the step");
    std::uint8_t chunk[65536];
    for (;;) {
        const auto n = static_cast<ssize_t>(::syscall(SYS_read, fd, chunk, sizeof chunk));
        if (n < 0)
            Fail("cannot read report.txt back");
        if (n == 0)
            break;
        content.insert(content.end(), chunk, chunk + n);
    }
    ::close(fd);
    return content;
}

// Runs the real step over a fresh TextFile; returns the most heap it held at once.
long long RunStep()
{
    heap = Heap{};
    heap.counting = true;
    serving.active = true;
    try {
        tul::text::TextFile reportFile;
        tul::text::RunReportStep(reportFile);
    } catch (const tul::text::InOutError& error) {
        std::fprintf(stderr, "fuzz_report_step: the step failed: %s\n", error.what());
        std::abort();
    }
    serving.active = false;
    heap.counting = false;
    return heap.peak;
}

long long flatHeap = -1;  // what the step of an empty file holds at most

std::string privateDirectory;  // under TMPDIR, which run_fuzz.sh points at a directory it removes

void RemovePrivateDirectory()
{
    ::unlink(kName);
    ::rmdir(privateDirectory.c_str());
}

}  // namespace

// Corpus and artifact paths given to the fuzzer must be absolute: from here on the working
// directory is a private one.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* const temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/tul-fuzz-report.XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0)
        Fail("cannot make a private working directory");
    privateDirectory = pattern;
    std::atexit(RemovePrivateDirectory);
    if (__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) == 0)
        Fail("cannot watch the heap");
    // The step of a missing file creates it empty, and reads the empty file through.
    flatHeap = RunStep();
    struct stat st {};
    if (::stat(kName, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        Fail("the step of a missing file did not create it empty");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input stands for a missing file, which the step creates empty.
    if (size == 0) {
        if (::unlink(kName) != 0 && errno != ENOENT)
            Fail("cannot remove report.txt");
        if (RunStep() > flatHeap)
            Fail("the step held more heap than for an empty file");
        struct stat st {};
        if (::stat(kName, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
            Fail("the step of a missing file did not create it empty");
        return 0;
    }

    WriteReportFile(data, size);
    struct stat before {};
    if (::stat(kName, &before) != 0)
        Fail("cannot look at report.txt");

    // The independent scan: where the text ends.
    const void* const ctrlZ = std::memchr(data, 26, size);
    const std::size_t textEnd = ctrlZ ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(ctrlZ) - data) : size;

    serving = Serving{};
    serving.device = before.st_dev;
    serving.inode = before.st_ino;
    // The size of the pieces follows the input's length: mostly 1 to 61 bytes, sometimes just
    // under, at or over 2048 and 4096 bytes (where a reader's buffers and blocks tend to end),
    // and whole reads for every eighth length.
    switch (size % 8) {
    case 5: serving.piece = 2047 + size % 3; break;
    case 6: serving.piece = 4095 + size % 3; break;
    case 7: serving.piece = 0; break;
    default: serving.piece = 1 + size % 61; break;
    }
    if (ctrlZ)
        serving.textEnd = textEnd;
    const long long heldAtMost = RunStep();

    if (ctrlZ) {
        if (serving.delivered <= textEnd)
            Fail("stopped before the first byte 26");
        if (serving.readsAfterTheEnd != 0)
            Fail("read on after the first byte 26");
    } else {
        if (serving.delivered != size)
            Fail("did not read to the end of the file");
        if (serving.endReads == 0)
            Fail("stopped without finding the end of the file");
    }
    if (heldAtMost > flatHeap)
        Fail("the step held more heap than for an empty file");

    struct stat after {};
    if (::stat(kName, &after) != 0 || after.st_ino != before.st_ino || after.st_size != before.st_size ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        Fail("the step changed report.txt (inode, size or modification time)");
    const std::vector<std::uint8_t> content = ReadBack();
    if (content.size() != size || std::memcmp(content.data(), data, size) != 0)
        Fail("the step changed the bytes of report.txt");
    return 0;
}
