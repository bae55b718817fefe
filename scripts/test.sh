#!/usr/bin/env bash
# Installs what Tessel needs, builds it twice (plainly, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in
# both builds, then builds the core and tessel-cli for Windows and runs their
# tests under Wine. Exits non-zero when any test fails or a sanitizer reports.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
tessel_install_packages

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Release build and tests"
tessel_build build -DCMAKE_BUILD_TYPE=Release
(cd "$tessel_root/build" && ctest --output-on-failure -j "$(nproc)")

echo "== Benchmark smoke run (1 MB; no timing is checked)"
"$tessel_root/build/bench/tessel-bench" --sizes 1 --runs 1 --json "$tessel_root/build/bench-smoke.json"

echo "== Sanitized build and tests"
tessel_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON
(cd "$tessel_root/build-asan" && ctest --output-on-failure -j "$(nproc)")

echo "== Windows: core, tessel-cli.exe and their tests cross-built and run under Wine; the package"
bash "$tessel_root/scripts/windows-tests.sh"

echo "== Fuzzing (a minute per target)"
bash "$tessel_root/scripts/fuzz.sh" 60
