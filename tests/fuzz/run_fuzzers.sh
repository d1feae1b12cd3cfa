#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded time on a copy of its seed corpus (and on
# the test fixtures named below).
# Usage: run_fuzzers.sh <fuzz build folder> [seconds each, default 20]
# A crash, a leak, a sanitizer report or a hang (over 5 s for one input) fails the run; the
# input that did it is left in the build folder as crash-*, leak-* or timeout-*.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/../sanitizer/lsan.supp:print_suppressions=0"
# Test fixtures that are also good seeds are read where the tests keep them, not copied.
declare -A fixture_seeds=([menu_page]="$here/../data/menu")
failed=0
for seeds in "$here"/corpus/*/; do
  name=$(basename "$seeds")
  work="$build/fuzz-corpus/$name"
  extra=()
  [ -n "${fixture_seeds[$name]:-}" ] && extra=("${fixture_seeds[$name]}")
  mkdir -p "$work"
  echo "== fuzz_$name for ${seconds}s"
  if ! (cd "$build" && "./tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=5 \
          -rss_limit_mb=2048 -print_final_stats=0 "$work" "$seeds" "${extra[@]}" 2>&1 | tail -n 3); then
    echo "fuzz_$name FAILED"
    failed=1
  fi
done
exit $failed
