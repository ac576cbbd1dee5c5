#!/usr/bin/env bash
# Whole-process benchmark: Zelvora against its peers and against the floor.
# The job: msft, a 200-day window, and usdchf, a 300-day window, each drawn as
# a chart with the 14-day rate of change and written as one 640x480 PNG:
#   zelvora     zelvora-headless selecting the data set, loading the window,
#               drawing the chart, running the rate of change, final snapshot
#   floor       bench/floor: parse the CSV window, rasterise, 4-bit PNG, no text
#   gnuplot     bench/peers/chart.gp (png terminal, financebars)
#   matplotlib  bench/peers/chart.py (Agg, vlines and hlines)
# Each tool runs as a whole process: a warm-up, then RUNS rounds (default 11)
# with the tools alternating; the table gives the median wall time, the
# fastest run, the peak RSS and the ratio to Zelvora, then the median CPU time
# (user + system) and its ratio, which a busy machine disturbs less.
# Installs gnuplot-nox and python3-matplotlib if missing (for this benchmark
# only). Usage: bench/run.sh [BUILD_DIR]   (default: build; a normal build)
# FLOOR_ONLY=1 runs only Zelvora and the floor, which makes hundreds of
# rounds cheap: FLOOR_ONLY=1 RUNS=301 bench/run.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
. "$top/bench/common.sh"
runs=${RUNS:-11}

floor_only=${FLOOR_ONLY:-0}
peers=(gnuplot-nox python3-matplotlib)
[ "$floor_only" = 1 ] && peers=()
install_peers "${peers[@]}"
require_normal_build "$build" run.sh
cmake --build "$build" -j 2 --target zelvora-headless zelvora_samples >/dev/null 2>&1

out=$(mktemp -d /tmp/zelvora-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
cc -O2 -o "$out/floor" "$top/bench/floor/floor.c" -lpng -lz
cc -O2 -o "$out/spawn_time" "$top/bench/spawn_time.c"

# A private copy of the samples as Zelvora's working directory.
mkdir -p "$out/work/data"
cp "$build/samples/DEFAULT.PTH" "$out/work/"
cp "$build/samples/data/BASENAME" "$build"/samples/data/*.hdr "$build"/samples/data/*.ndx "$out/work/data/"

# Record r of a data set is data row r - 1 of its CSV, file line r.
#        name    set csv     start end
jobs=("msft-200   1 msft   50   250"
      "usdchf-300 2 usdchf 1000 1300")
: >"$out/jobs"
for job in "${jobs[@]}"; do
  read -r name number csv start end <<<"$job"
  sed -n "1p;${start},${end}p" "$top/samples/csv/$csv.csv" >"$out/$name.csv"
  printf ' C%s{enter}%s{enter}%s{enter}R14{enter}\n' "$number" "$start" "$end" >"$out/$name.script"
  mkdir -p "$out/$name"
  tab=$'\t'
  {
    echo "$name"
    echo "zelvora${tab}$out/work${tab}$build/zelvora-headless${tab}--script${tab}$out/$name.script${tab}--out${tab}$out/$name"
    echo "floor${tab}$out${tab}$out/floor${tab}$out/$name.csv${tab}$out/$name/floor.png"
    [ "$floor_only" = 1 ] || echo "gnuplot${tab}$out${tab}gnuplot${tab}-e${tab}in='$out/$name.csv'; out='$out/$name/gnuplot.png'${tab}$top/bench/peers/chart.gp"
    [ "$floor_only" = 1 ] || echo "matplotlib${tab}$out${tab}/usr/bin/python3${tab}$top/bench/peers/chart.py${tab}$out/$name.csv${tab}$out/$name/matplotlib.png"
    echo
  } >>"$out/jobs"
done

python3 "$top/bench/measure.py" "$out/spawn_time" "$runs" "$out/jobs" >"$out/table"

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); $runs runs each"
echo
printf '| job | tool | median ms | fastest ms | peak RSS MiB | x Zelvora | CPU ms | CPU x Zelvora |\n'
printf '|---|---|---:|---:|---:|---:|---:|---:|\n'
awk -F'\t' '{printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8}' "$out/table"
echo
awk -F'\t' '
  { ratio[$1, $2] = $6; cpu[$1, $2] = $8; rss[$1, $2] = $5; jobs[$1] = 1 }
  END {
    for (j in jobs) {
      printf "%s: Zelvora %.2fx the floor'"'"'s CPU time (target <= 1): %s\n", j, 1 / cpu[j, "floor"], (1 / cpu[j, "floor"] <= 1 ? "met" : "NOT met")
      printf "%s: Zelvora %.2fx the floor'"'"'s wall time\n", j, 1 / ratio[j, "floor"]
      if ((j, "gnuplot") in ratio) {
        printf "%s: gnuplot %.1fx Zelvora (target >= 7): %s\n", j, ratio[j, "gnuplot"], (ratio[j, "gnuplot"] >= 7 ? "met" : "NOT met")
        printf "%s: matplotlib %.1fx Zelvora (target >= 100): %s\n", j, ratio[j, "matplotlib"], (ratio[j, "matplotlib"] >= 100 ? "met" : "NOT met")
      }
      printf "%s: Zelvora peak RSS %.1f MiB (target < 16): %s\n", j, rss[j, "zelvora"], (rss[j, "zelvora"] < 16 ? "met" : "NOT met")
    }
  }' "$out/table" | sort
