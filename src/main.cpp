/*
 * Hands the process to run(), which does not return, so main yields no exit code of its own.
 */
#include "lib/run.hpp"

int main() { korvane_lib::run(); }
