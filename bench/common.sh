# Shared by the whole-process benchmarks (run.sh, sweep.sh); sourced, not run.

# Installs, for the benchmark only, those of the named Debian packages that are
# missing.
install_peers() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing for the benchmark: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Refuses a sanitizer build: its times say nothing of what users run.
require_normal_build() {
  local build=$1 script=$2
  if grep -q '^ZELVORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "$script: $build is a sanitizer build; give a normal one" >&2
    exit 2
  fi
}
