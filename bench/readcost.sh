#!/usr/bin/env bash
# The repository's cost table: callgrind's instructions per operation of each list read and of
# each write, done by the library (loaded with dlopen, called by name) and by the same work on
# plain SQLite at its best, with the outputs and the database afterwards checked equal, and the
# ratio beside its bound; the heap a session uses in both ways (massif's peak); and the commits,
# syncs and pages of every operation from write_cost when the build has it.
#
#   bench/readcost.sh [--check] [BUILD]           BUILD: the build folder (default build)
#   ITER=500 bench/readcost.sh                    more calls per read figure (default 200)
#   READCOST_OPS='pbread:idx clist:idx:255' bench/readcost.sh     some reads only
#   WITER=100 bench/readcost.sh                   more operations per write figure (default 50)
#   WRITECOST_OPS='add:199 middle:255' bench/readcost.sh          some writes only
#   READCOST_SECTIONS='writes' bench/readcost.sh  some tables only (reads heap writes flash)
#
# A read figure is (instructions of ITER calls - instructions of 0 calls) / ITER, every run on a
# fresh copy of the database. A write figure is the instructions of WITER operations alone (the
# rows are put back between them, uncounted, on the same connection, after one operation that
# prepares the statements) / WITER. Each row has its bound: a read may cost 1.1 times its plain
# form, a write 1.2 times, the heap of a session 1.02 times. A DIFFER or FAIL makes the exit
# status 1; with --check (CI) so does a ratio above its bound (OVER). Needs valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
build="$(cd "${1:-$root/build}" && pwd)"
iter="${ITER:-200}"
witer="${WITER:-50}"
sections=" ${READCOST_SECTIONS:-reads heap writes flash} "
read_bound=1.10 write_bound=1.20 heap_bound=1.02
lib="$build/libdectlia.so.1"
driver="$build/bench/readcost"
writer="$build/bench/writecost"
command -v valgrind >/dev/null || { echo "readcost.sh: valgrind not found (.ci/deps --bench)" >&2; exit 1; }
[ -x "$driver" ] && [ -x "$writer" ] && [ -f "$lib" ] || { echo "readcost.sh: build first: no $driver, $writer or $lib" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The caller-list dates are local times: one fixed zone for every run.
export TZ='CET-1CEST,M3.5.0,M10.5.0/3'

status=0
# verdict LIB RAW BOUND: sets ratio and, when the ratio passes the bound, appends OVER to verdict
# (which fails the run with --check).
judge() {
  ratio="$(awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2f", a / b }')"
  if [ "$ratio" != - ] && awk -v r="$ratio" -v b="$3" 'BEGIN { exit !(r > b) }'; then
    verdict="$verdict OVER"
    [ "$check" = 1 ] && status=1
  fi
  return 0
}

# measure MODE OP DB N: sets ir (instructions of the whole run) and sum; fails on an error
measure() {
  cp "$3" "$tmp/run.db"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$tmp/vg.log" \
    "$driver" run "$1" "$2" "$tmp/run.db" "$4" "$lib" >"$tmp/out" 2>"$tmp/err" || return 1
  ir="$(sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' "$tmp/vg.log")"
  sum="$(sed -n 's/.* sum=\([0-9a-f]*\)$/\1/p' "$tmp/out")"
  sqlite="$(sed -n 's/^sqlite=\([^ ]*\) .*/\1/p' "$tmp/out")"
  [ -n "$ir" ] && [ -n "$sum" ]
}

# ---- the reads --------------------------------------------------------------------------------
# OP:FORM[:CALLS]: the phonebook read at both ends of 255 entries, the internal names, the
# missed calls (window 1..5) of lists of CALLS calls; FORM plain without the phonebook's indexes,
# idx with those of the schema.
ops="${READCOST_OPS:-pbread:plain pbread_end:plain pbread:idx pbread_end:idx inames:plain clist:plain:99 clist:idx:10 clist:idx:50 clist:idx:100 clist:idx:255}"
case "$sections" in *" reads "*) ;; *) ops="" ;; esac
db_of() { echo "$tmp/${1//:/-}.db"; }
for item in $ops session:idx; do
  IFS=: read -r op form calls <<<"$item"
  "$driver" make "$op" "$form" "$(db_of "$item")" "$lib" ${calls:+"$calls"}
