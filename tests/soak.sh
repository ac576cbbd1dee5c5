#!/usr/bin/env bash
# Soak: seeded random key scripts walk every screen of zelvora-headless over the
# sample data and over damaged copies of it (tests/soak/soak). Bounded: a fixed
# run of seeds, fewer under the sanitizer build, whose runs are slower. Failing
# scripts are kept in BUILD_DIR/soak-failures with the command that replays them.
# SOAK_SEED and SOAK_COUNT choose other seeds or another count; for a long run
# use tests/soak/soak --minutes N directly.
# Usage: soak.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)

if grep -q '^ZELVORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  count=${SOAK_COUNT:-400}
  seed=${SOAK_SEED:-500000}
else
  count=${SOAK_COUNT:-3000}
  seed=${SOAK_SEED:-1}
fi
exec python3 "$src/tests/soak/soak" --headless "$build/zelvora-headless" --samples "$build/samples/data" \
  --count "$count" --seed "$seed" --keep "$build/soak-failures"
