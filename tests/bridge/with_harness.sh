#!/usr/bin/env bash
# The SDK's stdio client drives korvane-mcp against the real MCP server (the harness), found only
# through the mcp.json the harness writes: what an agent client meets in use.
#   with_harness.sh <node> <korvane-mcp> <korvane-mcp-harness> <sdk_client.mjs>
set -euo pipefail
node=$1 bridge=$2 harness=$3 client=$4
dir=$(mktemp -d)
# The harness runs until its stdin closes; the sleeper holds it open.
sleep 300 | "$harness" --port $((20000 + RANDOM % 30000)) --dir "$dir/state" > "$dir/out" &
pid=$!
trap 'kill "$pid" 2>/dev/null; pkill -P $$ sleep 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  [ -s "$dir/out" ] && break
  sleep 0.1
done
[ -s "$dir/out" ] || { echo "the harness did not start"; exit 1; }
echo "harness listening on $(head -n1 "$dir/out")"
"$node" "$client" "$bridge" --mcp-dir "$dir/state" --tool echo --arguments '{"text":"merhaba"}'
