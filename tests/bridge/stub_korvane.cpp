// Stands in for the main program in the bridge's launch tests: records how it was started into
// starts.log beside itself, then stays running while a file "hold" lies beside it (30 s at most).

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string link_of(const std::string& path) {
    // readlink adds no terminating NUL, so the string is built from the returned length.
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
}

// Counts open descriptors above 2, leaving out the one used to list the directory. Returns -1 if
// the listing cannot be opened.
int inherited_descriptors() {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(fds)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(fds)) ++count;
    }
    ::closedir(fds);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken from the running executable, so the log lands beside it whatever the working directory
    // or argv[0] is.
    std::filesystem::path dir = std::filesystem::path(link_of("/proc/self/exe")).parent_path();
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + " ";
    // A process whose session id equals its own pid leads that session, so it was detached from
    // its starter's.
    line += std::string("session=") + (::getsid(0) == ::getpid() ? "own" : "shared");
    line += " stdin=" + link_of("/proc/self/fd/0") + " stdout=" + link_of("/proc/self/fd/1") +
            " stderr=" + link_of("/proc/self/fd/2");
    // Counted before the log is opened, so the log's descriptor does not appear in the number.
    line += " inherited=" + std::to_string(inherited_descriptors()) + "\n";
    // Appending keeps one line per start, which lets the tests count starts from the file's
    // content.
    int log = ::open((dir / "starts.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log >= 0) {
        (void)!::write(log, line.data(), line.size());
        ::close(log);
    }
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::exists(dir / "hold") && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
