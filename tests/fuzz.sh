#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in BUILD_DIR/fuzz-build and
# runs each for a bounded time (ZELVORA_FUZZ_SECONDS, default 10), its corpus
# seeded from the bundled samples. A crash, a hang or a run past its memory
# limit fails the test; the input that did it is left in BUILD_DIR/fuzz-build.
# Usage: fuzz.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
seconds=${ZELVORA_FUZZ_SECONDS:-10}

if grep -q '^ZELVORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "fuzz: not run from the sanitizer build; the normal build runs it"
  exit 0
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzz targets not run"
  exit 0
fi

out=$build/fuzz-build
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DZELVORA_SANITIZE=ON -DZELVORA_FUZZ=ON -DZELVORA_WERROR=ON \
  -DZELVORA_WINDOW=OFF -DZELVORA_TESTS=OFF -DZELVORA_BENCH=OFF >/dev/null
# ctest runs other tests beside this one: the build takes the cores they
# leave, starting no new compile while the load is above the number of cores.
cores=$(nproc)
cmake --build "$out" --target zelvora_fuzz_targets -- -j "$cores" -l "$cores"

status=0
while IFS=$'\t' read -r exe seeds; do
  [ -n "$exe" ] || continue
  name=$(basename "$exe")
  corpus=$out/corpus/$name
  mkdir -p "$corpus"
  IFS=';' read -r -a seedList <<<"$seeds"
  for seed in "${seedList[@]}"; do
    [ -e "$seed" ] || continue
    while IFS= read -r -d '' file; do
      head -n 40 "$file" | head -c 4096 >"$corpus/seed-$(basename "$file")"
    done < <(find "$seed" -type f -print0)
  done
  echo "fuzz: $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$exe" "$corpus" -max_total_time="$seconds" -max_len=4096 \
      -timeout=10 -rss_limit_mb=1024 -artifact_prefix="$out/$name-" -print_final_stats=1 \
      2>"$out/$name.log"; then
    echo "fuzz: $name failed; its log:"
    tail -n 60 "$out/$name.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$out/$name.log" || true
  fi
done <"$out/fuzz/targets.txt"
exit $status
