// The real korvane-mcp, run as an agent client runs it: lines on stdin, lines on stdout.

#include "discovery.hpp"

#include <gtest/gtest.h>

#include "bridge/fake_server.hpp"
#include "bridge/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using bridge_test::Answer;
using bridge_test::FakeServer;
using bridge_test::Request;
using bridge_test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A copy, so that no main program lies beside the bridge unless a test puts one there.
fs::path install_bridge(const fs::path& dir) {
    fs::copy_file(KORVANE_BRIDGE_BINARY, dir / "korvane-mcp", fs::copy_options::overwrite_existing);
    return dir / "korvane-mcp";
}

// Owns the child process and the test's ends of its two pipes. The usual order is send,
// close_input, lines, exit_status: reading to the end of output first means the child cannot be
// stuck on a full pipe while its exit is awaited.
class BridgeProcess {
public:
    BridgeProcess(const fs::path& binary, const fs::path& state_dir) {
        int in[2], out[2];
        // Close-on-exec keeps the test's pipe ends out of the child. If the child inherited the
        // write end of its own stdin, it would not see the end of input after close_input. The
        // dup2 actions below create descriptors 0 and 1 without that flag.
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // An agent client may leave a descriptor open for its child; the main program must not get it.
        posix_spawn_file_actions_addopen(&actions, 5, "/dev/null", O_RDONLY, 0);
        std::string dir_entry = "KORVANE_MCP_DIR=" + state_dir.string();
        std::string path_entry = "PATH=/usr/bin:/bin";
        // The child gets just these two variables, so nothing set in the environment of the test
        // run can influence it.
        char* env[] = {dir_entry.data(), path_entry.data(), nullptr};
        std::string file = binary.string();
        char* argv[] = {file.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, file.c_str(), &actions, nullptr, argv, env), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends were closed above in this process; a write end of its stdout kept open
        // here would stop lines() from ever seeing the end of the output.
        stdin_ = in[1];
        stdout_ = out[0];
    }
    // Ends a child that a failed or early-returning test left behind. After exit_status pid_ is
    // -1, so a process already reaped is not signalled.
    ~BridgeProcess() {
        close_input();
        if (stdout_ >= 0) ::close(stdout_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The pipe is in blocking mode, so a text larger than its capacity is written as the bridge
    // reads it. A failed ASSERT leaves this function but not the calling test.
    void send(const std::string& lines) { ASSERT_EQ(::write(stdin_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); }
    void close_input() {
        if (stdin_ >= 0) ::close(stdin_);
        // Marks the input as closed, so the destructor's second call does not close a descriptor
        // number that may be in use again.
        stdin_ = -1;
    }
    // The next line written, without its line break; nothing when none came within the timeout.
    std::optional<std::string> next_line(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The buffer is checked before the pipe, because one read may have brought several
            // lines: after "a\nb\n" the first call returns "a" and the next returns "b" without
            // reading.
            if (auto end = unread_.find('\n'); end != std::string::npos) {
                std::string line = unread_.substr(0, end);
                unread_.erase(0, end + 1);
                return line;
            }
            // Recomputed on each turn, so output that trickles in without a line break cannot
            // stretch the total wait beyond the timeout.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char buffer[4096];
            ssize_t got = ::read(stdout_, buffer, sizeof buffer);
            if (got <= 0) return std::nullopt;
            unread_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Everything written until the bridge closes its output; fails the test after the timeout.
    std::vector<std::string> lines(std::chrono::milliseconds timeout = 10s) {
        // Starts with what next_line read but did not return. The explicit clear follows because a
        // moved-from string has no specified content.
        std::string text = std::move(unread_);
        unread_.clear();
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                ADD_FAILURE() << "the bridge did not finish its output in time";
                break;
            }
            char buffer[4096];
            ssize_t got = ::read(stdout_, buffer, sizeof buffer);
            // A read of 0 means the write end is closed, which is the normal way out of this loop.
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::vector<std::string> result;
        std::istringstream split(text);
        for (std::string line; std::getline(split, line);) result.push_back(line);
        return result;
    }
    // Waits without a time limit, so call it once and after lines() has seen the output end. A
    // child ended by a signal gives -1, which no normal exit status equals.
    int exit_status() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string unread_;  // read by next_line past the line it gave
};

// Requests are served independently and their answers may come in either order, so both sides are
// sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Parsing with exceptions turned off yields a value that is not an object for bad input. That
// matters because this runs on the server's threads, where an escaping exception would end the
// test program. Messages without a method, such as a client's answer, give an empty string.
std::string method_of(const Request& request) {
    auto message = bridge::Json::parse(request.body, nullptr, false);
    return message.is_object() && message.contains("method") && message["method"].is_string()
               ? message["method"].get<std::string>()
               : "";
}

// The keys stand in alphabetical order because that is how the bridge writes the lines it
// composes.
const std::string lost_line_for_4 =
    R"({"error":{"code":-32603,"message":"Korvane’yle bağlantı yanıt gelmeden koptu. İşlemin yapılıp yapılmadığını Korvane’de kontrol et."},"id":4,"jsonrpc":"2.0"})";

// Sends every kind of line over one run of the bridge. The method name selects how the server
// answers, so each id in the expected output stands for one kind of answer.
TEST(BridgeBinary, AnswersEveryKindOfLine) {
    TempDir dir;
    FakeServer server([](const Request& request) {
        std::string method = method_of(request);
        if (method == "plain") {
            // The keys come deliberately out of order: the expected line has them sorted, which
            // shows that the answer is parsed and written anew rather than copied through.
            return Answer{bridge_test::http_answer(200, R"({"result":{"b":1,"a":[true,null]},"jsonrpc":"2.0","id":1})")};
        }
        if (method == "chunked") {
            // The chunk sizes are hexadecimal byte counts: 9 for {"result" and 6 for :"ok"}. The
            // ";x=y" is a chunk extension that must not end up in the body. The answer carries no
            // id, yet the expected line has "two", so the bridge supplies it from the request.
            return Answer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "9\r\n{\"result\"\r\n6;x=y\r\n:\"ok\"}\r\n0\r\n\r\n"};
        }
        if (method == "missing_id") return Answer{bridge_test::http_answer(200, R"({"jsonrpc":"2.0","result":{}})")};
        if (method == "broken_chunked") {
            // The closing zero-length chunk is left out, so the connection ends in the middle of a
            // body and the request has to be reported as lost.
            return Answer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"};
        }
        // A complete answer with an unusable body is a different case from a lost one: the
        // expected error names the HTTP status.
        if (method == "not_json") return Answer{bridge_test::http_answer(500, "<html>")};
        if (method == "early_close") return Answer{"HTTP/1.1 200 OK\r\nContent-"};
        // Reached by the notification and by the client's own answer with id 77. An empty 202
        // leads to no output line.
        return Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
    });
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));

    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    // Among these, the chunked request ends in "\r\n", the empty line and the line of spaces get
    // no reply, and both "[]" and the cut-off object count as parse errors.
    bridge.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"plain\"}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":\"two\",\"method\":\"chunked\"}\r\n"
                "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"missing_id\"}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"early_close\"}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"broken_chunked\"}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"not_json\"}\n"
                "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":77,\"result\":{}}\n"
                "\n"
                "   \n"
                "[]\n"
                "{\"jsonrpc\":\n"
                "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":123}}\n");
    // The explicit length keeps what follows the NUL, where a plain literal would end: 26 bytes of
    // object, the NUL, 4 bytes of "junk" and the line break make 32.
    bridge.send(std::string("{\"id\":10,\"method\":\"plain\"}\0junk\n", 32));
    // The line is valid JSON, but 200000 levels deep. Its error carries a null id instead of 9,
    // and it must not reach the server.
    bridge.send("{\"id\":9,\"method\":\"deep\",\"params\":" + std::string(200000, '[') + std::string(200000, ']') + "}\n");
    bridge.close_input();
    const std::string parse_error = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    // Ten lines in all: one for each of the six requests answered by the server, and four parse
    // errors.
    EXPECT_EQ(sorted(bridge.lines()),
              sorted({
                  R"({"id":1,"jsonrpc":"2.0","result":{"a":[true,null],"b":1}})",
                  R"({"id":"two","result":"ok"})",
                  R"({"id":3,"jsonrpc":"2.0","result":{}})",
                  lost_line_for_4,
                  R"({"error":{"code":-32603,"message":"Korvane’yle bağlantı yanıt gelmeden koptu. İşlemin yapılıp yapılmadığını Korvane’de kontrol et."},"id":5,"jsonrpc":"2.0"})",
                  R"({"error":{"code":-32603,"message":"Korvane beklenmeyen bir yanıt verdi (HTTP 500)."},"id":6,"jsonrpc":"2.0"})",
                  parse_error,
                  parse_error,
                  parse_error,  // nested too deep to handle
                  parse_error,  // a NUL byte after the object
              }));
    EXPECT_EQ(bridge.exit_status(), 0);
    // Six requests, the notification and the client's answer reached the server; the cancellation did not.
    EXPECT_EQ(server.requests().size(), 8u);
}

