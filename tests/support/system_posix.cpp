#include "system.h"

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tul::testsupport {

int OpenFdCount()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count - 1;  // the listing's own descriptor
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

bool UnderWine() { return false; }

}  // namespace tul::testsupport
