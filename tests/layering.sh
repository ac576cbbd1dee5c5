#!/usr/bin/env bash
# The folders depend downwards only, in the order the Layout drawing of
# docs/development.md shows: an #include "folder/..." may name the file's own
# folder or a folder of a lower rank, never one of the same rank or above. The one exception the
# drawing shows: backtest/ takes the break-out engine (trading/breakout_rules.h)
# and nothing else of trading/.
# The link lines of CMakeLists.txt follow the same order: a library links only
# libraries of folders its own may include, and every target links by name
# each library whose headers its sources include (none comes only through
# another's link).
# Usage: layering.sh [BUILD_DIR [SOURCE_DIR]]; with none, from the top of the
# tree (BUILD_DIR is not read: ctest passes it to every shell test).
set -euo pipefail
src=$(cd "${2:-$(dirname "$0")/..}" && pwd)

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

# The link lines. A target's folders are those of its sources; header-only
# folders are listed as sources too (an INTERFACE library), so that they count.
ranks=$(for folder in "${!rank[@]}"; do echo "$folder=${rank[$folder]}"; done)
python3 - "$src/CMakeLists.txt" "$ranks" <<'PY' || status=1
import os, re, sys
path, ranks = sys.argv[1], dict(line.split("=") for line in sys.argv[2].split())
rank = {folder: int(r) for folder, r in ranks.items()}
top = os.path.dirname(path)
text = re.sub(r"#[^\n]*", "", open(path).read())
calls = re.findall(r"\b(add_library|add_executable|target_sources|target_link_libraries)\s*\(([^)]*)\)", text)
sources, links = {}, {}
for command, body in calls:
    words = body.split()
    name, rest = words[0], [w for w in words[1:] if w not in ("STATIC", "INTERFACE", "PUBLIC", "PRIVATE")]
    if command == "target_link_libraries":
        links.setdefault(name, []).extend(rest)
    else:
        sources.setdefault(name, []).extend(w for w in rest if "/" in w and not w.startswith("$"))
sources = {name: list(dict.fromkeys(files)) for name, files in sources.items()}
folders = {name: {s.split("/")[0] for s in files if s.split("/")[0] in rank} for name, files in sources.items()}
folders = {name: f for name, f in folders.items() if f}
problems = []
for target, own in sorted(folders.items()):
    top_rank = max(rank[f] for f in own)
    linked = [d for d in links.get(target, []) if d in folders]
    for dep in linked:
        for d in sorted(folders[dep]):
            allowed = d in own or rank[d] < top_rank
            if d == "trading" and "backtest" in own and sources[dep] != ["trading/breakout_rules.cpp"]:
                allowed = False
            if not allowed:
                problems.append(f"CMakeLists.txt: {target} ({'/, '.join(sorted(own))}/) links {dep}, which holds {d}/")
    named = set().union(*(folders[d] for d in linked)) if linked else set()
    for source in [f for s in sources[target] for f in (s, os.path.splitext(s)[0] + ".h")]:
        file = os.path.join(top, source)
        if not os.path.isfile(file):
            continue
        for used in sorted(set(re.findall(r'^#include "([a-z_]+)/', open(file).read(), re.M))):
            if used in rank and used not in own and used not in named:
                problems.append(f"CMakeLists.txt: {target} does not link a library of {used}/, which {source} includes")
for p in problems:
    print(p)
if not problems:
    print("every link points down and names what it uses")
sys.exit(1 if problems else 0)
PY
exit $status