// "slow" is answered after a minute, anything else at once.
Answer slow_or_quick(const Request& request) {
    // A minute is far beyond the 10 s the tests allow for output, so a bridge that waited for this
    // answer would fail them.
    if (method_of(request) == "slow") return Answer{bridge_test::http_answer(200, R"({"result":"late"})"), 60s};
    return Answer{bridge_test::http_answer(200, R"({"result":"quick"})")};
}

TEST(BridgeBinary, CancelledSlowRequestWritesNoLine) {
    TempDir dir;
    FakeServer server(slow_or_quick);
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));

    // Declared after the server and therefore destroyed first: the child is gone and its
    // connections are closed before the server joins its threads.
    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    bridge.send("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"slow\"}\n");
    // Makes sure the request is at the server, so the cancellation meets one in flight and not one
    // still on its way.
    ASSERT_TRUE(server.wait_for_requests(1));
    bridge.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":5}}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"quick\"}\n");
    bridge.close_input();
    // The cut connection ends the request long before the server's answer would come.
    EXPECT_EQ(bridge.lines(10s), std::vector<std::string>{R"({"id":6,"result":"quick"})"});
    EXPECT_EQ(bridge.exit_status(), 0);
}

// A thread whose request was answered is used again; a later slow request must still not hold up
// the requests after it.
TEST(BridgeBinary, AReusedWorkerLeavesRequestsIndependent) {
    TempDir dir;
    FakeServer server(slow_or_quick);
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));

    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    bridge.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"quick\"}\n");
    ASSERT_TRUE(server.wait_for_requests(1));
    std::this_thread::sleep_for(100ms);  // the first worker is idle again by now
    bridge.send("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"slow\"}\n");
    ASSERT_TRUE(server.wait_for_requests(2));
    bridge.send("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"quick\"}\n");
    // Request 3 arrives although 2 is still unanswered, so it was not queued behind the busy
    // worker.
    EXPECT_TRUE(server.wait_for_requests(3));
    bridge.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":2}}\n");
    bridge.close_input();
    // Compared unsorted, since request 1 was sent and given time to finish before 3. The cancelled
    // request 2 leaves no line.
    EXPECT_EQ(bridge.lines(10s), (std::vector<std::string>{R"({"id":1,"result":"quick"})", R"({"id":3,"result":"quick"})"}));
    EXPECT_EQ(bridge.exit_status(), 0);
}

