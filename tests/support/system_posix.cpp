#include "system.h"

#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's count of live heap bytes (sanitizer/allocator_interface.h, which only
// clang installs).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tul::testsupport {

namespace {

// The entries of a directory of /proc, "." and ".." not counted; -1 if it cannot be listed.
int EntriesOf(const char* directory)
{
    DIR* dir = ::opendir(directory);
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count;
}

}  // namespace

int OpenFdCount()
{
    const int count = EntriesOf("/proc/self/fd");
    return count < 0 ? -1 : count - 1;  // the listing's own descriptor
}

int ThreadCount() { return EntriesOf("/proc/self/task"); }

MemoryUse CurrentMemoryUse()
{
    MemoryUse use;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer has an allocator of its own, and keeps what is freed in quarantine for a
    // while, so the resident pages grow by design: only its own count of live bytes tells.
    use.heapInUse = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = ::mallinfo2();
    use.heapInUse = static_cast<long long>(heap.uordblks) + static_cast<long long>(heap.hblkhd);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> pages = statm.readAll().split(' ');
        if (pages.size() > 1)
            use.resident = pages[1].toLongLong() * ::sysconf(_SC_PAGESIZE);
    }
#endif
    return use;
}

QString SystemWindows1251(QByteArrayView bytes, bool* error)
{
    QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *error = !decoder.isValid() || decoder.hasError();
    return text;
}

QString ModificationTime(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("(no file)");
    return QStringLiteral("%1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
}

bool SetTimesInThePast(const QString& path)
{
    const timespec past[2] = {{978307200, 123456789}, {978307200, 123456789}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0) == 0;
}

bool MakeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

bool UnderWine() { return false; }

bool MakeFolder(QByteArrayView name) { return ::mkdir(name.toByteArray().constData(), 0700) == 0; }

bool EnterFolder(QByteArrayView name) { return ::chdir(name.toByteArray().constData()) == 0; }

bool RemoveFolder(QByteArrayView name) { return ::rmdir(name.toByteArray().constData()) == 0; }

bool MakeNoFile(QByteArrayView name) { return ::mkfifo(name.toByteArray().constData(), 0600) == 0; }

bool RemoveNoFile(QByteArrayView name) { return ::unlink(name.toByteArray().constData()) == 0; }

}  // namespace tul::testsupport
