#!/usr/bin/env bash
# A sweep on a real Slurm cluster: one node on 127.0.0.1, made from Debian's
# slurmctld, slurmd and munge with a configuration, key and state in a
# temporary directory (no cgroups: processes tracked through /proc, tasks not
# bound). The shards of a sweep go in as array jobs through the sbatch script
# that docs/cluster ships, once writing whole CSVs and once each data set's
# best rows; merged, they must be byte for byte the table and CSV of one run
# over the whole sweep. The daemons are stopped by the process ids this test
# started, whatever happens. A cluster that does not start fails the test: CI
# runs it as root with scripts/install-deps' packages.
# Usage: slurm.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
started=$(date +%s%N)

fail() {
  echo "FAIL: $*"
  exit 1
}
for program in munged mungekey slurmctld slurmd sbatch squeue sinfo scontrol python3; do
  command -v "$program" >/dev/null ||
    fail "$program is not installed; scripts/install-deps installs slurmd slurmctld slurm-client munge"
done
# A job's own variables, should this run inside one, must not reach sbatch.
while read -r name; do unset "$name"; done < <(compgen -e | grep '^SLURM_' || true)
[ "$(id -u)" -eq 0 ] || fail "slurmd runs jobs as their owner and so must run as root; run this test as root"

# A short path: the munge socket's name must fit a socket address.
work=$(mktemp -d /tmp/zelvora-slurm.XXXXXX)
chmod 755 "$work"
pids=()
stop_cluster() {
  local status=$?
  if [ $status -ne 0 ]; then
    for log in slurmctld.log slurmd.log munged.log; do
      [ -f "$work/$log" ] && { echo "--- $log"; tail -n 30 "$work/$log"; }
    done
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit $status
}
trap stop_cluster EXIT
trap 'exit 130' INT TERM

# Two free ports on 127.0.0.1, for the controller and the node daemon.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

mkdir -m 755 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key"
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" \
  --origin=127.0.0.1 >"$work/munged.log" 2>&1 &
pids+=($!)

host=$(hostname -s)
mkdir "$work/state" "$work/spool"
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=zelvora-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
# Twelve CPUs whatever the machine has (config_overrides), so that both arrays
# start in one pass of the scheduler: their tasks are short.
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=12 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=10 State=UP
CONF
for i in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done
[ -S "$work/munge/socket" ] || fail "munged did not make its socket"
slurmctld -D -i -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
for i in $(seq 300); do
  [ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] && break
  sleep 0.1
done
[ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] || fail "the node did not come up idle within 30 s"
up=$(date +%s%N)
echo "cluster up in $(((up - started) / 1000000)) ms"

# The sweep: every sample data set, four shards, so that shards begin and end
# inside data sets. Two arrays at once: whole CSVs on one core a task, and
# each data set's best 3 (ZELVORA_TOP) on two cores a task.
sweep=(--data "$build/samples/data/" --all --x 0:3:0.25 --y 10:90:10 --z 0,5,20)
shards=4
submit() {  # OUTDIR CPUS [NAME=VALUE...]
  local out=$1 cpus=$2
  shift 2
  mkdir -p "$out"
  (cd "$work" && env ZELVORA_BACKTEST="$build/zelvora-backtest" "$@" \
    sbatch --array=1-$shards --cpus-per-task="$cpus" --output="$out/task-%a.log" \
    "$src/docs/cluster/zelvora-sweep.sbatch" "$out" "${sweep[@]}")
}
job_ids=()
for kind in whole top; do
  if [ $kind = whole ]; then submitted=$(submit "$work/whole" 1); else submitted=$(submit "$work/top" 2 ZELVORA_TOP=3); fi
  echo "$submitted"
  job_ids+=("${submitted##* }")
  [[ "${job_ids[-1]}" =~ ^[0-9]+$ ]] || fail "sbatch did not say which job it submitted"
done
for i in $(seq 600); do
  [ -z "$(squeue -h -j "$(IFS=,; echo "${job_ids[*]}")" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(squeue -h -j "$(IFS=,; echo "${job_ids[*]}")")" ] || fail "the array jobs did not finish within 60 s"
for job in "${job_ids[@]}"; do
  echo "job $job: $(scontrol -o show job "$job" | grep -o 'JobState=[A-Z]*' | sort | uniq -c | xargs)"
  [ "$(scontrol -o show job "$job" | grep -c 'JobState=COMPLETED .*ExitCode=0:0')" -eq $shards ] ||
    { cat "$work"/*/task-*.log; fail "not every task of job $job completed with exit status 0"; }
done
grep -q "(.*, 2 threads)" "$work/top/task-1.log" ||
  { cat "$work/top/task-1.log"; fail "a task of two CPUs did not run two threads"; }
done_at=$(date +%s%N)
echo "arrays of $shards tasks done in $(((done_at - up) / 1000000)) ms"

"$build/zelvora-backtest" --merge "$work"/whole/part-*.csv --top 3 --csv "$work/merged.csv" >"$work/merged.txt"
"$build/zelvora-backtest" --merge "$work"/top/top-*.csv --top 3 >"$work/merged-top.txt"
"$build/zelvora-backtest" "${sweep[@]}" --top 3 --csv "$work/one.csv" >"$work/one.txt" 2>/dev/null
# The command under the table names the data directory only where it was given.
sed -i 's#^zelvora --data [^ ]* --chart #zelvora --chart #' "$work/one.txt"
cmp "$work/merged.csv" "$work/one.csv" || fail "the merged CSV differs from one run's"
cmp "$work/merged.txt" "$work/one.txt" || fail "the merged table differs from one run's"
cmp "$work/merged-top.txt" "$work/one.txt" || fail "the table merged from the best rows differs from one run's"
echo "merged $(($(wc -l <"$work/merged.csv") - 1)) rows, and the best 3 of each data set: table and CSV byte for byte one run's"
echo "slurm test took $((($(date +%s%N) - started) / 1000000)) ms"