// The thread that reads a request serves it and reads on only while nothing else came: a line that
// arrived together with a slow request is served at once.
TEST(BridgeBinary, ALineThatCameWithASlowRequestIsNotHeldBack) {
    TempDir dir;
    FakeServer server(slow_or_quick);
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));

    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    // Both lines go out in a single write, so the bridge can find the second already waiting when
    // it takes up the first.
    bridge.send("{\"id\":1,\"method\":\"slow\"}\n{\"id\":2,\"method\":\"quick\"}\n");
    // The answer to 2 has to come within 10 s while 1 would take 60 s.
    EXPECT_EQ(bridge.next_line(10s), R"({"id":2,"result":"quick"})");
    bridge.send("{\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":1}}\n");
    bridge.close_input();
    // The only answer was already taken by next_line, so an empty list shows that the cancelled
    // request wrote nothing.
    EXPECT_EQ(bridge.lines(10s), std::vector<std::string>{});
    EXPECT_EQ(bridge.exit_status(), 0);
}

TEST(BridgeBinary, EndOfInputWaitsForRequestsInFlight) {
    TempDir dir;
    // The delay of 300 ms keeps the requests unanswered while the input is closed.
    FakeServer server([](const Request&) { return Answer{bridge_test::http_answer(200, R"({"result":{}})"), 300ms}; });
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));
    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    bridge.send("{\"id\":1,\"method\":\"a\"}\n{\"id\":2,\"method\":\"b\"}");  // the last line has no line break
    bridge.close_input();
    EXPECT_EQ(sorted(bridge.lines()), (std::vector<std::string>{R"({"id":1,"result":{}})", R"({"id":2,"result":{}})"}));
    EXPECT_EQ(bridge.exit_status(), 0);
}