done

if [ -n "$ops" ]; then
measure raw session "$(db_of session:idx)" 0 || { cat "$tmp/err" >&2; exit 1; }
echo "instructions per call (callgrind; $iter calls minus 0 calls; SQLite $sqlite)"
printf '%-24s %10s %10s %8s %6s  %s\n' op raw lib lib/raw bound sums
fi
for item in $ops; do
  IFS=: read -r op form calls <<<"$item"
  label="$op"
  case "$op:$form" in
    pbread*:idx) label="$op (order idx)" ;;
    clist:idx) label="$op $calls (pbook idx)" ;;
    clist:*) label="$op $calls" ;;
  esac
  declare -A per=() sums=()
  verdict=agree
  for mode in raw lib; do
    if measure "$mode" "$op" "$(db_of "$item")" 0 && base="$ir" && measure "$mode" "$op" "$(db_of "$item")" "$iter"; then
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
  judge "${per[lib]}" "${per[raw]}" "$read_bound"
  printf '%-24s %10s %10s %8s %6s  %s\n' "$label" "${per[raw]}" "${per[lib]}" "$ratio" "$read_bound" "$verdict"
done

# ---- startup: the whole run of one phonebook read, from the program's start and the dlopen
# of the library (both ways load it) through the open to the first read and its prepares ------
if [ -n "$ops" ]; then
  declare -A total=()
  verdict=agree
  for mode in raw lib; do
    if measure "$mode" pbread "$(db_of session:idx)" 1; then total[$mode]="$ir" sums[$mode]="$sum"; else total[$mode]=""; verdict=FAIL; fi
  done
  [ "$verdict" = agree ] && [ "${sums[lib]}" != "${sums[raw]}" ] && verdict=DIFFER
  [ "$verdict" = agree ] || status=1
  judge "${total[lib]}" "${total[raw]}" "$read_bound"
  printf '%-24s %10s %10s %8s %6s  %s\n' "startup to first pbread" "${total[raw]}" "${total[lib]}" "$ratio" "$read_bound" "$verdict"
fi

# ---- the heap of a session: massif's peak (useful bytes and the allocator's overhead) --------
if [[ "$sections" == *" heap "* ]]; then
echo
echo "heap of a session (massif peak: open, phonebook read at both ends, caller list, internal names, close)"
printf '%-24s %10s %10s %10s\n' way heap overhead total
declare -A peak=()
for mode in raw lib; do
  cp "$(db_of session:idx)" "$tmp/run.db"
  valgrind --tool=massif --massif-out-file="$tmp/massif.$mode" --log-file="$tmp/vg.log" \
    "$driver" run "$mode" session "$tmp/run.db" 1 "$lib" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  line="$(awk -v way="$( [ "$mode" = raw ] && echo 'plain SQLite' || echo 'library')" '
    /^mem_heap_B=/ { h = substr($0, 12) }
    /^mem_heap_extra_B=/ { x = substr($0, 18); if (h + x > best) { best = h + x; bh = h; bx = x } }
    END { printf "%-24s %10d %10d %10d\n", way, bh, bx, best }' "$tmp/massif.$mode")"
  echo "$line"
  peak[$mode]="$(awk '{ print $NF }' <<<"$line")"
done
verdict=""
judge "${peak[lib]}" "${peak[raw]}" "$heap_bound"
printf '%-24s %32s  (bound %s)%s\n' library/plain "$ratio" "$heap_bound" "$verdict"
fi

