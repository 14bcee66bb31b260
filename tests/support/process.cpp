/*
 * Runs helper processes for tests and makes sure they end with their owner. Child spawns a program
 * in its own process group, optionally with stdout on a pipe, and kills and reaps it on
 * destruction. PrivateBus builds on it: it starts a D-Bus daemon, reads the address from its
 * output, then can start a keyring on that bus and poll until the keyring owns its name.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overrides,
             bool capture_stdout) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env_overrides) {
        // A key with a leading dash and an empty value removes a variable: {"-DISPLAY", ""} unsets
        // DISPLAY, while {"DISPLAY", ""} sets it to empty.
        if (v.empty() && k.rfind("-", 0) == 0) env.erase(k.substr(1));
        else env[k] = v;
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // These pointers refer into env_strings, and args into argv_copy, so neither vector may change
    // before the spawn.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (capture_stdout) {
        // Close-on-exec keeps the pipe's original descriptors out of the child; the duplicate made
        // on descriptor 1 survives the exec.
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's pid, which lets kill_now signal its
    // descendants too.
    posix_spawnattr_setpgroup(&attr, 0);
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns the error number
    // instead of setting errno.
    int rc = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (capture_stdout) {
        ::close(pipe_fds[1]);
        // The parent's write end is closed by now; otherwise a read would never see end of file
        // after the child exits.
        out_ = pipe_fds[0];
    }
    if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
}

Child::~Child() {
    kill_now();
    if (out_ >= 0) ::close(out_);
}

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
    // A child can be reaped once, so the result is kept for later calls.
    if (status_) return status_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Exit code 3 gives 3, death by SIGKILL gives -9.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Child::running() { return !wait_for(std::chrono::milliseconds(0)).has_value(); }

void Child::kill_now() {
    // After reaping, the pid may belong to another process, so it must not be signalled again.
    if (pid_ <= 0 || status_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    wait_for(std::chrono::seconds(5));
}

// Bytes after the newline stay in buffer_ for the next call: "a\nb" returns "a" and keeps "b". A
// line already buffered is returned even with a zero limit.
std::optional<std::string> Child::read_line(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        // Recomputed each round, so output arriving in small pieces cannot extend the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char chunk[4096];
        ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// The command goes through the shell. Its exit status is dropped, so a failed command and a silent
// one both give an empty string.
std::string run_capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

PrivateBus::PrivateBus(Keyring keyring) {
    daemon_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"},
        std::map<std::string, std::string>{}, true);
    // The daemon stays in the foreground and prints its address on the captured stdout, so this
    // line also shows that it has started.
    auto line = daemon_->read_line(std::chrono::seconds(10));
    if (!line) throw std::runtime_error("dbus-daemon gave no address");
    address_ = *line;
    if (keyring == Keyring::none) return;

    // The keyring's files and control socket in a directory of its own, so that it never meets
    // the test session's keyring and owns the Secret Service name on this bus.
    char dir[] = "/tmp/korvane-test-keyring-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    keyring_dir_ = dir;
    // A password on stdin creates and unlocks the login keyring without a prompt.
    keyring_ = std::make_unique<Child>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "printf 'korvane-test\\n' | exec gnome-keyring-daemon --foreground --unlock "
                                 "--components=secrets --control-directory=\"$0\"",
                                 keyring_dir_ + "/control"},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address_},
                                           {"XDG_DATA_HOME", keyring_dir_},
                                           {"XDG_RUNTIME_DIR", keyring_dir_}});
    // The shell passes the control path as $0 and is replaced by the daemon through exec. Having
    // started proves little, so the bus is asked until the name has an owner.
    std::string owner_query = "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                              "' gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus "
                              "-m org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null";
    if (!eventually([&] { return run_capture(owner_query).find("true") != std::string::npos; },
                    std::chrono::seconds(10), std::chrono::milliseconds(50)))
        throw std::runtime_error("gnome-keyring-daemon did not start on the private bus");
}

PrivateBus::~PrivateBus() {
    // The keyring is a client of the bus, so it goes first. The directory is removed once both are
    // stopped, when the keyring can no longer write there.
    keyring_.reset();
    daemon_.reset();
    if (!keyring_dir_.empty()) std::filesystem::remove_all(keyring_dir_);
}

// The predicate is tested before the clock, so it runs at least once even with a zero limit.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testing_support
