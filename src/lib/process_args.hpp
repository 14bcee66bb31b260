#pragma once
#include <string>
#include <vector>

namespace korvane_lib {

// The process arguments as the system holds them, the program path first.
std::vector<std::string> process_args();

}  // namespace korvane_lib
