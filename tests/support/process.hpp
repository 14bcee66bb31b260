#pragma once
// Child processes for black-box tests: spawn with a chosen environment, wait with a limit, kill.
#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overrides,
          bool capture_stdout = false);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pid() const { return pid_; }
    // Exit status when the child ended within the limit (-signal when killed by one).
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    bool running();
    void kill_now();
    // Reads stdout until a line arrives or the limit passes.
    std::optional<std::string> read_line(std::chrono::milliseconds limit);

private:
    int pid_ = -1;
    int out_ = -1;
    std::optional<int> status_;
    std::string buffer_;
};

// Runs a command line and returns its stdout.
std::string run_capture(const std::string& command);

// A private D-Bus session bus, so single-instance tests do not meet each other. Like a desktop
// session it has an unlocked keyring of its own, where the program keeps its passwords.
class PrivateBus {
public:
    enum class Keyring { unlocked, none };
    // `none`: the test serves the Secret Service itself.
    explicit PrivateBus(Keyring keyring = Keyring::unlocked);
    ~PrivateBus();
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<Child> daemon_;
    std::string address_;
    std::string keyring_dir_;
    std::unique_ptr<Child> keyring_;
};

// Polls until pred holds or the limit passes.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(100));

}  // namespace testing_support
