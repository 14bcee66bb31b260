// Keychain calls against a keyring whose item is locked and whose unlock prompts nobody answers,
// with a save on the blocking pool meanwhile, both on the runtime the program uses. Prints one line
// per answer as it arrives; the downloads folder is the first argument.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "downloads/downloads.hpp"
#include "framework/runtime.hpp"
#include "secrets/keychain.hpp"
#include "secrets/vault.hpp"

namespace {

using namespace std::chrono_literals;
constexpr const char* KEY = "prompt-probe";
constexpr int KEYCHAIN_CALLS = 6;  // more than the blocking pool has threads

struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    int left = KEYCHAIN_CALLS + 1;
    void add(const std::string& line) {
        std::lock_guard lock(mutex);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        --left;
        changed.notify_all();
    }
};

framework::Result<void> keychain_work(int i) {
    if (i % 2) return secrets::secret_delete(KEY);
    auto got = secrets::secret_get(KEY);
    if (!got) return framework::fail(got.error());
    return {};
}

framework::awaitable<void> keychain_call(framework::Runtime& runtime, int i, Answers& answers) {
    auto work = [i] { return keychain_work(i); };
    auto done = co_await runtime.own_thread(std::move(work));
    answers.add(done ? "keychain ok" : "keychain " + done.error());
}

framework::awaitable<void> save(framework::Runtime& runtime, std::string folder, Answers& answers) {
    auto work = [folder] { return downloads::save_new(folder, "Fatura.pdf", framework::Bytes{'%', 'P', 'D', 'F'}); };
    auto saved = co_await runtime.blocking(std::move(work));
    answers.add(std::holds_alternative<std::filesystem::path>(saved) ? "saved" : "save failed");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    secrets::set_unlock_prompt_wait(3s);

    framework::Runtime runtime(2, 4);
    Answers answers;
    for (int i = 0; i < KEYCHAIN_CALLS; ++i) runtime.spawn(keychain_call(runtime, i, answers));
    std::this_thread::sleep_for(1s);  // every call is waiting on its prompt by now
    runtime.spawn(save(runtime, argv[1], answers));

    std::unique_lock lock(answers.mutex);
    answers.changed.wait_for(lock, 30s, [&] { return answers.left == 0; });
    return answers.left == 0 ? 0 : 1;
}
