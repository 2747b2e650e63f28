#include "osfixtures.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tul::testsupport {
namespace {

constexpr uid_t kNobody = 65534;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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
    if (::geteuid() != 0)
        return {};
    if (::setgroups(0, nullptr) != 0)
        return ErrnoText("setgroups");
    if (::setgid(kNobody) != 0)
        return ErrnoText("setgid");
    if (::setuid(kNobody) != 0)
        return ErrnoText("setuid");
    if (::setuid(0) == 0)
        return "root privileges came back after setuid";
    return {};
}

[[noreturn]] void RunChild(int out, const std::function<std::string()>& work, bool unprivileged)
{
    std::string reply;
    const std::string dropFailure = unprivileged ? DropPrivileges() : std::string();
    if (!dropFailure.empty()) {
        reply = 'D' + dropFailure;
    } else {
        try {
            reply = 'R' + work();
        } catch (const std::exception& e) {
            reply = std::string("R") + e.what();
        } catch (...) {
            reply = "Rnon-standard exception";
        }
    }
    WriteAll(out, reply);
    ::_exit(0);
}

}  // namespace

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

int LowestFreeFd()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(QDir::currentPath())
{
    entered_ = dir_.isValid() && QDir::setCurrent(dir_.path());
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    if (entered_)
        QDir::setCurrent(previous_);
    // QTemporaryDir then removes what is left; a directory already gone is no error to it.
}

bool ScopedWorkingDirectory::IsValid() const { return entered_; }

QString ScopedWorkingDirectory::Path() const { return dir_.path(); }

bool ScopedWorkingDirectory::Chmod(mode_t mode) const
{
    return ::chmod(QFile::encodeName(dir_.path()).constData(), mode) == 0;
}

namespace {

ChildOutcome RunForked(const std::function<std::string()>& work, bool unprivileged, int timeoutMs)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {ChildOutcome::Status::Failed, ErrnoText("pipe2")};
    const pid_t pid = ::fork();
    if (pid < 0) {
        const std::string why = ErrnoText("fork");
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {ChildOutcome::Status::Failed, why};
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        RunChild(pipeFds[1], work, unprivileged);
    }
    ::close(pipeFds[1]);

    std::string reply;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char chunk[512];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        return {ChildOutcome::Status::Failed, "the child did not finish in time"};
    if (WIFSIGNALED(status))
        return {ChildOutcome::Status::Failed, "the child died of signal " + std::to_string(WTERMSIG(status))};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty())
        return {ChildOutcome::Status::Failed, "the child ended without an answer"};
    const auto outcome = reply[0] == 'R' ? ChildOutcome::Status::Ran : ChildOutcome::Status::CouldNotDrop;
    return {outcome, reply.substr(1)};
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs)
{
    return RunForked(work, false, timeoutMs);
}

ChildOutcome RunAsUnprivilegedUser(const std::function<std::string()>& work, int timeoutMs)
{
    return RunForked(work, true, timeoutMs);
}

ScopedOpenFileLimit::ScopedOpenFileLimit(rlim_t softLimit)
{
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0)
        return;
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
