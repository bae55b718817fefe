#!/usr/bin/env bash
# Installs what Tessel needs, builds it and runs every test.
#
#   scripts/test.sh          the full gate (what CI runs): a Release build and
#                            its tests, a benchmark smoke run, a build with
#                            AddressSanitizer and UndefinedBehaviorSanitizer
#                            and its tests, the Windows build with its tests
#                            under Wine and its package, the fuzz targets'
#                            seeds replayed and each fuzzed briefly
#   scripts/test.sh quick    the Release build and its tests only
#
# Each phase's output goes to build-logs/PHASE.log; the console gets one line
# when a phase starts and, at the end, one line per phase (passed, failed or
# skipped with the reason, and its time), the reason of every skipped test,
# and the verdict "N passed, N failed, N skipped". Exits non-zero when a phase
# failed: a test failed, a sanitizer reported, or the compiler warned about
# our code. Builds go through ccache, so a second run rebuilds only what
# changed.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

mode="${1:-full}"
case "$mode" in
  full | quick) ;;
  *)
    echo "usage: $0 [quick]" >&2
    exit 2
    ;;
esac

tessel_install_packages
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt wants a private runtime folder; without one it warns in every test.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

logs="$tessel_root/build-logs"
rm -rf "$logs"
mkdir -p "$logs"

passed=0 failed=0 skipped=0
summary=() skip_reasons=()
gate_failed=0

duration() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# Counts of the tests a phase ran, set by the count_* functions.
phase_passed=0 phase_failed=0 phase_skipped=0

# ctest's own closing lines: "N% tests passed, F tests failed out of T" and
# one "***Skipped" line per skipped test, whose reason is in LastTest.log.
count_ctest() {
  local log="$1" build="$2"
  local total fails
  total="$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
  fails="$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)"
  phase_skipped="$(grep -c '\*\*\*Skipped' "$log" || true)"
  phase_failed="${fails:-0}"
  phase_passed=$((${total:-0} - phase_failed - phase_skipped))
  local reasons
  reasons="$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3 }
    found { if ($0 != "") { print test ": " $0; found = 0 } ; next }
    /: Skipped$/ { found = 1 }
    /^SKIP / { sub(/^SKIP *: */, ""); print test ": " $0 }
  ' "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u)"
  if [ -n "$reasons" ]; then
    while IFS= read -r line; do skip_reasons+=("$line"); done <<<"$reasons"
  fi
}

# GoogleTest's own closing lines, summed over every program in the log.
count_gtest() {
  local log="$1"
  phase_passed="$(awk '/^\[  PASSED  \] [0-9]+ test/ { n += $4 } END { print n + 0 }' "$log")"
  # Each failed test once, by the line that gives its time (brief output
  # has no closing count of failures).
  phase_failed="$(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+ \(' "$log" || true)"
  phase_skipped="$(awk '/^\[  SKIPPED \] [0-9]+ test/ { n += $4 } END { print n + 0 }' "$log")"
}

# Compiler warnings about our own files in a build's log.
warnings_in() {
  grep -E '^[^ ]+:[0-9]+:[0-9]+: warning: ' "$1" | grep -v '^/usr/' | sort -u || true
}

# phase NAME COUNTER COMMAND...: runs COMMAND with its output in NAME's log;
# COUNTER reads the tests it ran: ctest=BUILD_FOLDER, gtest, or none.
phase() {
  local name="$1" counter="$2"
  shift 2
  local file="${name//[ +]/-}.log"
  local log="$logs/$file" start=$SECONDS status=passed detail=""
  echo "== $name (log: build-logs/$file)"
  phase_passed=0 phase_failed=0 phase_skipped=0
  if ! "$@" >"$log" 2>&1; then
    status=failed
    gate_failed=1
    tail -n 40 "$log" | sed 's/^/   | /'
  fi
  case "$counter" in
    ctest=*) count_ctest "$log" "${counter#ctest=}" ;;
    gtest) count_gtest "$log" ;;
  esac
  local warned
  warned="$(warnings_in "$log")"
  if [ -n "$warned" ]; then
    status=failed
    gate_failed=1
    detail=" ($(wc -l <<<"$warned") compiler warnings in our code)"
    sed 's/^/   | /' <<<"$warned"
  fi
  if [ "$counter" != none ]; then
    detail="$detail: $phase_passed passed, $phase_failed failed, $phase_skipped skipped"
    passed=$((passed + phase_passed))
    failed=$((failed + phase_failed))
    skipped=$((skipped + phase_skipped))
  fi
  summary+=("$(printf '%-22s %-7s %6s%s' "$name" "$status" "$(duration $((SECONDS - start)))" "$detail")")
}

skip_phase() {
  summary+=("$(printf '%-22s %-7s %6s: %s' "$1" skipped "" "$2")")
}

run_ctest() {
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@")
}

if [ -z "${TESSEL_CORPUS:-}" ] && [ ! -d "$tessel_root/../shared/corpus" ]; then
  echo "Note: no shared corpus at ../shared/corpus and TESSEL_CORPUS is not set: the tests over real forms skip themselves."
fi

phase "release build" none tessel_build "${tessel_release_build[@]}"
phase "release tests" "ctest=$tessel_root/build" run_ctest "$tessel_root/build"

if [ "$mode" = full ]; then
  phase "benchmark smoke run" none \
    "$tessel_root/build/bench/tessel-bench" --sizes 1 --runs 1 --json "$tessel_root/build/bench-smoke.json"
  phase "sanitized build" none tessel_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON
  phase "sanitized tests" "ctest=$tessel_root/build-asan" run_ctest "$tessel_root/build-asan"
  phase "windows build+tests" gtest bash "$tessel_root/scripts/windows-tests.sh"
  phase "fuzz replay+fuzzing" "ctest=$tessel_root/build-fuzz" bash "$tessel_root/scripts/fuzz.sh" 20
else
  for name in "benchmark smoke run" "sanitized build" "sanitized tests" "windows build+tests" "fuzz replay+fuzzing"; do
    skip_phase "$name" "not in the quick run"
  done
fi

echo
echo "== Summary"
printf '%s\n' "${summary[@]}"
if [ ${#skip_reasons[@]} -gt 0 ]; then
  echo "Skipped tests and why:"
  printf '  %s\n' "${skip_reasons[@]}" | sort -u
fi
echo "total time $(duration "$SECONDS")"
echo "$passed passed, $failed failed, $skipped skipped"
exit "$gate_failed"