TEST(BridgeBinary, InputThatIsNotUtf8EndsTheRun) {
    TempDir dir;
    FakeServer server([](const Request&) { return Answer{bridge_test::http_answer(200, R"({"result":{}})")}; });
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));
    BridgeProcess bridge(install_bridge(dir.path), dir.path);
    // The middle line holds a byte that is invalid in UTF-8. The request before it is still
    // answered, while the valid one after it gets no line.
    bridge.send("{\"id\":1,\"method\":\"a\"}\n\"\xff\"\n{\"id\":2,\"method\":\"b\"}\n");
    EXPECT_EQ(bridge.lines(), std::vector<std::string>{R"({"id":1,"result":{}})"});  // stdin still open
    EXPECT_EQ(bridge.exit_status(), 0);
}

fs::path install_stub_korvane(const fs::path& dir) {
    fs::copy_file(KORVANE_STUB_KORVANE, dir / "Korvane", fs::copy_options::overwrite_existing);
    return fs::canonical(dir / "Korvane");
}

// The condition is tested before the clock, so it runs at least once and a zero timeout still
// accepts something already true.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The exact line the stub writes for a proper start: two arguments, a session of its own, the
// standard streams on /dev/null. The zero also covers descriptor 5, which BridgeProcess leaves
// open in the bridge on purpose.
constexpr const char* detached_start =
    "--background --for-mcp session=own stdin=/dev/null stdout=/dev/null stderr=/dev/null inherited=0\n";

TEST(BridgeLaunch, StartsTheMainProgramOnceForRequestsArrivingTogether) {
    // The programs and starts.log lie in one directory and mcp.json in the other, so the bridge
    // has to look for the main program beside itself and not beside the state.
    TempDir install, state;
    install_stub_korvane(install.path);
    // A null port means there is no address to connect to, which leads the bridge to start the
    // program.
    bridge_test::write_file(state.path / "mcp.json", bridge_test::state_json("null"));
    BridgeProcess bridge(install_bridge(install.path), state.path);
    bridge.send("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
    // The log proves that the start has happened. With no "hold" file the stub exits at once, so
    // the answers below can only come from the server set up next.
    ASSERT_TRUE(wait_for([&] { return fs::exists(install.path / "starts.log"); }));

    // The started program comes up and writes its port, as the main program does.
    FakeServer server([](const Request&) { return Answer{bridge_test::http_answer(200, R"({"result":{}})")}; });
    bridge_test::write_file(state.path / "mcp.json", bridge_test::state_json(std::to_string(server.port())));
    bridge.close_input();
    EXPECT_EQ(sorted(bridge.lines()), (std::vector<std::string>{R"({"id":1,"result":{}})", R"({"id":2,"result":{}})"}));
    EXPECT_EQ(bridge.exit_status(), 0);
    // Equality with a single line shows that the two requests shared one start.
    EXPECT_EQ(bridge_test::read_file(install.path / "starts.log"), detached_start);
}

// While a request waits up to 15 s for the started main program, the input is still read: its
// cancellation ends it without a line.
TEST(BridgeLaunch, ACancellationEndsTheWaitForTheStart) {
    TempDir install, state;
    install_stub_korvane(install.path);
    bridge_test::write_file(state.path / "mcp.json", bridge_test::state_json("null"));
    BridgeProcess bridge(install_bridge(install.path), state.path);
    bridge.send("{\"id\":1,\"method\":\"ping\"}\n");
    // Cancelling before this point could end the request before it had begun to wait for the
    // start.
    ASSERT_TRUE(wait_for([&] { return fs::exists(install.path / "starts.log"); }));
    bridge.send("{\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":1}}\n");
    bridge.close_input();
    EXPECT_EQ(bridge.lines(5s), std::vector<std::string>{});  // well before the 15 s are over
    EXPECT_EQ(bridge.exit_status(), 0);
}

