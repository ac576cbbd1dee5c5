#!/usr/bin/env bash
# Installation: `cmake --install` into a temporary prefix and the Debian
# package from `cpack -G DEB`, unpacked with `dpkg -x`. In both trees the
# files must be in place and the installed programs must run: zelvora-headless
# charts the installed samples from their own directory, and a first run in an
# empty directory reaches the samples by typing the directory that zelvora
# names on standard error. Also: the man pages render without warnings and
# name every option of --help, and the exit statuses of the command lines.
#
# What is installed or packaged is built without the test hooks; a build with
# them skips this test (scripts/test runs it on its Release build with Debian's flags).
#
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if grep -q '^ZELVORA_TEST_HOOKS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: $build has the test hooks, and no package is made from such a build"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

window=no
[ -x "$build/zelvora" ] && window=yes
pages="zelvora.1 zelvora-headless.1 zelvora-import.1 zelvora-backtest.1"

# The one version every executable prints, from the header the build makes
# out of the project's version.
version=$(sed -n 's/^#define ZELVORA_VERSION "\(.*\)"$/\1/p' "$build/generated/zelvora_version.h")
[ -n "$version" ] || fail "no version in $build/generated/zelvora_version.h"

# status CMD...: the exit status of CMD, its output dropped.
status() {
  "$@" >/dev/null 2>&1
  echo $?
}

# ---- Command lines ----
for program in zelvora zelvora-headless zelvora-import zelvora-backtest; do
  [ "$program" = zelvora ] && [ $window = no ] && continue
  exe=$build/$program
  [ -x "$exe" ] || fail "$exe was not built"
  [ "$(status "$exe" --help)" -eq 0 ] || fail "$program --help did not exit 0"
  "$exe" --help | grep -q "$program" || fail "$program --help does not name $program"
  [ "$(status "$exe" --bogus)" -eq 2 ] || fail "$program --bogus did not exit 2"
  [ "$("$exe" --version)" = "$program $version" ] || fail "$program --version printed '$("$exe" --version)'"
done
[ "$(status "$build/zelvora-headless")" -eq 2 ] || fail "zelvora-headless without --script did not exit 2"
[ "$(status "$build/zelvora-headless" --script "$work/none.keys")" -eq 2 ] ||
  fail "zelvora-headless with a missing script did not exit 2"
printf 'x\n{nope}' >"$work/bad.keys"
message=$("$build/zelvora-headless" --script "$work/bad.keys" 2>&1 >/dev/null)
[ $? -eq 2 ] || fail "a malformed script did not exit 2"
grep -q "line 2, column 1" <<<"$message" || fail "the malformed-script message names no position: $message"
[ "$(status "$build/zelvora-import" --data "$work/empty" "$work/none.csv")" -eq 1 ] ||
  fail "zelvora-import did not exit 1 for a missing CSV"

