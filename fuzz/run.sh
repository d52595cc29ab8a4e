#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs every target for a bounded time, all at once, from the seed corpus in
# fuzz/corpus/<target>/ (new inputs go to build-fuzz/corpus/, the repository's seeds stay).
#
#   fuzz/run.sh            10 seconds per target (CI)
#   fuzz/run.sh 600        ten minutes per target
#   fuzz/run.sh 60 parse_string_fuzz      one target only
#
# Prints the executions per target and fails when a target finds a crash, a leak, undefined
# behaviour or a wrong result; the input that did it is kept in build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
shift || true
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

# clang 15 or later: the library's diagnostics use std::source_location.
pick_clang() {
  for v in 19 18 17 16 15; do
    if command -v "clang++-$v" >/dev/null && [ -d "/usr/lib/llvm-$v/lib/clang" ] &&
       ls /usr/lib/llvm-"$v"/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
      echo "$v"; return 0
    fi
  done
  return 1
}
if ! version="$(pick_clang)"; then
  echo "installing: clang-16 libclang-rt-16-dev"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev >/dev/null
  version="$(pick_clang)"
fi

symbolizer="/usr/lib/llvm-$version/bin/llvm-symbolizer"
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

mkdir -p "$build"
if ! { cmake -S "$root/fuzz" -B "$build" -DCMAKE_C_COMPILER="clang-$version" -DCMAKE_CXX_COMPILER="clang++-$version" \
         -DDECTLIA_WERROR="${DECTLIA_WERROR:-OFF}" &&
       cmake --build "$build" -j"$(nproc)"; } >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  echo "the fuzz targets do not build (log: $build/build.log)"
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

mkdir -p "$build/logs" "$build/findings"
run_one() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  local seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  # -close_fd_mask=3: what the library prints is silenced; the fuzzer's and the sanitizers'
  # reports still come through.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=3 \
      -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "${seeds[@]}" >"$build/logs/$t.log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=("$!")
  # No more targets at once than there are cores.
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 0.2; done
done

failed=0
printf '%-34s %14s %8s  %s\n' target executions corpus result
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  log="$build/logs/$t.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  units="$(find "$build/corpus/$t" -type f | wc -l)"
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    result="FOUND (see $log)"
    failed=1
  fi
  printf '%-34s %14s %8s  %s\n' "$t" "${runs:-?}" "$units" "$result"
done
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    if ls "$build/findings/$t"/* >/dev/null 2>&1; then
      echo "---- $t"
      grep -E 'ERROR|fuzz check failed|runtime error|SUMMARY' "$build/logs/$t.log" | head -5
      ls "$build/findings/$t"
    fi
  done
fi
exit "$failed"
