/*
 * Forks children that do work the test process could not do to itself, such as giving up root,
 * mounting or hanging, and creates awkward directory entries. Each child run follows one path: a
 * pipe is made and the process forks, the child prepares itself and writes its answer, and the
 * parent reads up to the end of the stream or a deadline, then reaps the child and turns wait
 * status and text into a ChildOutcome. RunProgram shares the pipe and the collecting but replaces
 * the child's image instead of calling a function. The entry fixture records its first failure as
 * text and keeps what must be released later.
 */
#include "osfixtures.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tul::testsupport {
namespace {

constexpr uid_t kNobody = 65534;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// One write may take just part of the data, so the loop goes on from what was taken. An error ends
// it silently; in RunChild the parent then sees a shorter or empty reply.
void WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// In the child: drops to nobody if root; an empty result means it worked.
std::string DropPrivileges()
{
    // The order matters: supplementary groups and group id go first, because after setuid the
    // process has no right left to change them.
    if (::geteuid() != 0)
        return {};
    if (::setgroups(0, nullptr) != 0)
        return ErrnoText("setgroups");
    if (::setgid(kNobody) != 0)
        return ErrnoText("setgid");
    if (::setuid(kNobody) != 0)
        return ErrnoText("setuid");
    // For root, setuid replaces the real, effective and saved ids together, so this call has to
    // fail. If it succeeds the drop was not permanent, and a permission test run under it would
    // prove nothing.
    if (::setuid(0) == 0)
        return "root privileges came back after setuid";
    return {};
}

// What a child does before the work: nothing, drop to an unprivileged user, or enter mounts of
// its own.
enum class Preparation { None, DropPrivileges, PrivateMounts };

// Opens without O_CREAT, as it is meant for existing /proc entries. The text goes out in a single
// write because the kernel takes an id map in one piece; a short write therefore counts as
// failure.
bool WriteFileText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// In the child: a mount namespace of its own, whose mounts do not propagate back. As root the
// namespace alone will do; otherwise a user namespace in which this user is root comes with it.
// An empty result means it worked.
std::string EnterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        // Both ids are read before the second unshare: inside a new user namespace without a map,
        // the calls would return the overflow id instead of the real one.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return ErrnoText("unshare");
        // An unprivileged process may write gid_map only after setgroups is denied, hence this
        // order. With uid 1000 the map reads "0 1000 1": id 0 inside stands for 1000 outside, for
        // a range of one id.
        if (!WriteFileText("/proc/self/setgroups", "deny") ||
            !WriteFileText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFileText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return ErrnoText("mapping the user into its namespace");
    }
    // A new mount namespace starts as a copy that keeps the sharing of the original mounts. MS_REC
    // extends the change to every mount below the root, not just the root itself.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return ErrnoText("making the mounts private");
    return {};
}

// The child's reply starts with one letter for its status.
constexpr char kRan = 'R';
// Failed preparations have letters of their own so that RunForked can report them as reasons to
// skip a test, apart from a child that crashed.
constexpr char kCouldNotDrop = 'D';
constexpr char kCouldNotSetUp = 'S';

// Does not return: _exit ends the child without running the exit handlers or flushing the stdio
// buffers it inherited from the parent, which would otherwise take effect twice.
[[noreturn]] void RunChild(int out, const std::function<std::string()>& work, Preparation preparation)
{
    std::string reply;
    if (preparation == Preparation::DropPrivileges) {
        const std::string failure = DropPrivileges();
        if (!failure.empty())
            reply = kCouldNotDrop + failure;
    } else if (preparation == Preparation::PrivateMounts) {
        const std::string failure = EnterPrivateMounts();
        if (!failure.empty())
            reply = kCouldNotSetUp + failure;
    }
    // An empty reply means the preparation succeeded. From here the reply gets at least the letter
    // R, so work that returns an empty string still differs from a child that said nothing. An
    // exception's message travels under the same letter as a normal result.
    if (reply.empty()) {
        try {
            reply = kRan + work();
        } catch (const std::exception& e) {
            reply = kRan + std::string(e.what());
        } catch (...) {
            reply = kRan + std::string("non-standard exception");
        }
    }
    WriteAll(out, reply);
    ::_exit(0);
}

