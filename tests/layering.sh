#!/usr/bin/env bash
# The folders depend downwards only, in the order the Layout drawing of
# docs/development.md shows: an #include "folder/..." may name the file's own
# folder or a folder of a lower rank, never one of the same rank or above. The one exception the
# drawing shows: backtest/ takes the break-out engine (trading/breakout_rules.h)
# and nothing else of trading/.
# Usage: layering.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
src=$(cd "$2" && pwd)

declare -A rank=(
  [platform]=0
  [formats]=1 [backends]=1
  [model]=2 [import]=2
  [data]=3 [chart]=3
  [indicators]=4
  [trading]=5
  [app]=6 [backtest]=6
  [cmd]=7
)

status=0
cd "$src"
# The ranks below are read off the drawing; a folder it no longer shows means
# the two have parted.
drawing=$(awk '/^## Layout/ { layout = 1 } layout && /^```/ { if (inside) exit; inside = 1; next } inside' docs/development.md)
for folder in "${!rank[@]}"; do
  if ! grep -qE "(^|[ │├─▼])$folder/ " <<<"$drawing"; then
    echo "docs/development.md: the Layout drawing does not show $folder/"
    status=1
  fi
done
for folder in "${!rank[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line target; do
    to=${target%%/*}
    [ -n "${rank[$to]+x}" ] || continue       # the build's generated headers, system headers
    [ "$to" = "$folder" ] && continue
    [ "$folder" = backtest ] && [ "$target" = trading/breakout_rules.h ] && continue
    if [ "${rank[$to]}" -ge "${rank[$folder]}" ] || { [ "$folder" = backtest ] && [ "$to" = trading ]; }; then
      echo "$file:$line includes $target: $to/ is not below $folder/"
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z_]+/[^"]+"' "$folder" --include='*.h' --include='*.cpp' --include='*.c' \
             | sed -E 's/:#include "/:/; s/"$//')
done
[ $status -eq 0 ] && echo "every include points down"
exit $status
