#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz, replays the seed corpus, then fuzzes each target
# for SECONDS (default 20). Exits non-zero on any finding; the input that
# broke a rule is kept in build-fuzz/fuzz-artifacts/.
#
#   bash scripts/fuzz.sh          # 20 s per target (the test command's brief run)
#   bash scripts/fuzz.sh 1200     # 20 minutes per target, an hour in all
set -euo pipefail
source "$(dirname "$0")/setup.sh"
tessel_install_packages

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS per target]" >&2
  exit 2
fi

build="$tessel_root/build-fuzz"
jobs="$(nproc)"
[ "$jobs" -gt 2 ] && jobs=2

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "== Fuzz build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CXX=clang++ cmake -S "$tessel_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=ON -DTESSEL_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_outline fuzz_clear fuzz_binary

echo "== Seed corpus replay"
(cd "$build" && ctest --output-on-failure -R '^fuzz_')

# The outline target reads longer inputs: it skips clearing, whose cost
# grows with the number of objects times the length of the text. The binary
# target has seeds and words of its own; the shared corpus's real binary
# forms join its seeds where that folder is (libFuzzer only reads them).
declare -A max_len=([fuzz_outline]=65536 [fuzz_clear]=4096 [fuzz_binary]=16384)
declare -A dict=([fuzz_outline]=form.dict [fuzz_clear]=form.dict [fuzz_binary]=binary.dict)
shared_binary="$tessel_root/../shared/corpus/binary"

mkdir -p "$build/fuzz-artifacts"
status=0
for target in fuzz_outline fuzz_clear fuzz_binary; do
  echo "== $target for ${seconds}s"
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  # The working corpus grows from run to run; the seeds stay as they are.
  seeds=("$tessel_root/tests/fuzz/corpus")
  if [ "$target" = fuzz_binary ]; then
    seeds=("$tessel_root/tests/fuzz/corpus-binary" "${seeds[@]}")
    [ -d "$shared_binary" ] && seeds+=("$shared_binary")
  fi
  if ! "$build/tests/fuzz/$target" "$corpus" "${seeds[@]}" \
      -dict="$tessel_root/tests/fuzz/${dict[$target]}" \
      -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" 2>"$build/$target.log"; then
    tail -n 40 "$build/$target.log" >&2
    echo "$target: finding kept in $build/fuzz-artifacts/" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
  fi
done
exit "$status"
