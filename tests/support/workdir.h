#pragma once

// A throwaway working directory, and what a directory holds, on every system.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tul::testsupport {

// Enters a fresh temporary directory (mode 0700 on POSIX) and returns to the previous one on
// destruction, even when the test has deleted the directory meanwhile.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    bool IsValid() const;  // false if the directory could not be made or entered
    QString Path() const;
    // Sets the directory's POSIX permission bits, e.g. 0755, so that an unprivileged child may
    // enter it. Windows keeps only whether the owner may write.
    bool Chmod(unsigned mode) const;

private:
    QString previous_;
    QTemporaryDir dir_;
    bool entered_ = false;
};

// The names in a directory, "." and ".." left out, sorted; ["(unreadable)"] if it cannot be read.
QStringList EntriesOf(const QString& dir);

}  // namespace tul::testsupport
