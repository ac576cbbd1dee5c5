#!/usr/bin/env bash
# Sweep benchmark: zelvora-backtest against the Python tools traders use for
# the same job, on the same data, grid and cores, in one run:
#   zelvora  zelvora-backtest, whole process (median of RUNS, default 5)
#   numba    bench/peers/sweep.py numba: a numba-jitted loop of the same rules,
#            parallel over the combinations on the same number of threads;
#            its sweep alone, the compile excluded
#   python   bench/peers/sweep.py python: plain Python as event-driven
#            backtesting libraries run a strategy (a bar handed to the
#            strategy's next() each day, a broker object booking the trades),
#            over as many processes; it runs every EVERY-th combination and
#            its time is scaled to the whole grid
#   loop     the same rules as one bare Python function, no objects: the
#            fastest plain Python, for comparison
# Grids: small, 10^6 combinations over a 300-day window of USDCHF (records
# 1000-1300); large, 10^5 combinations over the 5550-day TTRC sample;
# million, 10^6 combinations with x from 0.05 to 5 and z up to 19.8 over
# USDCHF's last 300 records. Then zelvora-backtest alone with a stop that
# slows down (z 50) beside one that does not (z 0), 10^5 combinations over
# TTRC.
# The table gives wall and CPU seconds (user + system, all threads) and the
# ratio of each peer to zelvora-backtest; the best combination of each tool
# shows that they ran the same rules.
# Installs python3-numba and python3-numpy if missing (for this benchmark
# only). Usage: bench/sweep.sh [BUILD_DIR]   (default: build; a normal build)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
. "$top/bench/common.sh"
runs=${RUNS:-5}
threads=${THREADS:-$(nproc)}

install_peers python3-numba python3-numpy
require_normal_build "$build" sweep.sh
cmake --build "$build" -j 2 --target zelvora-backtest zelvora_samples >/dev/null 2>&1
data="$build/samples/data/"
peer="$top/bench/peers/sweep.py"

# name  data set  csv              from  to    x              y        z            python: every
grids=("small   USDCHF usdchf         1000 1300 0:0.99:0.01    1:100:1  0:9.9:0.1    1000"
       "large   TTRC   ttrc-generated 2    5551 0:4.95:0.05    1:100:1  0:0.9:0.1    100"
       "million USDCHF usdchf         1004 1303 0.05:5:0.05    1:100:1  0:19.8:0.2   1000")

# wall and CPU seconds of one whole process: "WALL CPU"
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.4f %.4f\n", $1, $2 + $3}'
}

# The median wall and CPU seconds of RUNS whole processes: "WALL CPU"
median_of_runs() {
  local walls=() cpus=() wall cpu r
  for ((r = 0; r < runs; r++)); do
    read -r wall cpu < <(measure "$@")
    walls+=("$wall"); cpus+=("$cpu")
  done
  printf '%s %s\n' \
    "$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" \
    "$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); $threads threads; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '| grid | tool | combinations run | wall s | CPU s | wall s, whole grid | CPU s, whole grid | wall x zelvora | CPU x zelvora | best |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|---:|---|\n'
for g in "${grids[@]}"; do
  read -r name set csv from to x y z every <<<"$g"
  args=(--data "$data" "$set" --from "$from" --to "$to" --x "$x" --y "$y" --z "$z" --top 1 --threads "$threads")
  read -r zwall zcpu < <(median_of_runs "$build/zelvora-backtest" "${args[@]}")
  best=$("$build/zelvora-backtest" "${args[@]}" 2>/dev/null | awk 'NR==2 {printf "x %s y %s z %s total+open %s", $5, $6, $7, $15}')
  total=$("$build/zelvora-backtest" "${args[@]}" 2>&1 >/dev/null | sed -n 's/.*: \([0-9]*\) combinations.*/\1/p')
  printf '| %s | zelvora | %s | %s | %s | %s | %s | 1 | 1 | %s |\n' "$name" "$total" "$zwall" "$zcpu" "$zwall" "$zcpu" "$best"
  for tool in numba python loop; do
    extra=("$threads")
    [ "$tool" != numba ] && extra+=("$every")
    IFS=$'\t' read -r _ count wall swall cpu scpu pbest < <(/usr/bin/python3 "$peer" "$tool" "$top/samples/csv/$csv.csv" "$from" "$to" "$x" "$y" "$z" "${extra[@]}")
    awk -v n="$name" -v t="$tool" -v c="$count" -v w="$wall" -v sw="$swall" -v u="$cpu" -v su="$scpu" \
        -v zw="$zwall" -v zc="$zcpu" -v b="$pbest" \
        'BEGIN {printf "| %s | %s | %s | %.4f | %.4f | %.3f | %.3f | %.1f | %.1f | %s |\n", n, t, c, w, u, sw, su, sw / zw, su / zc, b}'
  done
done
echo
echo "numba: the sweep alone, after its compile; python and loop: the sampled combinations, scaled to the whole grid."
echo
echo "A stop that slows down against one that does not: zelvora-backtest, TTRC, x 0:4.99:0.01, y 1:200:1"
echo
printf '| z | wall s | CPU s | wall x z 0 | CPU x z 0 |\n'
printf '|---:|---:|---:|---:|---:|\n'
for z in 0 50; do
  read -r wall cpu < <(median_of_runs "$build/zelvora-backtest" --data "$data" TTRC --x 0:4.99:0.01 --y 1:200:1 --z "$z" --top 1 --threads "$threads")
  [ "$z" = 0 ] && { wall0=$wall; cpu0=$cpu; }
  awk -v z="$z" -v w="$wall" -v c="$cpu" -v w0="$wall0" -v c0="$cpu0" \
    'BEGIN {printf "| %s | %.4f | %.4f | %.2f | %.2f |\n", z, w, c, w / w0, c / c0}'
done
