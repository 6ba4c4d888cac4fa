#!/usr/bin/env bash
# `adlib help` on a terminal shows the manual page that the build wrote
# (BUILD/man/), before any install; piped it prints the options, as
# --help does; a copy of adlib with no page beside it prints the options
# on a terminal too. The terminal is util-linux's `script`; man renders
# the page with MANPAGER=cat.
#
#   help_manual_test.sh ADLIB WORK_DIR
set -euo pipefail
adlib=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
if ! command -v script >/dev/null || ! command -v man >/dev/null; then
  echo "SKIP: needs script (util-linux) and man (man-db)"
  exit 0
fi
export MANPAGER=cat MANWIDTH=80 PAGER=cat
# What `adlib ARGS...` prints on a terminal, carriage returns dropped.
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null </dev/null | tr -d '\r'; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }
# topic  the page's first line  what --help shows first
while IFS='|' read -r topic page usage; do
  shown=$(on_terminal "$adlib" help $topic)
  shown=${shown%%$'\n'*}
  [[ $shown == "$page"* ]] || fail "adlib help $topic on a terminal: \"$shown\", not the page $page"
  piped=$("$adlib" help $topic)
  [ "$piped" = "$("$adlib" $topic --help)" ] || fail "adlib help $topic piped differs from --help"
  [[ $piped == *"$usage"* ]] || fail "adlib help $topic piped lacks \"$usage\""
done <<'TABLE'
|adlib(1)|Usage: adlib [OPTIONS] SUBCOMMAND
list|adlib-list(1)|Usage: adlib list
say|adlib-say(1)|Usage: adlib say
build|adlib-build(1)|Usage: adlib build
report|adlib-report(1)|Usage: adlib report
TABLE

# A copy of the plain tool with no manual page beside it: the options.
cp "$adlib" "$work/bin/adlib"
shown=$(on_terminal "$work/bin/adlib" help list)
[[ $shown == *"Usage: adlib list"* ]] || fail "a copy with no page beside it: \"${shown:0:80}\""

[ $failed = 0 ] && echo "ok: adlib help shows the build's manual pages on a terminal"
exit $failed