TEST(BridgeLaunch, OutsideAnInstallDirectoryNothingStarts) {
    TempDir real, linked, state;
    fs::path bridge_file = install_bridge(real.path);
    // A main program beside a link to the bridge does not count: the link is followed.
    install_stub_korvane(linked.path);
    fs::create_symlink(bridge_file, linked.path / "korvane-mcp");
    bridge_test::write_file(state.path / "mcp.json", bridge_test::state_json("null"));

    // Run through the link, whose directory has a main program while the real one has none.
    BridgeProcess bridge(linked.path / "korvane-mcp", state.path);
    bridge.send("{\"id\":1,\"method\":\"ping\"}\n");
    bridge.close_input();
    // The default limit of 10 s is shorter than the 15 s wait for a started program, so the error
    // has to come without that wait running its full length.
    EXPECT_EQ(bridge.lines(),
              std::vector<std::string>{
                  R"({"error":{"code":-32603,"message":"Korvane’ye bağlanılamadı. Korvane’yi aç ve MCP bölümünde MCP sunucusunu aç."},"id":1,"jsonrpc":"2.0"})"});
    EXPECT_EQ(bridge.exit_status(), 0);
    EXPECT_FALSE(fs::exists(linked.path / "starts.log"));
}

TEST(BridgeLaunch, ARunningMainProgramIsNotStartedAgain) {
    TempDir install;
    fs::path korvane = install_stub_korvane(install.path);
    // Keeps the stub running after its start, so that there is a live process to find.
    bridge_test::write_file(install.path / "hold", "");
    auto launcher = bridge::install_launcher(korvane);

    EXPECT_FALSE(bridge::main_program_runs(korvane));
    // True means that the program was started or is already running; the calls further down show
    // both cases.
    ASSERT_TRUE(launcher());
    ASSERT_TRUE(wait_for([&] { return bridge::main_program_runs(korvane); }));
    EXPECT_TRUE(launcher());  // found running: nothing started
    // The stub looks for the file every 10 ms and exits soon after it is gone.
    fs::remove(install.path / "hold");
    ASSERT_TRUE(wait_for([&] { return !bridge::main_program_runs(korvane); }));
    // Still one line, although the launcher was called twice.
    EXPECT_EQ(bridge_test::read_file(install.path / "starts.log"), detached_start);

    ASSERT_TRUE(launcher());
    // Waits for the log to grow and not for a running process: without "hold" the stub may be gone
    // before any check could see it.
    ASSERT_TRUE(wait_for([&] { return bridge_test::read_file(install.path / "starts.log").size() > std::strlen(detached_start); }));
    EXPECT_EQ(bridge_test::read_file(install.path / "starts.log"), std::string(detached_start) + detached_start);

    // A program that cannot be executed is reported, not taken for started.
    fs::permissions(korvane, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::remove);
    // The execute permission was just removed, so the start itself fails.
    EXPECT_FALSE(launcher());
    bridge_test::write_file(korvane, "not a program");
    // write_file puts a new file in place, created without execute permission. Granting it makes
    // sure that the next failure comes from the content and not from the permissions.
    fs::permissions(korvane, fs::perms::owner_all);
    EXPECT_FALSE(launcher());
}

}  // namespace
