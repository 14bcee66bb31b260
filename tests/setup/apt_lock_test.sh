#!/usr/bin/env bash
# scripts/apt-install while another program holds the package manager's lock: it waits, saying so,
# and goes on once the lock is free; it gives up after its wait; other failures end it at once.
# apt-get is a stand-in that takes a real lock on a file (as dpkg does on its lock) and answers with
# apt's own words when the lock is taken.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill -- -"$holder" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin"
lock="$work/lock-frontend"
touch "$lock"
cat >"$work/bin/apt-get" <<FAKE
#!/usr/bin/env bash
exec 9>>"$lock"
if ! flock -n 9; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  exit 100
fi
[ -e "$work/broken" ] && { echo "E: Unable to locate package nosuchpackage" >&2; exit 100; }
echo "\$*" >>"$work/ran"
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
export PATH="$work/bin:$PATH" KORVANE_APT_LOCK_POLL=0.2

fail() { echo "FAIL: $*" >&2; exit 1; }
# In a process group of its own, so that the sleep holding the lock ends with it.
hold_lock() { setsid flock "$lock" sleep "$1" & holder=$!; sleep 0.3; }

# The lock held for a little while: the install waits it out and then runs.
hold_lock 2
KORVANE_APT_LOCK_WAIT=60 "$repo/scripts/apt-install" cmake 2>"$work/err" || fail "gave up: $(cat "$work/err")"
grep -q "waiting up to 60 seconds" "$work/err" || fail "no word of the wait: $(cat "$work/err")"
[ "$(grep -c "waiting" "$work/err")" -eq 1 ] || fail "the wait told more than once"
grep -q "^install -y -qq --no-install-recommends cmake$" "$work/ran" || fail "the install did not run: $(cat "$work/ran")"
wait "$holder" || true
rm -f "$work/ran"

# Held longer than the wait: it gives up with the lock's own message and says what to do.
hold_lock 30
status=0
KORVANE_APT_LOCK_WAIT=1 "$repo/scripts/apt-install" cmake 2>"$work/err" || status=$?
[ "$status" -eq 100 ] || fail "ended with $status after the wait"
grep -q "Could not get lock /var/lib/dpkg/lock-frontend" "$work/err" || fail "the lock's message is missing"
grep -q "still busy" "$work/err" || fail "no word that it gave up: $(cat "$work/err")"
[ ! -e "$work/ran" ] || fail "ran while the lock was held"
kill -- -"$holder"; wait "$holder" 2>/dev/null || true; holder=

# A failure that is not the lock ends it at once, without a word of waiting.
touch "$work/broken"
status=0
KORVANE_APT_LOCK_WAIT=60 "$repo/scripts/apt-install" nosuchpackage 2>"$work/err" || status=$?
[ "$status" -eq 100 ] || fail "a broken install ended with $status"
! grep -q "waiting" "$work/err" || fail "waited for a failure that is not the lock"
echo "ok"