// Reads what the child `pid` writes to `fd` until it closes it or `timeoutMs` has passed (then the
// child is killed), and waits for the child. `status` is its wait status.
std::string CollectChild(pid_t pid, int fd, int timeoutMs, bool& timedOut, int& status)
{
    std::string reply;
    timedOut = false;
    // The deadline is fixed once, so neither a child that keeps sending small chunks nor repeated
    // signals can extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast truncates to whole milliseconds, so less than one millisecond left already
        // counts as a timeout.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero from poll means that time ran out; a negative result is an error, which ends the
        // reading without marking a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero bytes is the normal end: every copy of the write end has been closed.
        if (n <= 0)
            break;
        reply.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The kill has to come before waitpid, which would otherwise block for as long as a hung child
    // lives.
    if (timedOut)
        ::kill(pid, SIGKILL);
    status = 0;
    // Waiting also reaps the child, so no zombie stays behind; an interrupted wait is repeated so
    // that status holds the real result.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return reply;
}

std::string HowItEnded(int status)
{
    if (WIFSIGNALED(status))
        return "the child died of signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "the child exited with status " + std::to_string(WEXITSTATUS(status));
    return "the child ended in an unknown way";
}

}  // namespace

// Compares each thread's name with that of the first thread, whose task id equals the process id.
// The first thread counts too: with two unnamed workers and one named pool thread the result is 3.
int UnnamedThreadCount()
{
    auto nameOf = [](const QString& task) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread may end between the listing and this open; its name is then empty and does not
        // match.
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    const QByteArray first = nameOf(QString::number(::getpid()));
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += nameOf(task) == first ? 1 : 0;
    return count;
}

// POSIX gives open the lowest unused number. With 0 to 4 in use the result is 5, and a soft limit
// of 5 permits just 0 to 4. If the open fails the result is -1.
int LowestFreeFd()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

namespace {

// A child with a pipe to its parent: in the child, pid is 0; in the parent, the child's pid. On
// failure pid is -1 with why set, and nothing is left open.
struct Forked {
    pid_t pid = -1;
    int readEnd = -1;
    int writeEnd = -1;
    std::string why;
};

Forked ForkWithPipe()
{
    // Close-on-exec keeps both ends out of a program started later, where a stray write end would
    // hold back the end of the stream.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {-1, -1, -1, ErrnoText("pipe2")};
    const pid_t pid = ::fork();
    if (pid < 0) {
        // The text is made before the closes, since they may change errno.
        const std::string why = ErrnoText("fork");
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {-1, -1, -1, why};
    }
    return {pid, pipeFds[0], pipeFds[1], {}};
}

ChildOutcome RunForked(const std::function<std::string()>& work, Preparation preparation, int timeoutMs)
{
    const Forked child = ForkWithPipe();
    if (child.pid < 0)
        return {ChildOutcome::Status::Failed, child.why};
    const pid_t pid = child.pid;
    // RunChild ends the process, so what follows this branch runs in the parent alone.
    if (pid == 0) {
        ::close(child.readEnd);
        RunChild(child.writeEnd, work, preparation);
    }
    ::close(child.writeEnd);

    // The parent's own write end is closed by now; while it stayed open, reading would wait for
    // the deadline instead of seeing the end of the stream.
    bool timedOut = false;
    int status = 0;
    const std::string reply = CollectChild(pid, child.readEnd, timeoutMs, timedOut, status);
    if (timedOut)
        return {ChildOutcome::Status::Failed, "the child did not finish in time"};
    // RunChild exits with 0 after sending at least a letter, so another status, a signal or an
    // empty reply means the work itself brought the child down.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty())
        return {ChildOutcome::Status::Failed, HowItEnded(status) + " without an answer"};
    const auto outcome = reply[0] == kRan            ? ChildOutcome::Status::Ran
                         : reply[0] == kCouldNotDrop ? ChildOutcome::Status::CouldNotDrop
                                                     : ChildOutcome::Status::CouldNotSetUp;
    return {outcome, reply.substr(1)};
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs)
{
    return RunForked(work, Preparation::None, timeoutMs);
}

ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& work, int timeoutMs)
{
    return RunForked(work, Preparation::DropPrivileges, timeoutMs);
}

ChildOutcome RunInPrivateMounts(const std::function<std::string()>& work, int timeoutMs)
{
    return RunForked(work, Preparation::PrivateMounts, timeoutMs);
}

std::string MountTmpfs(const std::string& dir, const std::string& options, bool readOnly)
{
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) != 0)
        return ErrnoText(("mounting a tmpfs on " + dir).c_str());
    return {};
}

