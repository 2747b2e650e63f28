#pragma once

// Operating-system fixtures for tests that meet real failures: a throwaway working directory,
// an unprivileged child process, a lowered open-file limit, and descriptor counts.

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

namespace tul::testsupport {

// The number of descriptors this process has open (entries of /proc/self/fd), or -1 if unreadable.
int OpenFdCount();

// The lowest descriptor number free now: as a soft RLIMIT_NOFILE it leaves room for no further open.
int LowestFreeFd();

// Enters a fresh temporary directory (mode 0700) and returns to the previous one on destruction,
// even when the test has deleted the directory meanwhile.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    bool IsValid() const;  // false if the directory could not be made or entered
    QString Path() const;
    bool Chmod(mode_t mode) const;  // e.g. 0755, so that an unprivileged child may enter it

private:
    QString previous_;
    QTemporaryDir dir_;
    bool entered_ = false;
};

// What a function run in a child process gave back.
struct ChildOutcome {
    enum class Status {
        Ran,           // text is what the function returned, or the message of the exception it threw
        CouldNotDrop,  // privileges could not be dropped; text says why (skip the test)
        Failed,        // the child crashed, hung or said nothing; text says how (fail the test)
    };
    Status status = Status::Failed;
    std::string text;
};

// Runs `work` in a forked child, killed after `timeoutMs`: a hang becomes a failure, not a stuck test.
ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs = 30000);

// Runs `work` in a forked child as user and group nobody (65534), or as the current user if that is
// not root: permissions do not stop root. The child is killed after `timeoutMs`.
ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& work, int timeoutMs = 30000);

// Lowers the soft RLIMIT_NOFILE for the current scope and restores the old limits on destruction.
class ScopedOpenFileLimit {
public:
    explicit ScopedOpenFileLimit(rlim_t softLimit);
    ~ScopedOpenFileLimit();
    ScopedOpenFileLimit(const ScopedOpenFileLimit&) = delete;
    ScopedOpenFileLimit& operator=(const ScopedOpenFileLimit&) = delete;

    bool IsValid() const;  // false if the limit could not be set

private:
    rlimit saved_{};
    bool set_ = false;
};

}  // namespace tul::testsupport
