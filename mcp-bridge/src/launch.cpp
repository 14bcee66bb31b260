/*
 * Supplies the launcher that finds a program already running or starts it detached. The running
 * check compares the /proc executable links of the user's processes with the given path. Starting
 * uses two forks and a close-on-exec pipe: the pipe closes silently when exec succeeds and carries
 * an errno when a step before or at exec fails, which gives spawn_detached its answer.
 */
#include "discovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace bridge {
namespace {

bool all_digits(const char* name) {
    if (!*name) return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// readlink cuts a long target without an error and adds no terminator, so a result that fills the
// buffer is treated as cut off and refused.
std::optional<std::filesystem::path> executable_of(const std::string& proc_entry) {
    char target[PATH_MAX];
    ssize_t length = ::readlink((proc_entry + "/exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::filesystem::path(std::string(target, static_cast<std::size_t>(length)));
}

// Runs in the grandchild between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_detached(const char* file, char* const* argv, int report) {
    if (::setsid() < 0) {
        int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    // dup2 leaves close-on-exec off on 0, 1 and 2, so these copies stay open in the new program.
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0) {
        int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    // Sockets of other requests in flight and whatever the agent client left open stay here.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Without close_range the descriptors are closed at once. `report` is spared to carry an
        // exec error; it is close-on-exec from pipe2 anyway.
        for (int fd = 3; fd < 65536; ++fd) {
            if (fd != report) ::close(fd);
        }
    }
    // The bridge ignores SIGPIPE; an ignored disposition would survive exec.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    // SIGKILL and SIGSTOP refuse a new disposition, so the results are ignored.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        ::sigaction(signal_number, &default_action, nullptr);
    }
    // The blocked-signal mask survives exec as well.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(file, argv);
    // Reached only when execv failed, as it does not return on success.
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

bool main_program_runs(const std::filesystem::path& korvane) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    uid_t me = ::geteuid();
    bool found = false;
    while (dirent* entry = ::readdir(proc)) {
        if (!all_digits(entry->d_name)) continue;
        std::string dir = std::string("/proc/") + entry->d_name;
        struct stat info {};
        // Other users' processes are skipped, as are those that ended since readdir.
        if (::stat(dir.c_str(), &info) != 0 || info.st_uid != me) continue;
        auto exe = executable_of(dir);
        if (exe && *exe == korvane) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

bool spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::string file = program.string();
    std::vector<std::string> words{file};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into `words`, which must not change from here on. All allocation is done
    // before the fork, because the child of a threaded process may make only async-signal-safe
    // calls.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The middle process exits at once, so the main program is nobody's child here and is
        // never left as a zombie of the bridge.
        ::close(report[0]);
        pid_t grandchild = ::fork();
        if (grandchild == 0) exec_detached(file.c_str(), argv.data(), report[1]);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    // Reaps the middle process; its status tells only whether the second fork worked.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // With the write ends closed here and in the middle process, got == 0 means exec closed the
    // last one. A failure delivers sizeof(int) bytes instead.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

Launcher install_launcher(std::optional<std::filesystem::path> korvane) {
    if (!korvane) return [] { return false; };
    // Holds its own copy of the path and looks for a running program on each call, so repeated
    // calls start no second one once it shows up in /proc.
    return [korvane = *korvane] {
        if (main_program_runs(korvane)) return true;
        return spawn_detached(korvane, {"--background", "--for-mcp"});
    };
}

}  // namespace bridge