# ---- the writes: instructions per operation and pages written --------------------------------
# OP:SIZE. The phonebook (SIZE entries of handset 1, ids 1..SIZE, every third shared with
# handset 2, the schema's indexes): add, the add of an entry; copy, the whole phonebook copied to
# handsets 2 and 3; share, shared with handset 4; search, the letter search for j; delete and
# delete_shared, the entry delete of an own and of a shared entry of the window 1..7 the handset
# was shown. The caller list (SIZE calls, IDs 1..SIZE in time order, the four types in turn):
# store, a call stored; newest, middle and oldest, the delete of that call of the all-calls list;
# type, of every missed call; all, of every call. The plain way is the same change at its best
# (bench/writecost.cpp), with the library's trace lines.
if [[ "$sections" == *" writes "* ]]; then
wops="${WRITECOST_OPS:-add:0 add:100 add:199 copy:50 copy:100 copy:200 share:50 share:100 share:200 search:10 search:50 search:100 search:200 delete:10 delete:50 delete:100 delete:200 delete_shared:10 delete_shared:50 delete_shared:100 delete_shared:200 store:10 store:255 newest:10 newest:50 newest:100 newest:255 middle:10 middle:50 middle:100 middle:255 oldest:10 oldest:50 oldest:100 oldest:255 type:10 type:50 type:100 type:255 all:10 all:50 all:100 all:255}"
echo
"$writer" make calls 1 "$tmp/version.db"
sqlite="$("$writer" run raw all "$tmp/version.db" 0 "$lib" | sed -n 's/^sqlite=\([^ ]*\) .*/\1/p')"
echo "instructions per write (callgrind; the operation alone, mean of $witer; SQLite $sqlite)"
printf '%-24s %10s %10s %8s %6s %10s  %s\n' op raw lib lib/raw bound "pages r/l" sums
for item in $wops; do
  IFS=: read -r op size <<<"$item"
  case "$op" in
    add|copy|share|search|delete|delete_shared) kind=book ;;
    *) kind=calls ;;
  esac
  db="$tmp/$kind-$size.db"
  [ -f "$db" ] || "$writer" make "$kind" "$size" "$db"
  case "$op" in
    add) label="add into $size" ;;
    search) label="search in $size" ;;
    store) label="store into $size" ;;
    *) label="$op of $size" ;;
  esac
  declare -A per=() sums=() commits=()
  verdict=agree
  for mode in raw lib; do
    cp "$db" "$tmp/run.db"
    if valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null --log-file="$tmp/vg.log" \
         "$writer" run "$mode" "$op" "$tmp/run.db" "$witer" "$lib" >"$tmp/out" 2>"$tmp/err"; then
      ir="$(sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' "$tmp/vg.log")"
      per[$mode]=$((ir / witer))
      sums[$mode]="$(sed -n 's/.* sum=\([0-9a-f]*\)$/\1/p' "$tmp/out")"
      commits[$mode]="$(sed -n 's/.* commits=\([0-9]*\) .*/\1/p' "$tmp/out")"
    else
      per[$mode]=""
      verdict="FAIL ($mode: $(head -c 200 "$tmp/err"))"
    fi
  done
  if [ "$verdict" = agree ] && [ "${sums[lib]}" != "${sums[raw]}" ]; then
    verdict="DIFFER (lib ${sums[lib]}, raw ${sums[raw]})"
  elif [ "$verdict" = agree ] && [ "${commits[lib]}" != "${commits[raw]}" ]; then
    verdict="DIFFER (commits: lib ${commits[lib]}, raw ${commits[raw]})"
  fi
  pages="$("$writer" pages "$op" "$db" "$lib" 2>"$tmp/err" |
           awk '/db_pages=/ { sub("db_pages=", "", $2); p[$1] = $2 } END { printf "%s/%s", p["raw"], p["lib"] }')"
  [ "$verdict" = agree ] || status=1
  judge "${per[lib]}" "${per[raw]}" "$write_bound"
  printf '%-24s %10s %10s %8s %6s %10s  %s\n' "$label" "${per[raw]}" "${per[lib]}" "$ratio" "$write_bound" "$pages" "$verdict"
done
fi

# ---- commits, syncs and pages per operation, from write_cost where the build has it ----------
if [[ "$sections" == *" flash "* ]]; then
echo
write_cost="$(find "$build" -name write_cost -type f -perm -u+x 2>/dev/null | head -1)"
if [ -n "$write_cost" ]; then
  "$write_cost" || status=1
else
  echo "write table: skipped, no write_cost program in $build"
fi
fi
exit "$status"
