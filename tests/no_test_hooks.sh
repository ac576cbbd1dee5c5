#!/usr/bin/env bash
# A build without -DZELVORA_TEST_HOOKS=ON (Release, a packager's, what users
# install) holds no fault injection: no hook's variable name is in any of its
# programs, so no environment can make an installed program kill itself, fail
# a write or interrupt a run. The names are those the sources pass to
# ZELVORA_TEST_HOOK_NUMBER. A build with the hooks skips this test.
# Usage: no_test_hooks.sh [BUILD_DIR [SOURCE_DIR]]   (default: build and .)
set -euo pipefail
build=${1:-build}
src=${2:-.}

if grep -q '^ZELVORA_TEST_HOOKS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: $build is built with the test hooks"
  exit 77
fi
mapfile -t names < <(grep -rhE 'ZELVORA_TEST_HOOK_NUMBER\("[A-Z0-9_]+"\)' "$src" \
                       --include='*.cpp' --include='*.h' --exclude-dir=build\* |
                     grep -vE '^[[:space:]]*//' |
                     grep -oE 'ZELVORA_TEST_HOOK_NUMBER\("[A-Z0-9_]+"\)' |
                     sed -E 's/.*\("([A-Z0-9_]+)"\)/\1/' | sort -u)
[ ${#names[@]} -gt 0 ] || { echo "no hook names found in $src"; exit 1; }
programs=()
for program in zelvora zelvora-headless zelvora-import zelvora-backtest; do
  [ -x "$build/$program" ] && programs+=("$build/$program")
done
[ ${#programs[@]} -gt 0 ] || { echo "no programs in $build"; exit 1; }

status=0
for program in "${programs[@]}"; do
  found=$(strings -a "$program" | grep -oE "$(IFS='|'; echo "${names[*]}")|ZELVORA_TEST_HOOK" | sort -u || true)
  if [ -n "$found" ]; then
    echo "$program holds test hooks: $found"
    status=1
  fi
done
[ $status -eq 0 ] && echo "no test hook (${names[*]}) in ${programs[*]##*/}"
exit $status
