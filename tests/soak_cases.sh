#!/usr/bin/env bash
# Key scripts that once broke zelvora-headless, kept in tests/soak_cases: each
# NAME.script runs over the data variant named in NAME.variant, with the soak's
# checks (exit status 0, no sanitizer report, data files untouched, DEFAULT.PTH
# as the keys leave it).
# Usage: soak_cases.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
status=0
for script in "$src"/tests/soak_cases/*.script; do
  variant=$(cat "${script%.script}.variant")
  if ! python3 "$src/tests/soak/soak" --headless "$build/zelvora-headless" --samples "$build/samples/data" \
      --variant "$variant" --replay "$script" 2>/dev/null; then
    echo "soak case $(basename "$script") failed"
    status=1
  fi
done
exit $status
