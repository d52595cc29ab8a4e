#!/usr/bin/env bash
# What a list read and a caller-list delete cost: callgrind's instructions per call of each list
# read, done by the library (loaded with dlopen, called by name) and by the same read on plain
# SQLite at its best, with the outputs and the database afterwards checked equal; then the heap a
# session uses in both ways (massif's peak); then the instructions and pages of each caller-list
# delete beside the same change on plain SQLite; and the write table of write_cost when the build
# has it.
#
#   bench/readcost.sh [BUILD]                     BUILD: the build folder (default build)
#   ITER=500 bench/readcost.sh                    more calls per read figure (default 200)
#   READCOST_OPS='pbread:idx inames:plain' bench/readcost.sh      some reads only
#   WITER=100 bench/readcost.sh                   more operations per delete figure (default 50)
#   WRITECOST_CALLS='255' WRITECOST_OPS='oldest type' bench/readcost.sh   some deletes only
#   READCOST_SECTIONS='deletes' bench/readcost.sh  some tables only (reads heap deletes writes)
#
# A read figure is (instructions of ITER calls - instructions of 0 calls) / ITER, every run on a
# fresh copy of the database. A delete figure is the instructions of WITER deletes alone (the
# rows are put back between them, uncounted, on the same connection, after one delete that
# prepares the statements) / WITER. A DIFFER or FAIL makes the exit status 1. Needs valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
iter="${ITER:-200}"
witer="${WITER:-50}"
sections=" ${READCOST_SECTIONS:-reads heap deletes writes} "
lib="$build/libdectlia.so.1"
driver="$build/bench/readcost"
writer="$build/bench/writecost"
command -v valgrind >/dev/null || { echo "readcost.sh: valgrind not found (.ci/deps --bench)" >&2; exit 1; }
[ -x "$driver" ] && [ -x "$writer" ] && [ -f "$lib" ] || { echo "readcost.sh: build first: no $driver, $writer or $lib" >&2; exit 1; }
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
case "$sections" in *" reads "*) ;; *) ops="" ;; esac
for item in $ops session:idx; do
  "$driver" make "${item%%:*}" "${item#*:}" "$tmp/${item%%:*}-${item#*:}.db" "$lib"
done

status=0
if [ -n "$ops" ]; then
measure raw session idx 0 || { cat "$tmp/err" >&2; exit 1; }
echo "instructions per call (callgrind; $iter calls minus 0 calls; SQLite $sqlite)"
printf '%-24s %10s %10s %8s  %s\n' op raw lib lib/raw sums
fi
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
if [[ "$sections" == *" heap "* ]]; then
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
fi

# ---- the caller-list deletes: instructions per delete and pages written ---------------------
# Each of the all-calls list's newest, middle and oldest call, every missed call (a whole type)
# and every call, in lists of WRITECOST_CALLS calls (IDs 1..N in time order, four types in turn).
# The plain way is the same change at its best: BEGIN IMMEDIATE, the delete, the IDs above the
# deleted one moved down (after a type, each call numbered by its place), COMMIT.
if [[ "$sections" == *" deletes "* ]]; then
echo
"$writer" make 1 "$tmp/version.db"
sqlite="$("$writer" run raw all "$tmp/version.db" 0 "$lib" | sed -n 's/^sqlite=\([^ ]*\) .*/\1/p')"
echo "instructions per delete (callgrind; the delete alone, mean of $witer; SQLite $sqlite)"
printf '%-24s %10s %10s %8s %12s  %s\n' op raw lib lib/raw "pages r/l" sums
for calls in ${WRITECOST_CALLS:-10 100 255}; do
  "$writer" make "$calls" "$tmp/calls-$calls.db"
  for op in ${WRITECOST_OPS:-newest middle oldest type all}; do
    declare -A per=() sums=()
    verdict=agree
    for mode in raw lib; do
      cp "$tmp/calls-$calls.db" "$tmp/run.db"
      if valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null --log-file="$tmp/vg.log" \
           "$writer" run "$mode" "$op" "$tmp/run.db" "$witer" "$lib" >"$tmp/out" 2>"$tmp/err"; then
        ir="$(sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' "$tmp/vg.log")"
        per[$mode]=$((ir / witer))
        sums[$mode]="$(sed -n 's/.* sum=\([0-9a-f]*\)$/\1/p' "$tmp/out")"
      else
        per[$mode]=""
        verdict="FAIL ($mode: $(head -c 200 "$tmp/err"))"
      fi
    done
    if [ "$verdict" = agree ] && [ "${sums[lib]}" != "${sums[raw]}" ]; then
      verdict="DIFFER (lib ${sums[lib]}, raw ${sums[raw]})"
    fi
    pages="$("$writer" pages "$op" "$tmp/calls-$calls.db" "$lib" 2>"$tmp/err" |
             awk '/db_pages=/ { sub("db_pages=", "", $2); p[$1] = $2 } END { printf "%s/%s", p["raw"], p["lib"] }')"
    [ "$verdict" = agree ] || status=1
    ratio="$(awk -v a="${per[lib]}" -v b="${per[raw]}" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2f", a / b }')"
    printf '%-24s %10s %10s %8s %12s  %s\n' "$op of $calls" "${per[raw]}" "${per[lib]}" "$ratio" "$pages" "$verdict"
  done
done
fi

# ---- the writes: commits and syncs per operation, from write_cost where the build has it ------
if [[ "$sections" == *" writes "* ]]; then
echo
write_cost="$(find "$build" -name write_cost -type f -perm -u+x 2>/dev/null | head -1)"
if [ -n "$write_cost" ]; then
  "$write_cost"
else
  echo "write table: skipped, no write_cost program in $build"
fi
fi
exit "$status"