ChildOutcome RunProgram(const std::string& path, const std::vector<std::string>& args,
                        const std::vector<std::string>& extraEnv, int timeoutMs)
{
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<std::string> env;
    // Building the lists here keeps allocation out of the child: after a fork in a process with
    // several threads, another thread's lock on the heap may stay held there for good.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The key keeps its equals sign, so an extra "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHS=/y" alone.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                          [&](const std::string& extra) { return extra.rfind(key, 0) == 0; });
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These pointers lead into the strings of env, which must not change or be moved until execve
    // has used them. The same holds for argv and argStrings.
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // By convention the first argument is the program's own path.
    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const Forked child = ForkWithPipe();
    if (child.pid < 0)
        return {ChildOutcome::Status::Failed, child.why};
    const pid_t pid = child.pid;
    // The original write end closes at the exec, leaving standard output as the program's way to
    // the pipe; standard error stays the parent's. If the exec fails, the child exits with 127 and
    // the caller gets Failed with that status.
    if (pid == 0) {
        ::dup2(child.writeEnd, STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(child.writeEnd);

    bool timedOut = false;
    int status = 0;
    const std::string output = CollectChild(pid, child.readEnd, timeoutMs, timedOut, status);
    if (timedOut)
        return {ChildOutcome::Status::Failed, path + " did not finish in time; it wrote: " + output};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {ChildOutcome::Status::Failed, path + ": " + HowItEnded(status) + "; it wrote: " + output};
    return {ChildOutcome::Status::Ran, output};
}

// What an entry needs beyond its name. Steps return false after setting error, so they can be
// chained with && and stop at the first failure; an empty error is what IsValid takes as success.
struct SpecialEntry::Resources {
    QString error;
    std::unique_ptr<QTemporaryDir> elsewhere;
    QString target;
    pid_t writer = -1;
    int socketFd = -1;
    QByteArray content;
    QString contentTime;

    bool Fail(const std::string& what)
    {
        error = QString::fromStdString(ErrnoText(what.c_str()));
        return false;
    }
    bool MakeElsewhere()
    {
        elsewhere = std::make_unique<QTemporaryDir>();
        if (!elsewhere->isValid())
            return Fail("making a directory elsewhere");
        return true;
    }
    QString Elsewhere(const char* name) const { return elsewhere->filePath(QString::fromLatin1(name)); }
    bool Link(const QString& to, const QString& name)
    {
        // symlink does not check that its target exists, which is what makes dangling and looping
        // links possible.
        if (::symlink(QFile::encodeName(to).constData(), QFile::encodeName(name).constData()) != 0)
            return Fail("symlink");
        return true;
    }
    bool StartWriter(const QByteArray& fifo);
    bool Listen(const QByteArray& path);
    bool MakeFileElsewhere(const QString& name);
};

// A child that holds the FIFO open for writing and writes into it for as long as it lives: a
// reader would never see its end. It says when it has the FIFO open.
bool SpecialEntry::Resources::StartWriter(const QByteArray& fifo)
{
    // The child reports over this pipe once it has the FIFO open, so the constructor does not
    // return before a reader would meet a writer.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return Fail("pipe2");
    writer = ::fork();
    if (writer < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return Fail("fork");
    }
    if (writer == 0) {
        ::close(ready[0]);
        const int fd = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);  // a writer that cannot wait for a reader
        if (fd < 0)
            ::_exit(1);
        const char yes = 'y';
        if (::write(ready[1], &yes, 1) != 1)
            ::_exit(1);
        ::close(ready[1]);
        char chunk[4096];
        std::memset(chunk, 'w', sizeof chunk);
        // Holding the read side as well, the child does not get a broken pipe when readers leave:
        // once the FIFO is full, write blocks until someone reads. SIGKILL from the destructor
        // ends the loop.
        for (;;) {
            if (::write(fd, chunk, sizeof chunk) < 0 && errno != EINTR)
                ::_exit(1);
        }
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char answer = 0;
    // If the child exits before answering, its write end closes and read returns 0, so a failed
    // start is noticed at once rather than after ten seconds.
    const bool opened = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    if (!opened) {
        error = QStringLiteral("the FIFO's writer did not start");
        return false;
    }
    return true;
}

bool SpecialEntry::Resources::Listen(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field so that the zeroed address keeps a terminating null:
    // with Linux's 108 bytes, 107 is the longest accepted.
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("the socket's name is too long");
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return Fail("socket");
    // bind is what creates the entry in the directory. On failure the descriptor stays in
    // socketFd, and the destructor closes it.
    if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail("bind");
    if (::listen(socketFd, 1) != 0)
        return Fail("listen");
    return true;
}

// A regular file of a few buffers' worth of lines, times set in the past.
bool SpecialEntry::Resources::MakeFileElsewhere(const QString& path)
{
    // Adds whole lines until the content reaches 614400 bytes; the last one added may go past
    // that.
    for (int i = 0; content.size() < qsizetype{600} * 1024; ++i)
        content += QByteArray("line ") + QByteArray::number(i) + " of a report file kept elsewhere\r\n";
    content += "a last line without an end";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return Fail("writing the file elsewhere");
    // Closing flushes what QFile still buffers; a flush after the times were set would move the
    // modification time to the present.
    file.close();
    if (!SetTimesInThePast(path))
        return Fail("utimensat");
    // Read back from the file, so later comparisons use the time as the file system stored it.
    contentTime = ModificationTime(path);
    return true;
}

// Does not report failure by itself: the caller has to ask IsValid before relying on the entry.
SpecialEntry::SpecialEntry(EntryKind kind, const QString& name) : r_(std::make_unique<Resources>())
{
    Resources& r = *r_;
    const QByteArray encoded = QFile::encodeName(name);
    switch (kind) {
    case EntryKind::DanglingLink:
        if (r.MakeElsewhere()) {
            r.target = r.Elsewhere("missing.txt");
            r.Link(r.target, name);
        }
        break;
    case EntryKind::LinkToDevZero:
        r.target = QStringLiteral("/dev/zero");
        r.Link(r.target, name);
        break;
    case EntryKind::LinkChainToDevice:
        if (r.MakeElsewhere()) {
            r.target = r.Elsewhere("first");
            // Built from the far end: second points to the device, first to second, and the name
            // to first. The && stops at the first link that fails.
            r.Link(QStringLiteral("/dev/urandom"), r.Elsewhere("second")) && r.Link(r.Elsewhere("second"), r.target) &&
                r.Link(r.target, name);
        }
        break;
    case EntryKind::LinkToDirectory:
        if (r.MakeElsewhere()) {
            r.target = r.elsewhere->path();
            r.Link(r.target, name);
        }
        break;
    case EntryKind::LinkLoop:
        // A relative target is resolved from the link's own directory, so a plain file name leads
        // back to the link itself and opening it fails with ELOOP.
        r.target = name;
        r.Link(r.target, name);
        break;
    case EntryKind::FifoWithWriter:
        if (::mkfifo(encoded.constData(), 0644) != 0)
            r.Fail("mkfifo");
        else
            r.StartWriter(encoded);
        break;
    case EntryKind::FifoWithoutWriter:
        if (::mkfifo(encoded.constData(), 0644) != 0)
            r.Fail("mkfifo");
        break;
    case EntryKind::UnixSocket: r.Listen(encoded); break;
    case EntryKind::Directory:
        if (::mkdir(encoded.constData(), 0755) != 0)
            r.Fail("mkdir");
        break;
    case EntryKind::LinkToFileElsewhere:
        if (r.MakeElsewhere()) {
            r.target = r.Elsewhere("kept-elsewhere.txt");
            r.MakeFileElsewhere(r.target) && r.Link(r.target, name);
        }
        break;
    }
}

// Defined here because destroying the unique_ptr needs the complete Resources type. The temporary
// directory goes with it, after the writer is stopped.
SpecialEntry::~SpecialEntry()
{
    // The test matters beyond saving a call: with the initial -1, kill would signal every process
    // this user may signal.
    if (r_->writer > 0) {
        ::kill(r_->writer, SIGKILL);
        while (::waitpid(r_->writer, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (r_->socketFd >= 0)
        ::close(r_->socketFd);
}

bool SpecialEntry::IsValid() const { return r_->error.isEmpty(); }

QString SpecialEntry::Error() const { return r_->error; }

QString SpecialEntry::ElsewhereDir() const { return r_->elsewhere ? r_->elsewhere->path() : QString(); }

QString SpecialEntry::LinkTarget() const { return r_->target; }

QByteArray SpecialEntry::Content() const { return r_->content; }

QString SpecialEntry::ContentModificationTime() const { return r_->contentTime; }

ScopedOpenFileLimit::ScopedOpenFileLimit(rlim_t softLimit)
{
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0)
        return;
    // Only the soft limit changes. It is capped at the hard one, above which setrlimit refuses it:
    // asking for 5000 under a hard limit of 4096 sets 4096. As the hard limit stays, restoring
    // needs no privilege.
    rlimit lowered = saved_;
    lowered.rlim_cur = softLimit < saved_.rlim_max ? softLimit : saved_.rlim_max;
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

ScopedOpenFileLimit::~ScopedOpenFileLimit()
{
    if (set_)
        ::setrlimit(RLIMIT_NOFILE, &saved_);
}

bool ScopedOpenFileLimit::IsValid() const { return set_; }

}  // namespace tul::testsupport
