/*
 * Moves the whole process into a temporary directory for an object's lifetime, and lists directory
 * entries for comparison. Nested objects must end in reverse order, since each restores the path
 * it found.
 */
#include "workdir.h"

#include <QDir>
#include <QFile>

namespace tul::testsupport {

ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(QDir::currentPath())
{
    entered_ = dir_.isValid() && QDir::setCurrent(dir_.path());
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    // Runs before dir_ is destroyed, because Windows will not remove a directory that is a
    // process's current one.
    if (entered_)
        QDir::setCurrent(previous_);
    // QTemporaryDir then removes what is left; a directory already gone is no error to it.
}

bool ScopedWorkingDirectory::IsValid() const { return entered_; }

QString ScopedWorkingDirectory::Path() const { return dir_.path(); }

bool ScopedWorkingDirectory::Chmod(unsigned mode) const
{
    using P = QFileDevice::Permission;
    QFileDevice::Permissions permissions;
    const struct {
        unsigned bit;
        QFileDevice::Permissions permission;
    } bits[] = {
        {0400, P::ReadOwner | P::ReadUser},
        {0200, P::WriteOwner | P::WriteUser},
        {0100, P::ExeOwner | P::ExeUser},
        {0040, P::ReadGroup},
        {0020, P::WriteGroup},
        {0010, P::ExeGroup},
        {0004, P::ReadOther},
        {0002, P::WriteOther},
        {0001, P::ExeOther},
    };
    // Bits outside 0777 are ignored; 0750 matches the three owner rows, 0040 and 0010.
    for (const auto& b : bits)
        if (mode & b.bit)
            permissions |= b.permission;
    return QFile::setPermissions(dir_.path(), permissions);
}

QStringList EntriesOf(const QString& dir)
{
    const QDir d(dir);
    // A missing directory ends here too; entryList alone would return an empty list, as for an
    // empty directory.
    if (!d.isReadable())
        return {QStringLiteral("(unreadable)")};
    return d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace tul::testsupport
