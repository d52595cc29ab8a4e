#!/usr/bin/env bash
# What a list read costs: callgrind's instructions per call of each list read, done by the
# library (loaded with dlopen, called by name) and by the same read on plain SQLite at its best,
# with the outputs and the database afterwards checked equal; then the heap a session uses in
# both ways (massif's peak), and the write table of write_cost when the build has it.
#
#   bench/readcost.sh [BUILD]                     BUILD: the build folder (default build)
#   ITER=500 bench/readcost.sh                    more calls per figure (default 200)
#   READCOST_OPS='pbread:idx inames:plain' bench/readcost.sh      some reads only
#
# Each figure is (instructions of ITER calls - instructions of 0 calls) / ITER, every run on a
# fresh copy of the database. A DIFFER or FAIL makes the exit status 1. Needs valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
iter="${ITER:-200}"
lib="$build/libdectlia.so.1"
driver="$build/bench/readcost"
command -v valgrind >/dev/null || { echo "readcost.sh: valgrind not found (.ci/deps --bench)" >&2; exit 1; }
[ -x "$driver" ] && [ -f "$lib" ] || { echo "readcost.sh: build first: no $driver or $lib" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The caller-list dates are local times: one fixed zone for every run.
export TZ='CET-1CEST,M3.5.0,M10.5.0/3'

# measure MODE OP FORM N: sets ir (instructions of the whole run) and sum; fails on an error
measure() {
  cp "$tmp/$2-$3.db" "$tmp/run.db"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$tmp/vg.log" \
    "$driver" run "$1" "$2" "$tmp/run.db" "$4" "$lib" >"$tmp/out" 2>"$tmp/err" || return 1
  ir="$(sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' "$tmp/vg.log")"
  sum="$(sed -n 's/.* sum=\([0-9a-f]*\)$/\1/p' "$tmp/out")"
  sqlite="$(sed -n 's/^sqlite=\([^ ]*\) .*/\1/p' "$tmp/out")"
  [ -n "$ir" ] && [ -n "$sum" ]
}

ops="${READCOST_OPS:-pbread:plain pbread_end:plain pbread:idx pbread_end:idx inames:plain clist:plain clist:idx}"
for item in $ops session:idx; do
  "$driver" make "${item%%:*}" "${item#*:}" "$tmp/${item%%:*}-${item#*:}.db" "$lib"
done

status=0
measure raw inames plain 0 || { cat "$tmp/err" >&2; exit 1; }
echo "instructions per call (callgrind; $iter calls minus 0 calls; SQLite $sqlite)"
printf '%-24s %10s %10s %8s  %s\n' op raw lib lib/raw sums
for item in $ops; do
  op="${item%%:*}" form="${item#*:}" label="${item%%:*}"
  case "$op:$form" in
    pbread*:idx) label="$op (order idx)" ;;
    clist:idx) label="$op (pbook idx)" ;;
  esac
  declare -A per=() sums=()
  verdict=agree
  for mode in raw lib; do
    if measure "$mode" "$op" "$form" 0 && base="$ir" && measure "$mode" "$op" "$form" "$iter"; then
      per[$mode]=$(((ir - base) / iter))
      sums[$mode]="$sum"
    else
      per[$mode]=""
      verdict="FAIL ($mode: $(head -c 200 "$tmp/err"))"
    fi
  done
  if [ "$verdict" = agree ] && [ "${sums[lib]}" != "${sums[raw]}" ]; then
    verdict="DIFFER (lib ${sums[lib]}, raw ${sums[raw]})"
  fi
  [ "$verdict" = agree ] || status=1
  ratio="$(awk -v a="${per[lib]}" -v b="${per[raw]}" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2f", a / b }')"
  printf '%-24s %10s %10s %8s  %s\n' "$label" "${per[raw]}" "${per[lib]}" "$ratio" "$verdict"
done

# ---- the heap of a session: massif's peak (useful bytes and the allocator's overhead) --------
echo
echo "heap of a session (massif peak: open, phonebook read at both ends, caller list, internal names, close)"
printf '%-24s %10s %10s %10s\n' way heap overhead total
for mode in raw lib; do
  cp "$tmp/session-idx.db" "$tmp/run.db"
  valgrind --tool=massif --massif-out-file="$tmp/massif.$mode" --log-file="$tmp/vg.log" \
    "$driver" run "$mode" session "$tmp/run.db" 1 "$lib" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  awk -v way="$( [ "$mode" = raw ] && echo 'plain SQLite' || echo 'library')" '
    /^mem_heap_B=/ { h = substr($0, 12) }
    /^mem_heap_extra_B=/ { x = substr($0, 18); if (h + x > best) { best = h + x; bh = h; bx = x } }
    END { printf "%-24s %10d %10d %10d\n", way, bh, bx, best }' "$tmp/massif.$mode"
done

# ---- the writes: commits and syncs per operation, from write_cost where the build has it ------
echo
write_cost="$(find "$build" -name write_cost -type f -perm -u+x 2>/dev/null | head -1)"
if [ -n "$write_cost" ]; then
  "$write_cost"
else
  echo "write table: skipped, no write_cost program in $build"
fi
exit "$status"
