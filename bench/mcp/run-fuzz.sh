#!/usr/bin/env bash
# Bounded libFuzzer runs of the protocol layer and the argument walker (clang with libFuzzer and
# AddressSanitizer). Inputs that crash are written to bench/mcp/crashes/ — copy them into
# tests/fixtures/mcp-fuzz/<target>/ so the regression test replays them.
# Usage: bench/mcp/run-fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
out=build/fuzz
mkdir -p "$out" bench/mcp/crashes
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc -Iframework/include $(pkg-config --cflags re2))
libs=($(pkg-config --libs re2))
common=(src/mcp/inputs.cpp src/mcp/text.cpp)
clang++ "${flags[@]}" bench/mcp/fuzz_route.cpp src/mcp/rpc.cpp "${common[@]}" "${libs[@]}" -o "$out/fuzz_route"
clang++ "${flags[@]}" bench/mcp/fuzz_inputs.cpp "${common[@]}" "${libs[@]}" -o "$out/fuzz_inputs"
for target in route inputs; do
  mkdir -p "$out/corpus-$target"
  "$out/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -artifact_prefix=bench/mcp/crashes/"$target"- \
    "$out/corpus-$target" bench/mcp/corpus/"$target"
done
