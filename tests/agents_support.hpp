#pragma once
// What the configuration-editor tests share: fixtures, the shared error texts and a readable outcome.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "mcp/agents/edit.hpp"

namespace agents_test {

inline const std::string corrupt(mcp::agents::corrupt_text);
inline const std::string unexpected = mcp::agents::unexpected();

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_FIXTURES) + "/agents/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What Python's own reader (`module`: "tomllib" or "yaml") makes of the text, as compact JSON with
// sorted keys: an independent judge of what the editors write.
inline std::string python_reads(const std::string& module, const std::string& text) {
    // A file of its own: the test cases run as processes side by side.
    std::string path = testing::TempDir() + "/korvane-judge-XXXXXX";
    int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    ::close(fd);
    std::ofstream(path, std::ios::binary) << text;
    std::string load = module == "yaml" ? "yaml.safe_load(open(sys.argv[1],\"rb\"))" : "tomllib.load(open(sys.argv[1],\"rb\"))";
    std::string cmd = "/usr/bin/python3 -c 'import json,sys," + module + "; print(json.dumps(" + load +
                      ",sort_keys=True,separators=(\",\",\":\")))' " + path;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    ::unlink(path.c_str());
    return out;
}

// The value as `python_reads` prints it.
inline std::string sorted_json(const mcp::agents::Json& v) { return nlohmann::json::parse(v.dump()).dump() + "\n"; }

// The new text, "error: " and the message, or "unchanged".
inline std::string text_of(const mcp::agents::Outcome& o) {
    if (auto* t = std::get_if<mcp::agents::NewText>(&o)) return t->text;
    if (auto* e = std::get_if<mcp::agents::EditError>(&o)) return "error: " + e->message;
    return "unchanged";
}

}  // namespace agents_test
