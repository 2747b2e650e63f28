#include "system.h"

#include <QStringDecoder>

#include <dirent.h>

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

bool UnderWine() { return false; }

}  // namespace tul::testsupport
