#!/bin/bash
# One shard of a zelvora-backtest sweep per task of a Slurm array job.
#
#   sbatch --array=1-N [--cpus-per-task=C] zelvora-sweep.sbatch OUTDIR SWEEP...
#
# SWEEP is what you would give zelvora-backtest for the whole sweep (data
# sets, range, grid and options); task K of the array runs share K of N of it
# with --threads C and writes OUTDIR/part-K.csv, or with ZELVORA_TOP=K only
# each data set's best K rows to OUTDIR/top-K.csv. When every task is done:
#
#   zelvora-backtest --merge OUTDIR/part-*.csv --top 20 --csv all.csv
#
# N is the array's highest task number; to run a failed task again alone, say
# how many there are: ZELVORA_SHARDS=N sbatch --array=K zelvora-sweep.sbatch OUTDIR SWEEP...
# ZELVORA_BACKTEST names the program when it is not the one on the PATH.
#SBATCH --job-name=zelvora-sweep
#SBATCH --output=zelvora-sweep-%A_%a.log
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=1-N $0 OUTDIR SWEEP-OPTIONS..." >&2
  exit 2
fi
out=$1
shift
task=${SLURM_ARRAY_TASK_ID:?submit this script as an array job: sbatch --array=1-N}
shards=${ZELVORA_SHARDS:-${SLURM_ARRAY_TASK_MAX:?}}
program=${ZELVORA_BACKTEST:-zelvora-backtest}

mkdir -p "$out"
if [ -n "${ZELVORA_TOP:-}" ]; then
  outputs=(--top "$ZELVORA_TOP" --top-csv "$out/top-$task.csv")
else
  outputs=(--csv "$out/part-$task.csv")
fi
exec "$program" "$@" --shard "$task/$shards" --threads "${SLURM_CPUS_PER_TASK:-1}" --progress \
  "${outputs[@]}"
