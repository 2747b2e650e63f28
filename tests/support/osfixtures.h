#pragma once

// POSIX fixtures for tests that meet real failures: an unprivileged child process, a child with
// mounts of its own, another program run with a given environment, a lowered open-file limit,
// descriptor numbers, and entries of every kind (links, devices, FIFOs, sockets) under a name
// that the program is about to open. Only the POSIX build has them; what every system has is in
// workdir.h (a throwaway working directory) and system.h (open-handle counts and more).

#include "system.h"
#include "workdir.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace tul::testsupport {

// The lowest descriptor number free now: as a soft RLIMIT_NOFILE it leaves room for no further open.
int LowestFreeFd();

// The threads of this process that nobody named: they bear the name of its first thread, as
// std::thread's do, the program's workers among them. The toolkit names its own threads (its
// pool's "Thread (pooled)", the test library's watchdog), which come and go as it pleases.
int UnnamedThreadCount();

// What a function run in a child process gave back.
struct ChildOutcome {
    enum class Status {
        Ran,            // text is what the function returned, or the message of the exception it threw
        CouldNotDrop,   // privileges could not be dropped; text says why (skip the test)
        Failed,         // the child crashed, hung or said nothing; text says how (fail the test)
        CouldNotSetUp,  // the system refused what the child needed (a mount namespace); text says why
    };
    Status status = Status::Failed;
    std::string text;
};

// Runs `work` in a forked child, killed after `timeoutMs`: a hang becomes a failure, not a stuck test.
ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs = 30000);

// Runs `work` in a forked child as user and group nobody (65534), or as the current user if that is
// not root: permissions do not stop root. The child is killed after `timeoutMs`.
ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& work, int timeoutMs = 30000);

// Runs `work` in a forked child in a mount namespace of its own, so that it may mount file systems
// (MountTmpfs) that nobody else sees and that vanish with it. Needs root, or the right to make a
// user namespace: CouldNotSetUp otherwise (skip the test). The child is killed after `timeoutMs`.
ChildOutcome RunInPrivateMounts(const std::function<std::string()>& work, int timeoutMs = 30000);

// In such a child: mounts a fresh tmpfs on the existing directory `dir` with the given options
// (for instance "size=64k,nr_inodes=4"), read-only if asked. Empty on success, else what failed.
std::string MountTmpfs(const std::string& dir, const std::string& options, bool readOnly = false);

// Runs the program `path` with `args` and the environment of this process plus `extraEnv`
// ("NAME=value" entries; one that names a variable already set replaces it), in the working
// directory, killed after `timeoutMs`. Ran with text holding what it wrote to its standard output,
// if it exited with status 0; Failed otherwise, text saying how it ended and what it wrote.
ChildOutcome RunProgram(const std::string& path, const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv, int timeoutMs = 30000);

// What can stand under a name that a program opens as a text file, each made for real.
enum class EntryKind {
    DanglingLink,         // a symbolic link to a missing file in a directory elsewhere
    LinkToDevZero,        // a symbolic link to /dev/zero, which never ends
    LinkChainToDevice,    // three links in a row, the last to /dev/urandom
    LinkToDirectory,      // a symbolic link to a directory elsewhere
    LinkLoop,             // a symbolic link to itself
    FifoWithWriter,       // a FIFO that a child process keeps writing into
    FifoWithoutWriter,    // a FIFO that nobody has open
    UnixSocket,           // a listening UNIX socket bound to the name
    Directory,            // a directory
    LinkToFileElsewhere,  // a symbolic link to a regular file of known content in a directory elsewhere
};

// Makes an entry of `kind` named `name` (relative to the working directory, like the name the
// program opens) and everything it needs: the directory elsewhere, the FIFO's writer, the socket.
// Destruction stops the writer, closes the socket and removes the directory elsewhere; the entry
// itself stays, for the working directory's owner to remove.
class SpecialEntry {
public:
    SpecialEntry(EntryKind kind, const QString& name);
    ~SpecialEntry();
    SpecialEntry(const SpecialEntry&) = delete;
    SpecialEntry& operator=(const SpecialEntry&) = delete;

    bool IsValid() const;  // false if something could not be made; Error() says what
    QString Error() const;

    // The directory elsewhere that a link points into (empty for the kinds without one), and
    // the path the first link points to.
    QString ElsewhereDir() const;
    QString LinkTarget() const;

    // For LinkToFileElsewhere: the file's content, and its modification time as made.
    QByteArray Content() const;
    QString ContentModificationTime() const;

private:
    struct Resources;
    std::unique_ptr<Resources> r_;
};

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
