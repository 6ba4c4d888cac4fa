#!/usr/bin/env bash
# scripts/install-deps.sh waits for the package locks that another apt-get
# or dpkg holds, says what it waits for, and gives up after the time it is
# given. apt-get, dpkg-query and id are stand-ins that record their calls;
# apt's configuration (APT_CONFIG) puts the locks in this test's folder.
#   install_deps_lock_test.sh SCRIPTS_DIR
set -euo pipefail
script=$1/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/admin" "$work/lists"
touch "$work/admin/status" "$work/admin/lock-frontend" "$work/admin/lock" "$work/lists/lock"
cat >"$work/apt.conf" <<CONF
Dir::State::status "$work/admin/status";
Dir::State::lists "$work/lists/";
CONF
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get.log"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/"*
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the script for the build packages with LOCK held (none for "-"), the
# wait bounded by TIMEOUT; leaves its status, messages and apt-get's calls in
# $status, $work/err and $work/apt-get.log. With RELEASE "told", the lock is
# let go once the script says it waits (apt-get must not have run by then);
# otherwise it is held until the script ends. The holder keeps the lock until
# told, not for a set time, so a slow start of the script cannot miss it.
run() {
  local lock=$1 release=$2 timeout=$3 holder="" script_pid
  rm -f "$work/apt-get.log" "$work/release" "$work/err"; touch "$work/apt-get.log" "$work/err"
  if [ "$lock" != - ]; then
    flock "$lock" sh -c 'for _ in $(seq 1200); do [ -e "$1" ] && exit; sleep 0.1; done' sh "$work/release" &
    holder=$!
    # The lock is taken once it shows in /proc/locks.
    for _ in $(seq 600); do grep -q ":$(stat -c %i "$lock") " /proc/locks && break; sleep 0.1; done
  fi
  APT_CONFIG="$work/apt.conf" ADLIB_LOCK_TIMEOUT=$timeout PATH="$work/bin:$PATH" \
    bash "$script" build >"$work/out" 2>"$work/err" &
  script_pid=$!
  if [ "$release" = told ]; then
    for _ in $(seq 600); do grep -q waiting "$work/err" && break; kill -0 "$script_pid" 2>/dev/null || break; sleep 0.1; done
    [ -s "$work/apt-get.log" ] && fail "$lock: apt-get ran while it was held: $(cat "$work/apt-get.log")"
    touch "$work/release"
  fi
  status=0
  wait "$script_pid" || status=$?
  touch "$work/release"
  [ -z "$holder" ] || wait "$holder" 2>/dev/null || true
}

# No lock held: no word of waiting, and apt-get is told to wait for dpkg.
run - - 30
[ "$status" -eq 0 ] || fail "free locks: exit $status: $(cat "$work/err")"
grep -q waiting "$work/err" && fail "free locks: it says it waits: $(cat "$work/err")"
grep -qx -- "-o DPkg::Lock::Timeout=30 update -qq" "$work/apt-get.log" || fail "free locks: $(cat "$work/apt-get.log")"
grep -q -- "-o DPkg::Lock::Timeout=30 install -y -qq --no-install-recommends cmake" "$work/apt-get.log" ||
  fail "free locks: $(cat "$work/apt-get.log")"

# Each lock, held for a while: it says so, waits, then installs.
for lock in "$work/admin/lock-frontend" "$work/admin/lock" "$work/lists/lock"; do
  run "$lock" told 30
  [ "$status" -eq 0 ] || fail "$lock: exit $status: $(cat "$work/err")"
  grep -q "install-deps.sh: waiting for $lock, held by process [0-9]* (flock)" "$work/err" ||
    fail "$lock: no word of waiting: $(cat "$work/err")"
  [ "$(wc -l <"$work/apt-get.log")" -eq 2 ] || fail "$lock: apt-get calls: $(cat "$work/apt-get.log")"
done

# A lock held past the time allowed: it gives up, names the lock, runs nothing.
run "$work/admin/lock-frontend" held 1
[ "$status" -eq 1 ] || fail "held lock: exit $status"
grep -q "$work/admin/lock-frontend is still held by process [0-9]* after 1 s" "$work/err" ||
  fail "held lock: $(cat "$work/err")"
[ -s "$work/apt-get.log" ] && fail "held lock: apt-get ran: $(cat "$work/apt-get.log")"

# A timeout that is not a number is refused before anything runs.
run - - soon
[ "$status" -eq 2 ] || fail "bad timeout: exit $status"
[ -s "$work/apt-get.log" ] && fail "bad timeout: apt-get ran"

[ "$failures" -eq 0 ] && echo "install-deps.sh waits for the package locks"
exit "$failures"
