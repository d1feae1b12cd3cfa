#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest; then the whole suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzzer for a bounded
# time. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/setup-debian.sh"
urokomer_install_missing "${UROKOMER_BUILD_PACKAGES[@]}" "${UROKOMER_RUN_PACKAGES[@]}" \
  "${UROKOMER_DISPLAY_PACKAGES[@]}" "${UROKOMER_DESKTOP_TEST_PACKAGES[@]}" "${UROKOMER_TEST_PACKAGES[@]}"
jobs=$(nproc)

echo "== build and tests"
urokomer_build "$root"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DUROKOMER_SANITIZE=ON \
  -DUROKOMER_WERROR=ON >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
(cd "$root/build-sanitize" && ctest --output-on-failure -j "$jobs")

echo "== fuzzers (${UROKOMER_FUZZ_SECONDS:-20} s each)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DUROKOMER_FUZZ=ON >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzzers
"$root/tests/fuzz/run_fuzzers.sh" "$root/build-fuzz" "${UROKOMER_FUZZ_SECONDS:-20}"
echo "== all passed"
