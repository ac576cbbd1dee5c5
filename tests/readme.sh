#!/usr/bin/env bash
# The README's examples, pasted into a shell as a reader would: every
# indented block of a section runs, in order, in one fresh bash at the top of
# a copy of the tree, with errexit and pipefail, so a command that fails or a
# pipeline that finds nothing fails the test.
#
# The copy: build/ holds the four programs and a copy of build/samples, so
# the examples write nothing into the real build; HOME is a scratch directory;
# the programs are also on the PATH under their names, as after installing.
# Around them:
#  - there is no display: zelvora exits 1 saying so once it has accepted its
#    arguments (a --chart it cannot have exits 2 before that), and that is
#    taken as success;
#  - sbatch runs the array's tasks one after the other here, and GNU parallel
#    runs its jobs here (its -S hosts, --workdir, -j, --return and --cleanup
#    change nothing on one machine), with /shared/data, the cluster's data
#    directory, standing for a copy of the samples;
#  - Quick start and Install build and install the tree: their programs are
#    checked to exist, not run.
# A block that cannot run here at all goes after a line `<!-- not run -->`;
# it is then only checked to be valid shell.
#
# Usage: readme.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
readme=$source/README.md

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for program in zelvora-headless zelvora-import zelvora-backtest; do
  [ -x "$build/$program" ] || fail "no $build/$program"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$work/top
mkdir -p "$top/build" "$work/bin" "$work/home"
cp -r "$build/samples" "$top/build/samples"
ln -s "$source/scripts" "$top/scripts"
ln -s "$source/docs" "$top/docs"
for program in zelvora-headless zelvora-import zelvora-backtest; do
  ln -s "$build/$program" "$top/build/$program"
  ln -s "$build/$program" "$work/bin/$program"
done

# zelvora without a display: its arguments accepted is success.
cat >"$work/bin/zelvora" <<EOF
#!/usr/bin/env bash
if [ ! -x "$build/zelvora" ]; then
  echo "readme test: zelvora was not built (ZELVORA_WINDOW=OFF); its line is not run" >&2
  exit 0
fi
env -u DISPLAY -u WAYLAND_DISPLAY "$build/zelvora" "\$@" 2>"$work/zelvora.err"
status=\$?
if [ \$status -eq 1 ] && grep -q "no display available" "$work/zelvora.err"; then exit 0; fi
cat "$work/zelvora.err" >&2
exit \$status
EOF
chmod +x "$work/bin/zelvora"
ln -s "$work/bin/zelvora" "$top/build/zelvora"

# sbatch --array=A-B|K [--cpus-per-task=C] SCRIPT ARGS...: the tasks in turn.
cat >"$work/bin/sbatch" <<'EOF'
#!/usr/bin/env bash
set -eu
array= cpus=1
while [[ $1 == --* ]]; do
  case $1 in
    --array=*) array=${1#--array=} ;;
    --cpus-per-task=*) cpus=${1#--cpus-per-task=} ;;
  esac
  shift
done
script=$1
shift
first=${array%-*} last=${array#*-}
for task in $(seq "$first" "$last"); do
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_MIN=$first SLURM_ARRAY_TASK_MAX=$last \
    SLURM_CPUS_PER_TASK=$cpus bash "$script" "$@" >"zelvora-sweep-0_$task.log" 2>&1
done
EOF
# parallel [options] COMMAND... ::: VALUES...: each value in place of {}.
cat >"$work/bin/parallel" <<'EOF'
#!/usr/bin/env bash
set -eu
while [[ $1 == -* ]]; do
  case $1 in
    --cleanup) shift ;;
    *) shift 2 ;;
  esac
done
command=()
while [ "$1" != ":::" ]; do command+=("$1"); shift; done
shift
for value in "$@"; do
  "${command[@]//\{\}/$value}"
done
EOF
chmod +x "$work/bin/sbatch" "$work/bin/parallel"
mkdir -p "$work/shared"
cp -r "$build/samples/data" "$work/shared/data"

# The blocks: blocks/NN holds section NN's runnable blocks, blocks/NN.notrun
# those marked not to run, blocks/NN.name its heading.
mkdir -p "$work/blocks"
awk -v dir="$work/blocks" '
  function flush() { if (block != "") printf "%s", block >> target; block = ""; inblock = 0 }
  /^## / { flush(); file = sprintf("%s/%02d", dir, ++n); print substr($0, 4) > (file ".name"); next }
  /^<!-- not run/ { notrun = 1; next }
  /^    / && !inblock && blank && file != "" { inblock = 1; target = notrun ? file ".notrun" : file; notrun = 0 }
  inblock && /^    / { block = block substr($0, 5) "\n"; blank = 0; next }
  inblock && /^$/ { block = block "\n"; blank = 1; next }
  inblock { flush() }
  { blank = ($0 == "") }
  END { flush() }
' "$readme"

ran=0
for name_file in "$work/blocks"/*.name; do
  section=${name_file%.name}
  name=$(cat "$name_file")
  for script in "$section" "$section.notrun"; do
    [ -s "$script" ] || continue
    bash -n "$script" || fail "README, $name: an example is not valid shell"
  done
  [ -s "$section" ] || continue
  case $name in
    "Quick start")
      [ -x "$source/scripts/run" ] && [ -x "$source/scripts/test" ] || fail "README, $name: scripts/run or scripts/test is missing"
      continue ;;
    Install)
      for tool in cmake cpack; do command -v $tool >/dev/null || fail "README, $name: $tool is not installed"; done
      continue ;;
  esac
  dir=$top
  if grep -q "zelvora-sweep.sbatch" "$section"; then
    dir=$work/cluster
    mkdir -p "$dir"
    cp "$source/docs/cluster/zelvora-sweep.sbatch" "$dir/"
  fi
  sed -i "s#/shared/data#$work/shared/data#g" "$section"
  (cd "$dir" && HOME=$work/home PATH="$work/bin:$PATH" timeout 300 bash -e -o pipefail "$section") \
    >"$work/out" 2>&1 || { cat "$work/out" >&2; echo "--- the example:" >&2; cat "$section" >&2
                           fail "README, $name: the example fails"; }
  ran=$((ran + 1))
done
[ "$ran" -ge 4 ] || fail "only $ran sections' examples ran: the README's blocks were not found"

# What the examples say they make is there.
[ -s "$top/build/samples/ttrc.csv" ] && [ -s "$top/build/samples/ttrc.png" ] ||
  fail "the backtesting example wrote no ttrc.csv and ttrc.png"
[ -s "$top/build/samples/pictures/msft-roc.png" ] && [ -s "$top/build/samples/pictures/usdchf.png" ] ||
  fail "the pictures examples wrote no pictures/msft-roc.png and pictures/usdchf.png"
[ "$(cat "$work/home/charts/DEFAULT.PTH")" = data/ ] || fail "the own-data example left no DEFAULT.PTH"
if grep -q "zelvora-sweep.sbatch" "$readme"; then
  [ -s "$work/cluster/all.csv" ] || fail "the cluster examples did not leave the merge's all.csv"
fi
echo "the README's examples ran ($ran sections)"
