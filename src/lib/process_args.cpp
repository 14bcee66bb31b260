/*
 * Reads the argument list back from /proc/self/cmdline, where a NUL ends each argument, so it
 * needs no access to main's argv; if the file cannot be read, the list is empty.
 */
#include "lib/process_args.hpp"

#include <fstream>
#include <iterator>

namespace korvane_lib {

std::vector<std::string> process_args() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b". The last NUL adds no extra
    // entry.
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace korvane_lib
