/*
 * Starts a program with posix_spawn, gathers what it writes to standard output and standard error,
 * and gives up when the time limit passes. The child's outputs are two pipes whose read ends stay
 * here; a single loop alternates between asking whether the child has ended and reading whatever
 * the pipes hold. A descriptor set to -1 marks a stream that is finished, and the loop's exits
 * depend on that mark together with the exited flag. Setup failures and the timeout come back as
 * errors, while a program that ran and failed comes back as a result with success false.
 */
#include "mcp/agents/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace mcp::agents::claude {

namespace {

// Output beyond this is read and dropped: the text only ever becomes an error message.
constexpr std::size_t keep_bytes = 1 << 20;

// Closes its descriptor at scope end, so the early returns in run leak nothing. reset may be
// called twice: the second call sees -1 and does nothing.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Keyed by name, so an override replaces the inherited entry instead of standing beside it: "A=1"
// here and "A=2" in overrides give just "A=2". An entry without '=' is its own name, since substr
// then takes the whole string.
std::vector<std::string> environment(const std::vector<std::string>& overrides) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string entry(*e);
        vars[entry.substr(0, entry.find('='))] = entry;
    }
    for (const std::string& entry : overrides) vars[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> out;
    for (auto& [name, entry] : vars) out.push_back(entry);
    return out;
}

}  // namespace

framework::Result<Ran> run(const Command& command, std::chrono::milliseconds limit) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the started program; the copies adddup2
    // makes on 1 and 2 do not carry the flag and survive.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return framework::fail(std::strerror(errno));
    Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return framework::fail(std::strerror(errno));
    Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
    if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a timeout also ends what the program started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's pid, which is what the kill of -pid
    // below relies on.
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<std::string> argv_text{command.program.string()};
    argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    // The pointers refer into argv_text, so that vector must be complete before this loop and
    // outlive the spawn; envp depends on env_text likewise.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment(command.env);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, command.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (rc != 0) return framework::fail(std::strerror(rc));
    // While this process still holds the write ends, read would never report end of file, even
    // after the child has gone.
    out_w.reset();
    err_w.reset();

    // Both pipes are drained while the child runs: a child that writes more than a pipe holds
    // would otherwise block until the limit ends it.
    Ran ran;
    auto deadline = std::chrono::steady_clock::now() + limit;
    // One read per call. Bytes past the cap are still read, so the child is not blocked: with
    // 1048000 bytes kept, a full 8192 byte read adds only 576. End of file or a lasting error
    // closes the descriptor.
    auto take = [](Fd& fd, std::string& into) {
        char buf[8192];
        ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n > 0) {
            if (into.size() < keep_bytes) into.append(buf, std::min<std::size_t>(n, keep_bytes - into.size()));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            fd.reset();
        }
    };
    int status = 0;
    bool exited = false;
    while (true) {
        // Once reaped, the pid must not be waited for or signalled again, as the system may give
        // it to another process.
        if (!exited) {
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) exited = true;
        }
        if (exited && out_r.fd < 0 && err_r.fd < 0) break;
        if (!exited && out_r.fd < 0 && err_r.fd < 0 && std::chrono::steady_clock::now() < deadline) {
            ::usleep(50 * 1000);
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (!exited) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            return framework::fail("timed out");
        }
        pollfd fds[2];
        nfds_t count = 0;
        // At least one pipe is open here, since the cases with both closed have left the loop,
        // started it again or returned above.
        if (out_r.fd >= 0) fds[count++] = {out_r.fd, POLLIN, 0};
        if (err_r.fd >= 0) fds[count++] = {err_r.fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Wake at least every 50 ms to see whether the child has ended.
        // Once it has ended, only what is already written is taken: a process it left behind may
        // hold the pipes open.
        int wait_ms = exited ? 0 : static_cast<int>(std::min<long long>(left, 50));
        int ready = ::poll(fds, count, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        if (exited && ready == 0) break;
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            // A hang-up also sets revents, so take gets to read the end of file and close the
            // descriptor.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == out_r.fd) take(out_r, ran.out);
            else take(err_r, ran.err);
        }
    }
    // Only a poll failure gets here with the child not yet reaped; status has to be filled before
    // it is examined.
    if (!exited) ::waitpid(pid, &status, 0);
    ran.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran;
}

}  // namespace mcp::agents::claude