# ---- Man pages ----
if command -v man >/dev/null; then
  for page in $pages; do
    text=$(MANWIDTH=80 man --warnings -l "$source/man/$page" 2>"$work/warnings")
    [ $? -eq 0 ] || fail "man -l $page failed"
    [ -s "$work/warnings" ] && { cat "$work/warnings" >&2; fail "man --warnings -l $page warned"; }
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
      grep -q "^$section" <<<"$text" || fail "$page has no $section section"
    done
    # Every option that --help shows is described on the page.
    program=${page%.1}
    [ "$program" = zelvora ] && [ $window = no ] && continue
    for option in $("$build/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
      grep -q -- "$option" <<<"$text" || fail "$page does not describe $option of --help"
    done
  done
else
  echo "note: man is not installed; the pages were not rendered"
fi

# check_tree PREFIX NAME: the installation under PREFIX is complete and runs.
check_tree() {
  local prefix=$1 name=$2 file
  for file in bin/zelvora-headless bin/zelvora-import bin/zelvora-backtest; do
    [ -x "$prefix/$file" ] || fail "$name: no $file"
  done
  [ $window = no ] || [ -x "$prefix/bin/zelvora" ] || fail "$name: no bin/zelvora"
  for file in BASENAME MSFT.hdr MSFT.ndx USDCHF.hdr USDCHF.ndx TTRC.hdr TTRC.ndx; do
    [ -s "$prefix/share/zelvora/samples/data/$file" ] || fail "$name: no sample file $file"
  done
  [ "$(cat "$prefix/share/zelvora/samples/DEFAULT.PTH")" = data/ ] ||
    fail "$name: the samples' DEFAULT.PTH does not name data/"
  for page in $pages; do
    file=$prefix/share/man/man1/$page
    if [ -f "$file.gz" ]; then
      zcat "$file.gz" | cmp -s - "$source/man/$page" || fail "$name: $page.gz is not the page"
    else
      cmp -s "$file" "$source/man/$page" || fail "$name: no man page $page"
    fi
  done
  # The licences: Zelvora's, the sample data's and the font's, in a DEP-5
  # copyright file; and the changelog, whose latest entry is this version.
  file=$prefix/share/doc/zelvora/copyright
  [ -f "$file" ] || fail "$name: no share/doc/zelvora/copyright"
  head -n 1 "$file" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$name: the copyright file is not in the DEP-5 format"
  for line in "License: Expat" "Files: samples/csv/msft.csv samples/csv/usdchf.csv" "License: GPL-2+" \
      "Files: samples/csv/ttrc-generated.csv" "License: GPL-2" "Files: */font_cp437.inc" "License: u-vga16"; do
    grep -qxF "$line" "$file" || fail "$name: the copyright file lacks '$line'"
  done
  file=$prefix/share/doc/zelvora/changelog.gz
  [ -f "$file" ] || fail "$name: no share/doc/zelvora/changelog.gz"
  zcat "$file" | head -n 1 | grep -q "^zelvora ($version) " ||
    fail "$name: the changelog's latest entry is not version $version: $(zcat "$file" | head -n 1)"

  file=$prefix/share/applications/zelvora.desktop
  [ -f "$file" ] || fail "$name: no desktop entry"
  for line in "Type=Application" "Exec=zelvora --user-dir" "Icon=zelvora" "Terminal=false" "Categories=Office;Finance;"; do
    grep -qxF "$line" "$file" || fail "$name: the desktop entry lacks $line"
  done
  # The icons: PNGs of their folder's size (signature, then width and height
  # in the header).
  local size hex
  for size in 256:00000100 48:00000030; do
    file=$prefix/share/icons/hicolor/${size%:*}x${size%:*}/apps/zelvora.png
    hex=${size#*:}
    [ -f "$file" ] || fail "$name: no ${size%:*} icon"
    [ "$(od -An -tx1 -N24 "$file" | tr -d ' \n')" = "89504e470d0a1a0a0000000d49484452$hex$hex" ] ||
      fail "$name: $file is not a PNG of its folder's size"
  done

  # The installed programs run from there.
  "$prefix/bin/zelvora-headless" --version | grep -qx "zelvora-headless $version" ||
    fail "$name: zelvora-headless --version"
  "$prefix/bin/zelvora-headless" --help | grep -q -- "--script FILE" || fail "$name: zelvora-headless --help"
  [ "$("$prefix/bin/zelvora-import" --list --data "$prefix/share/zelvora/samples/data" | grep -c '^[0-9]')" -eq 3 ] ||
    fail "$name: zelvora-import --list does not list the three samples"
  # zelvora-backtest finds the samples through their DEFAULT.PTH.
  (cd "$prefix/share/zelvora/samples" &&
    "$prefix/bin/zelvora-backtest" MSFT --x 0:3:0.5 --y 50 --z 0 --top 1 2>/dev/null) | grep -q "^ *1  MSFT " ||
    fail "$name: zelvora-backtest does not sweep the installed sample MSFT"

  # The samples' own directory charts MSFT, records 2 to 250: its highest high
  # and lowest low are those of the whole history.
  local out=$work/$name-samples
  printf 'xC{snap list}1{enter}2{enter}250{enter}' >"$work/chart.keys"
  (cd "$prefix/share/zelvora/samples" && "$prefix/bin/zelvora-headless" --script "$work/chart.keys" --out "$out" 2>/dev/null) ||
    fail "$name: zelvora-headless failed in the samples directory"
  grep -q "< 1 >  MSFT" "$out/list.txt" || fail "$name: the data-set list does not show MSFT"
  grep -q "< 3 >  TTRC" "$out/list.txt" || fail "$name: the data-set list does not show TTRC"
  grep -q "Max  76.15 " "$out/final.txt" || fail "$name: the chart of MSFT does not show Max 76.15"
  grep -q "Min  40.3125 " "$out/final.txt" || fail "$name: the chart of MSFT does not show Min 40.3125"

  # First run in an empty directory: zelvora names the samples directory, and
  # typing it in the data path dialog lists the samples.
  local samples=$prefix/share/zelvora/samples/data/
  if [ $window = yes ] && command -v xvfb-run >/dev/null; then
    mkdir -p "$work/$name-first"
    (cd "$work/$name-first" && timeout 60 xvfb-run -a bash -c '
      "$1" 2>stderr &
      for i in $(seq 100); do [ -s stderr ] && break; sleep 0.2; done
      kill $! 2>/dev/null; wait $! 2>/dev/null; exit 0' - "$prefix/bin/zelvora")
    grep -qF "type $samples to chart the samples" "$work/$name-first/stderr" 2>/dev/null ||
      fail "$name: zelvora without DEFAULT.PTH does not name $samples: $(cat "$work/$name-first/stderr" 2>/dev/null)"

    # As the desktop entry starts it: in the per-user directory, made on the
    # first start with a DEFAULT.PTH naming the samples; nothing lands in the
    # home directory itself. Without XDG_DATA_HOME, then with it.
    local home=$work/$name-home xdg=$work/$name-xdg
    mkdir -p "$home"
    (cd "$home" && timeout 60 xvfb-run -a bash -c '
      for place in "$2/.local/share/zelvora" "$3/zelvora"; do
        if [ "$place" = "$2/.local/share/zelvora" ]; then
          env -u XDG_DATA_HOME HOME="$2" "$1" --user-dir 2>>"$2.stderr" &
        else
          env XDG_DATA_HOME="$3" HOME="$2" "$1" --user-dir 2>>"$2.stderr" &
        fi
        for i in $(seq 100); do [ -s "$place/DEFAULT.PTH" ] && break; sleep 0.2; done
        kill $! 2>/dev/null; wait $! 2>/dev/null
      done; exit 0' - "$prefix/bin/zelvora" "$home" "$xdg")
    for place in "$home/.local/share/zelvora" "$xdg/zelvora"; do
      [ "$(cat "$place/DEFAULT.PTH" 2>/dev/null)" = "$samples" ] ||
        fail "$name: zelvora --user-dir did not make $place/DEFAULT.PTH naming $samples: $(cat "$home.stderr")"
      [ "$(stat -c %a "$place")" = 700 ] || fail "$name: $place is not private to the user"
    done
    [ "$(ls -A "$home")" = .local ] || fail "$name: zelvora --user-dir left $(ls -A "$home") in the home directory"
  fi
  mkdir -p "$work/$name-typed"
  printf 'xY%s{enter}C1{enter}' "$samples" >"$work/first.keys"
  (cd "$work/$name-typed" && "$prefix/bin/zelvora-headless" --script "$work/first.keys" --out out 2>/dev/null) ||
    fail "$name: the first run failed"
  grep -q "< 2 >  USDCHF" "$work/$name-typed/out/final.txt" ||
    fail "$name: typing $samples in the data path dialog does not list the samples"
  [ "$(cat "$work/$name-typed/DEFAULT.PTH")" = "$samples" ] || fail "$name: the typed path was not kept in DEFAULT.PTH"
}

# ---- cmake --install ----
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
check_tree "$work/prefix" install

# ---- Debian package ----
if ! command -v dpkg-deb >/dev/null; then
  echo "note: dpkg-deb is not installed; the package was not built"
  echo "install test passed"
  exit 0
fi
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/package/zelvora_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no zelvora_*.deb"
info=$(dpkg-deb -I "$deb")
for field in "Package: zelvora" "Version: $version" "Maintainer: " "Description: " "Homepage: https://"; do
  grep -q "^ $field" <<<"$info" || fail "the package has no '$field'"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6" <<<"$depends" || fail "the package does not depend on libc6: $depends"
# zelvora-headless is one static executable that writes its PNGs itself;
# libpng is there for zelvora-backtest's true-colour heat maps alone.
grep -q "libpng" <<<"$depends" || fail "the package does not depend on libpng (zelvora-backtest): $depends"
grep -q "libhwy1" <<<"$depends" || fail "the package does not depend on libhwy1 (zelvora-backtest): $depends"
objdump -p "$build/zelvora-headless" 2>/dev/null | grep -q "NEEDED.*libpng" &&
  fail "zelvora-headless links libpng"
if [ $window = yes ]; then
  grep -q "libsdl2-2.0-0" <<<"$depends" || fail "the package does not depend on libsdl2-2.0-0: $depends"
fi
dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
[ -z "$(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "the package installs outside /usr"
check_tree "$work/root/usr" package

# lintian: no errors; its warnings are shown.
if command -v lintian >/dev/null; then
  if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1; then
    cat "$work/lintian.txt" >&2
    fail "lintian found errors in the package, or could not check it"
  fi
  grep '^W: ' "$work/lintian.txt" || true
else
  echo "note: lintian is not installed; the package was not checked"
fi

echo "install test passed"
