#!/usr/bin/env bash
# How long a close takes under Wine: tapsola.exe against a minimal Qt Widgets window built with the same
# cross compiler and cross Qt (qt_window.cpp) and a minimal plain Win32 window (win32_window.c), on a
# virtual X display, with no window manager (as packaging/windows/test.sh runs) and, when openbox is
# installed, under openbox as on a desktop.
#
# One run: start the program in a new Wine session, wait for its window, ask it to close, and take the
# time from the request to the X window unmapped and destroyed (xwatch.c, from X events), to the Windows
# process ended, and to the Wine session (wineserver) ended. The close requests: Alt+F4 typed with
# xdotool, and a WM_DELETE_WINDOW message as a window manager's close button sends; for tapsola.exe also
# Alt+F4 during a spin (Alt+J opens the board, Alt+A starts the spin).
# The minimal programs write their own steps of the close to stderr ("mark STEP TIME"); the run keeps
# them, and a program's other stderr lines are counted.
#
# Prints one line a run and then the medians; everything is kept in the work folder it names.
# Usage: bench/wine-close/compare.sh [RUNS]          (default 5)
# Needs: the packages of packaging/windows/debian-packages.txt, a host C compiler with the Xlib headers
# (libx11-dev); openbox for the rows under a window manager. Builds into build-windows/ of the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${1:-5}
out="$root/build-windows"
work=$(mktemp -d /tmp/wine-close.XXXXXX)
echo "work folder: $work"

# --- the three programs ---
portable=$("$root/packaging/windows/build.sh" 2>"$work/build.err" | sed -n 1p)
qt=$("$root/packaging/windows/cross-qt.sh" 2>>"$work/build.err" | tail -n 1)
cmake -S "$here" -B "$out/wine-close" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/packaging/windows/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >>"$work/build.err" 2>&1
nice -n 10 cmake --build "$out/wine-close" >>"$work/build.err" 2>&1
# The minimal Qt window gets the same folder of DLLs as tapsola.exe.
"$root/packaging/windows/layout.sh" "$out/wine-close/qt_window.exe" "$qt" "$work/qt_window" >>"$work/build.err" 2>&1
mkdir -p "$work/win32_window"
cp "$out/wine-close/win32_window.exe" "$work/win32_window/"
cc -O2 -o "$work/xwatch" "$here/xwatch.c" -lX11

# --- a display and a Wine prefix of their own ---
xvfb="" wm=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Qt's own messages go to stderr, not to the debugger, so that they can be counted.
export WINEQT_FORCE_STDERR_LOGGING=1
wineboot --init >"$work/wineboot.log" 2>&1
timeout 300 wineserver -w

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "") print "-"; else printf "%.3f", b - a }'; }

