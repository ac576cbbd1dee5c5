#!/usr/bin/env bash
# The real window: zelvora runs under Xvfb on a 1280x1024 screen, keys come
# from xdotool, and screenshots of the window are compared pixel for pixel
# with zelvora-headless snapshots taken after the same keys.
#
# On that screen the window first opens at factor 2 (1280x960): the largest
# whole multiple of 640x480 that fits the display with room for a title bar.
# A screenshot is cropped to the picture, scaled down by the factor and
# compared with the headless snapshot; the whole window is also compared with
# the snapshot scaled up by the factor inside black bars, which checks the
# nearest-neighbour blocks and the letterboxing.
#
# Also: Alt+Enter never reaches the program, resizing redraws letterboxed at
# the new factor, an idle window uses no CPU to speak of, closing the window
# ends the program with status 0 before keys still queued are handled, and
# with no display zelvora exits 1 with one line naming zelvora-headless.
#
# Keys typed for the user: zelvora --chart ... --p and --keys SCRIPT show
# exactly the headless picture of the same keys, --data leaves DEFAULT.PTH
# alone, and a chart that cannot be had exits 2 before any window opens. F12
# saves the picture zelvora-headless writes, says so in the title, and is no
# key for the program; a failure to save is told in the title too. Without a
# DEFAULT.PTH the first-start line names the build tree's samples.
#
# Usage: window.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
zelvora=$build/zelvora
headless=$build/zelvora-headless
close_window=$build/close_window

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${3:-}" != inside ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed (scripts/install-deps installs it)"
    exit 0
  fi
  [ -x "$zelvora" ] || { echo "skipped: zelvora was not built (ZELVORA_WINDOW=OFF)"; exit 0; }
  [ -x "$headless" ] || fail "no $headless"
  for tool in xdotool import convert; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done

  # Arguments and the missing display need no X server.
  out=$(timeout 20 "$zelvora" --help) || fail "zelvora --help exited $?"
  grep -q "man zelvora" <<<"$out" || fail "--help does not point to man zelvora"
  timeout 20 "$zelvora" --bogus >/dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] || fail "an unknown argument exited $status, not 2"

  nodisplay=$(mktemp -d)
  (cd "$nodisplay" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$zelvora" >stdout 2>stderr)
  status=$?
  [ "$status" -eq 1 ] || fail "with no display zelvora exited $status, not 1"
  lines=$(wc -l <"$nodisplay/stderr")
  [ "$lines" -eq 1 ] || { cat "$nodisplay/stderr" >&2; fail "with no display zelvora printed $lines lines, not 1"; }
  grep -q "zelvora-headless" "$nodisplay/stderr" || fail "the no-display line does not name zelvora-headless"
  [ -s "$nodisplay/stdout" ] && fail "with no display zelvora wrote to stdout"
  rm -rf "$nodisplay"

  # A chart that cannot be had is refused before the display is even looked
  # for: exit 2, one line naming what the data set holds, and no window.
  refused=$(mktemp -d)
  cp -r "$build/samples/data" "$refused/data"
  printf 'data/\n' >"$refused/DEFAULT.PTH"
  for args in "--chart NOPE 2 10" "--chart MSFT 2 300" "--chart MSFT 2 20 --p 1,x,0" "--keys missing.keys"; do
    (cd "$refused" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$zelvora" $args >stdout 2>stderr)
    status=$?
    [ "$status" -eq 2 ] || fail "zelvora $args exited $status, not 2"
    [ "$(wc -l <"$refused/stderr")" -eq 1 ] || fail "zelvora $args printed more than a line: $(cat "$refused/stderr")"
    [ -s "$refused/stdout" ] && fail "zelvora $args wrote to stdout"
  done
  (cd "$refused" && "$zelvora" --chart NOPE 2 10 2>&1 | grep -q "lists MSFT, USDCHF, TTRC") ||
    fail "an unknown name does not list the data sets"
  (cd "$refused" && "$zelvora" --chart MSFT 2 300 2>&1 | grep -q "MSFT holds records 2 to 250") ||
    fail "a range MSFT does not hold does not tell the range"
  rm -rf "$refused"

  # The part under Xvfb leaves marks, so that a server that failed to start
  # (xvfb-run -a can race with another server for a display number) is
  # tried again rather than taken for a failure of zelvora.
  marks=$(mktemp -d)
  for attempt in 1 2 3; do
    rm -f "$marks"/*
    ZELVORA_WINDOW_TEST_MARKS=$marks \
      timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$1" "$2" inside
    status=$?
    [ -e "$marks/started" ] && break
    echo "Xvfb did not start (xvfb-run exited $status); trying again" >&2
    sleep 1
  done
  [ -e "$marks/started" ] || { rm -rf "$marks"; fail "Xvfb could not be started"; }
  [ -e "$marks/passed" ] || { rm -rf "$marks"; fail "the test under Xvfb failed (exit status $status)"; }
  rm -rf "$marks"
  echo "window test passed"
  exit 0
fi

# ---- Inside Xvfb from here on ----
marks=${ZELVORA_WINDOW_TEST_MARKS:?}
touch "$marks/started"

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Two identical working directories: one for the window, one for the script.
for dir in window headless; do
  mkdir -p "$work/$dir/data"
  printf 'data/\r\n' >"$work/$dir/DEFAULT.PTH"
done
printf '{snap title}x{snap menu}dy{snap prompt}Dat{bs}ta/{snap typed}{enter}{snap saved}' >"$work/keys.txt"
(cd "$work/headless" && timeout 120 "$headless" --script "$work/keys.txt" --out "$work/expected" 2>"$work/headless.err")
status=$?
[ "$status" -eq 0 ] || { cat "$work/headless.err" >&2; fail "zelvora-headless exited $status on the key script"; }

# start_window DIR ARGS...: zelvora in DIR; sets pid and wid. Its output goes
# to $work/stdout and $work/stderr. Under the sanitizers, leak checking is left
# to the headless tests: the X, D-Bus and GL libraries under SDL keep
# allocations to the end of a process.
start_window() {
  local dir=$1
  shift
  (cd "$dir" && exec env ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0" \
    "$zelvora" "$@" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Zelvora$' | head -n 1)
  [ -n "$wid" ] || fail "no window titled Zelvora appeared for zelvora $*"
}

# stop_window: ends the program as a window manager's close button or a
# logout does (SIGTERM is a quit for SDL); it must exit 0.
stop_window() {
  kill "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "zelvora ended with status $status"; }
}

# title_is START [END]: waits (at most about 10 s) until the window's title
# is START, or starts with START and ends with END.
title_is() {
  local try title
  for try in $(seq 50); do
    title=$(xdotool getwindowname "$wid")
    if [ $# -eq 1 ]; then
      [ "$title" = "$1" ] && return 0
    else
      [[ $title == "$1"*"$2" ]] && return 0
    fi
    sleep 0.2
  done
  fail "the window's title is '$title', not '$1${2:+...$2}'"
}

# With a display too, a chart that cannot be had is refused before a window
# opens: exit 2, and no window is left (none had been opened).
(cd "$work/window" && timeout 20 "$zelvora" --data "$build/samples/data" --chart NOPE 2 10 >/dev/null 2>"$work/refused.err")
status=$?
[ "$status" -eq 2 ] || fail "under X, zelvora --chart NOPE 2 10 exited $status, not 2"
grep -q "no data set NOPE" "$work/refused.err" || fail "under X, --chart NOPE said: $(cat "$work/refused.err")"
[ -z "$(xdotool search --name Zelvora 2>/dev/null)" ] || fail "a refused --chart left a window"

mkdir -p "$work/pictures"
XDG_PICTURES_DIR=$work/pictures start_window "$work/window"

# rgb FILE: the raw RGB bytes of an image.
rgb() { convert "$1" -depth 8 rgb:-; }

# matches NAME W H: the window, of size WxH, shows snapshot NAME at the largest
# whole factor that fits, centred in black. Leaves the screenshot in shot.png.
matches() {
  local name=$1 w=$2 h=$3
  local k=$(( w / 640 < h / 480 ? w / 640 : h / 480 ))
  local ox=$(( (w - 640 * k) / 2 )) oy=$(( (h - 480 * k) / 2 ))
  import -window "$wid" "$work/shot.png" 2>/dev/null || return 1
  [ "$(identify -format '%wx%h' "$work/shot.png")" = "${w}x${h}" ] || return 1
  convert "$work/shot.png" -crop "$((640 * k))x$((480 * k))+$ox+$oy" +repage \
    -sample 640x480! "$work/down.png" || return 1
  [ "$(rgb "$work/down.png" | md5sum)" = "$(rgb "$work/expected/$name.png" | md5sum)" ] || return 1
  convert "$work/expected/$name.png" -sample "$((640 * k))x$((480 * k))!" -background black \
    -extent "${w}x${h}-$ox-$oy" "$work/full.png" || return 1
  [ "$(rgb "$work/shot.png" | md5sum)" = "$(rgb "$work/full.png" | md5sum)" ]
}

# expect NAME W H: waits (at most about 20 s) until the window shows NAME.
expect() {
  local name=$1 w=$2 h=$3 try
  for try in $(seq 100); do
    matches "$name" "$w" "$h" && return 0
    kill -0 "$pid" 2>/dev/null || fail "zelvora ended while showing $name was awaited"
    sleep 0.2
  done
  local keep="$build/window-test-failure"
  mkdir -p "$keep"
  cp "$work/shot.png" "$keep/$name-window.png" 2>/dev/null
  cp "$work/expected/$name.png" "$keep/$name-expected.png"
  local differing
  differing=$(compare -metric AE "$work/down.png" "$work/expected/$name.png" null: 2>&1)
  fail "the window (${w}x${h}) does not show '$name': $differing pixels differ once scaled down; see $keep"
}

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH}x${HEIGHT}" = 1280x960 ] || fail "the window opened at ${WIDTH}x${HEIGHT}, not 1280x960 (factor 2)"
expect title 1280 960

# Waiting for a key costs no CPU: over a two-second idle spell the process
# may use at most a quarter of a second (a polling loop would use it all).
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 2
used=$(( $(ticks) - before ))
hz=$(getconf CLK_TCK)
[ "$used" -le $(( hz / 4 )) ] || fail "the idle window used $used/$hz s of CPU in 2 s"

timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"

# Alt+Enter twice (full screen on and off) and F12 must not reach the
# program: the title screen, which any key leaves, is still there once the
# window has been resized after them (the resize is handled after the keys).
# F12 saved the title screen as zelvora-headless does, and the title said
# where for a while.
xdotool key alt+Return
xdotool key alt+Return
xdotool key F12
xdotool windowsize "$wid" 1000 700
expect title 1000 700
picture=$(ls "$work/pictures"/zelvora-*.png 2>/dev/null)
[ "$(wc -w <<<"$picture")" -eq 1 ] || fail "F12 did not save one picture in \$XDG_PICTURES_DIR: '$picture'"
[[ $(basename "$picture") =~ ^zelvora-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "F12's picture is named $(basename "$picture")"
cmp -s "$picture" "$work/expected/title.png" || fail "F12's picture differs from zelvora-headless's"
title_is "Zelvora: picture saved as $picture"
title_is "Zelvora"

# One key leads to the main menu, letterboxed at factor 1, then at factor 2.
xdotool key x
expect menu 1000 700
xdotool windowsize "$wid" 1280 960
expect menu 1280 960

# Typing into a prompt: each key arrives once, with Shift, Backspace and the
# keypad's Enter; the path typed is the one saved.
xdotool key d y
expect prompt 1280 960
xdotool key shift+d a t BackSpace t a slash
expect typed 1280 960
xdotool key KP_Enter
expect saved 1280 960
cmp -s "$work/window/DEFAULT.PTH" "$work/headless/DEFAULT.PTH" ||
  fail "DEFAULT.PTH differs from the one the same keys wrote under zelvora-headless"

# Closing the window, as a window manager's close button does, ends the
# program with status 0, and before any key still queued is handled. With
# the program stopped, 2000 keys are typed: D and Y open the data path
# dialog, the x's are a new path and Enter would save it; then the window is
# asked to close and the program goes on. Handling the keys first would take
# seconds and replace DEFAULT.PTH; handled before them, the close request
# leaves the path saved above as it is.
if [ -x "$close_window" ]; then
  kill -STOP "$pid"
  xdotool type --delay 0 "dy$(head -c 1997 /dev/zero | tr '\0' x)"
  xdotool key Return
  "$close_window" "$wid" || { kill -CONT "$pid"; fail "could not send the close request"; }
  kill -CONT "$pid"
  for try in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "zelvora is still running 20 s after its window was closed"
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "closing the window gave exit status $status, not 0"; }
  cmp -s "$work/window/DEFAULT.PTH" "$work/headless/DEFAULT.PTH" ||
    fail "keys queued before the close request were handled: DEFAULT.PTH holds $(head -c 40 "$work/window/DEFAULT.PTH")"
else
  echo "note: $close_window not built (no Xlib headers); closing the window not checked"
  stop_window
fi

# --chart with --p types the keys a person would; --data gives the data path
# for the run and leaves DEFAULT.PTH alone (there is none here). A failed F12
# says why in the title and leaves the screen as it was.
mkdir -p "$work/chart" "$work/sets"
cp -r "$build/samples/data" "$work/sets/data"
printf 'data/\n' >"$work/sets/DEFAULT.PTH"
printf ' C1{enter}2{enter}201{enter}P1{enter}50{enter}0{enter}N' >"$work/chart.keys"
printf ' C2{enter}1000{enter}1300{enter}R14{enter}{snap usdchf}' >"$work/usdchf.keys"
for keys in chart usdchf; do
  (cd "$work/sets" && timeout 120 "$headless" --script "$work/$keys.keys" --out "$work/$keys" 2>"$work/headless.err") ||
    { cat "$work/headless.err" >&2; fail "zelvora-headless failed on $keys.keys"; }
done
cp "$work/chart/final.png" "$work/expected/chart-p.png"
cp "$work/usdchf/usdchf.png" "$work/expected/usdchf.png"
XDG_PICTURES_DIR=$work/nowhere start_window "$work/chart" --chart MSFT 2 201 --p 1,50,0 --data "$work/sets/data"
expect chart-p 1280 960
timeout 10 xdotool windowfocus --sync "$wid" || fail "could not focus the window"
xdotool key F12
title_is "Zelvora: no picture saved: $work/nowhere/zelvora-" ".png: cannot create: No such file or directory"
expect chart-p 1280 960
stop_window
[ -e "$work/chart/DEFAULT.PTH" ] && fail "zelvora --data wrote a DEFAULT.PTH"

# --keys types a script's keys; its snapshot markers are left out.
start_window "$work/sets" --keys "$work/usdchf.keys"
expect usdchf 1280 960
stop_window

# Without DEFAULT.PTH the first-start line names the samples of the build tree
# this zelvora belongs to.
mkdir -p "$work/first"
start_window "$work/first"
grep -q "type $build/samples/data/ to chart the samples" "$work/stderr" ||
  fail "the first-start line does not name $build/samples/data/: $(cat "$work/stderr")"
stop_window
touch "$marks/passed"
exit 0