# measure SETTING PROGRAM DIR EXE TITLE HOW: one run, one line of results.
measure() {
    local setting=$1 program=$2 dir=$3 exe=$4 title=$5 how=$6 run=$7
    local tag="$setting-$program-$how-$run" window="" t0 watcher rc exited sessionEnd
    (cd "$dir" && wine "./$exe" 2>"$work/$tag.err"; echo "$? $(now)" >"$work/$tag.exit") &
    # A window found before it is shown cannot take the focus: look for it shown.
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window $title" >&2; exit 1; }
    # Activated through the window manager where there is one, else given the focus directly.
    for _ in $(seq 20); do
        { xdotool windowactivate --sync "$window" || xdotool windowfocus --sync "$window"; } 2>/dev/null && break
        sleep 0.2
    done
    sleep 1.5
    if [ "$how" = spin ]; then
        xdotool key --clearmodifiers alt+j; sleep 0.6
        xdotool key --clearmodifiers alt+a; sleep 1
    fi
    rm -f "$work/$tag.watch"
    if [ "$how" = delete ]; then
        "$work/xwatch" "$window" delete >"$work/$tag.watch" &
    else
        "$work/xwatch" "$window" >"$work/$tag.watch" &
    fi
    watcher=$!
    for _ in $(seq 100); do grep -q ready "$work/$tag.watch" 2>/dev/null && break; sleep 0.02; done
    if [ "$how" = delete ]; then
        for _ in $(seq 100); do grep -q request "$work/$tag.watch" && break; sleep 0.02; done
        t0=$(awk '$1 == "request" { print $2 }' "$work/$tag.watch")
    else
        t0=$(now)
        xdotool key --clearmodifiers alt+F4
    fi
    (timeout 60 wineserver -w; now >"$work/$tag.session") &
    for _ in $(seq 600); do [ -s "$work/$tag.exit" ] && break; sleep 0.05; done
    wait "$watcher" || true
    for _ in $(seq 600); do [ -s "$work/$tag.session" ] && break; sleep 0.05; done
    read -r rc exited <"$work/$tag.exit" || { rc="-"; exited=""; }
    sessionEnd=$(cat "$work/$tag.session" 2>/dev/null || true)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$setting" "$program" "$how" "$run" \
        "$(since "$t0" "$(awk '$1 == "unmapped" { print $2; exit }' "$work/$tag.watch")")" \
        "$(since "$t0" "$(awk '$1 == "destroyed" { print $2 }' "$work/$tag.watch")")" \
        "$(since "$t0" "$exited")" "$(since "$t0" "$sessionEnd")" "$rc" \
        "$(grep -vc '^mark ' "$work/$tag.err" || true)"
    # The program's own steps of the close, after the request.
    awk -v t0="$t0" '$1 == "mark" { printf "    %s +%.3f\n", $2, $3 - t0 }' "$work/$tag.err"
}

settings=(none)
command -v openbox >/dev/null && settings+=(openbox)
results="$work/results.tsv"
printf 'setting\tprogram\tclose\trun\tunmapped\tdestroyed\texited\tsession\tstatus\tstderr\n' | tee "$results"
for setting in "${settings[@]}"; do
    if [ "$setting" = openbox ]; then
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        wm=$!
        sleep 2
    fi
    for run in $(seq "$runs"); do
        for how in alt+F4 delete; do
            measure "$setting" win32_window "$work/win32_window" win32_window.exe WineCloseWin32 "$how" "$run"
            measure "$setting" qt_window "$work/qt_window" qt_window.exe WineCloseQt "$how" "$run"
            measure "$setting" tapsola "$portable" tapsola.exe Tapsola "$how" "$run"
        done
        measure "$setting" tapsola "$portable" tapsola.exe Tapsola spin "$run"
    done | tee -a "$results"
    if [ -n "$wm" ]; then kill "$wm"; wait "$wm" 2>/dev/null || true; wm=""; fi
done

echo
echo "medians of $runs runs, seconds from the close request (status and stderr: the values seen):"
printf '%-8s %-13s %-7s %9s %9s %9s %9s  %s\n' setting program close unmapped destroyed exited session "status/stderr lines"
grep -v '^    ' "$results" | awk -F'\t' 'NR > 1 { print $1 "\t" $2 "\t" $3 }' | awk '!seen[$0]++' |
    while IFS=$'\t' read -r setting program how; do
        rows=$(grep -v '^    ' "$results" | awk -F'\t' -v s="$setting" -v p="$program" -v h="$how" \
            '$1 == s && $2 == p && $3 == h')
        median() { echo "$rows" | cut -f"$1" | grep -v '^-$' | sort -n |
            awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
                                      else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
        printf '%-8s %-13s %-7s %9s %9s %9s %9s  %s / %s\n' "$setting" "$program" "$how" \
            "$(median 5)" "$(median 6)" "$(median 7)" "$(median 8)" \
            "$(echo "$rows" | cut -f9 | sort -u | paste -sd,)" "$(echo "$rows" | cut -f10 | sort -u | paste -sd,)"
    done
