#!/usr/bin/env bash
# The Windows build and its tests, on Debian under Wine:
#  1. builds the downloads (build.sh: the cross Qt from the cache or built, the program, the portable
#     folder, the .zip and the installer);
#  2. cross-builds the Qt Test window suite and runs it under Wine on Qt's offscreen platform;
#  3. on a virtual X display: reads the window as a UI Automation client would (uia_check), starts
#     tapsola.exe from the unpacked .zip under Wine, draws one number with the keyboard only, and closes
#     the window;
#  4. runs the installer silently, checks the installed files, the Start menu entry and the uninstall
#     entry, runs the uninstaller and checks that nothing is left.
# Wine gets a new prefix in a temporary folder on every run, so no earlier state can help a test pass.
# Logs: build-windows/test-logs/.
# Usage: packaging/windows/test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build-windows"
logs="$out/test-logs"
rm -rf "$logs"
mkdir -p "$logs"

status=0
# Runs a step quietly, its output in its own log; on failure shows the end of the log.
# Each step runs in a subshell with errexit on, so a failed check inside a function ends the step.
step() {
    local name=$1 log="$logs/$1.log" start=$SECONDS rc
    shift
    set +e
    (set -e; "$@") >"$log" 2>&1
    rc=$?
    set -e
    if [ $rc -eq 0 ]; then
        echo "ok   $name ($((SECONDS - start)) s)"
    else
        tail -n 60 "$log" >&2
        echo "FAIL $name (full log: $log)" >&2
        status=1
        return 1
    fi
}
# A step whose failure stops the run, because the steps after it need its result.
must() { step "$@" || exit 1; }
# Steps run in subshells, where errexit may be ignored (a step's caller tests its status), so a failed
# check ends its step with exit.
fail() { echo "FAIL: $*"; exit 1; }

must build "$here/build.sh"
mapfile -t downloads < <(tail -n 3 "$logs/build.log")
portable=${downloads[0]} zip=${downloads[1]} installer=${downloads[2]}
qt=$("$here/cross-qt.sh" 2>"$logs/cross-qt.log" | tail -n 1)

# The portable folder holds the program and exactly the DLLs it needs, stripped, the program carries its
# icon and version, and every shipped DLL has its licence and origin named.
checkPortable() {
    local expected=(tapsola.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll
                    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll) f version
    diff <(printf '%s\n' "${expected[@]}" | sort) \
         <(cd "$portable" && find . -type f ! -path './licenses/*' | sed 's|^\./||' | sort) \
        || fail "the portable folder does not hold exactly the program and the DLLs it needs"
    for f in "${expected[@]}"; do
        ! x86_64-w64-mingw32-objdump -h "$portable/$f" | grep '\.debug_' >/dev/null || fail "$f is not stripped"
    done
    x86_64-w64-mingw32-objdump -h "$portable/tapsola.exe" | grep '\.rsrc' >/dev/null || fail "tapsola.exe has no resources"
    version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$out/app/CMakeCache.txt")
    strings -e l "$portable/tapsola.exe" | grep -x "$version" >/dev/null || fail "tapsola.exe carries no version $version"
    x86_64-w64-mingw32-objdump -p "$portable/tapsola.exe" | grep 'Subsystem.*(Windows GUI)' >/dev/null \
        || fail "tapsola.exe is not a windowed program"
    for f in "${expected[@]}"; do
        [ "$f" = tapsola.exe ] || grep -qF "${f##*/}" "$portable/licenses/README.txt" || fail "no licence note for $f"
    done
    for f in LGPL-3.txt GPL-3.txt qt6-base-copyright.txt gcc-mingw-w64-copyright.txt mingw-w64-copyright.txt; do
        [ -s "$portable/licenses/$f" ] || fail "licenses/$f is missing"
    done
    # The program's own copyright and licence, as the Debian package ships them; the installer shows it too.
    cmp -s "$root/packaging/copyright" "$portable/licenses/tapsola-copyright.txt" ||
        fail "licenses/tapsola-copyright.txt is not packaging/copyright"
    for f in "$here"/qt-patches/*.patch; do
        cmp -s "$f" "$portable/licenses/qt-build/qt-patches/${f##*/}" || fail "the Qt change ${f##*/} is not shipped"
    done
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$portable/licenses/gcc-mingw-w64-copyright.txt" \
        || fail "the GCC runtime library exception is missing"
    du -sh "$portable" "$zip" "$installer"
}
step portable-folder checkPortable || true

buildWindowSuite() {
    cmake -S "$root" -B "$out/window-suite" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF -DTAPSOLA_WINDOW_SUITE_ONLY=ON
    nice -n 10 cmake --build "$out/window-suite" --target operator_window_test random_window_test keys_card_test zoom_controls_test audience_test \
        uia_check
}
must window-suite-build buildWindowSuite

tmp=$(mktemp -d)
xvfb=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

export WINEPREFIX="$tmp/wine" WINEARCH=win64 WINEDEBUG=-all
# No prompts to install Wine's .NET and browser engines, which nothing here uses, and no copies of Start
# menu entries in the host's desktop menu.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
must wine-prefix bash -c 'wineboot --init && timeout 300 wineserver -w'
winPath() { winepath -w "$1" 2>/dev/null; }
# Ends every Windows process of the prefix, and Wine's own, and waits until they are gone.
endWine() { wineserver -k 2>/dev/null || true; timeout 60 wineserver -w 2>/dev/null || true; }

# --- the window suite on the offscreen platform ---
# The test programs find the Qt and runtime DLLs through WINEPATH, and Qt finds its plugins beside its DLLs.
# Qt's offscreen platform on Windows reads fonts with FreeType from one folder instead of asking Windows:
# a folder with the fonts of this Wine prefix (Wine's own stand-ins and the host fonts Wine lists).
# Wine keeps the host's QT_* variables from Windows programs and passes WINEQT_* on as QT_* instead, so the
# Qt settings carry that prefix; without it the programs ran on the Windows platform with no display.
# Qt Test on Windows sends its plain output to the debugger (OutputDebugString) unless stderr is a
# console; QT_FORCE_STDERR_LOGGING makes it write to stdout, into the log.
suiteWinePath() {
    local gccRuntime
    gccRuntime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    echo "$(winPath "$qt/bin");$(winPath "$gccRuntime");$(winPath /usr/x86_64-w64-mingw32/lib)"
}
runWindowSuite() {
    local test=$1 platform=${2:-offscreen} fonts="$tmp/fonts"
    # Qt splits the platform's options at colons, so a file it names is given relative to the folder the
    # test runs in, never with a drive letter.
    [ -z "${3:-}" ] || cd "$3"
    if [ ! -d "$fonts" ]; then
        mkdir -p "$fonts"
        find /usr/share/wine/fonts /usr/share/fonts/truetype -iname '*.ttf' -exec ln -sf {} "$fonts/" \;
    fi
    WINEPATH="$(suiteWinePath)" \
        WINEQT_QPA_PLATFORM="$platform" WINEQT_QPA_FONTDIR="$(winPath "$fonts")" WINEQT_FORCE_STDERR_LOGGING=1 \
        timeout 900 wine "$out/window-suite/tests/windows/$test.exe" 2>&1 | tee "$tmp/$test.out"
    # A suite that ran on another platform than offscreen, or ran no test, must not pass unseen.
    ! grep -Eq 'Failed to create platform window|platform plugin' "$tmp/$test.out" \
        || fail "$test did not run on the offscreen platform"
    grep -Eq '^Totals: [1-9][0-9]* passed, 0 failed' "$tmp/$test.out" || fail "$test reported no passed tests"
}
for test in operator_window_test random_window_test zoom_controls_test; do
    step "wine-$test" runWindowSuite "$test" || true
done
# F1's card of the keys on a 1920x1080 screen, which holds every zoom step it is checked at.
step wine-keys_card_test runWindowSuite keys_card_test offscreen:configfile=screen-full-hd.json "$root/tests/window" || true
# The audience window on a laptop's screen and a projector's, which the test unplugs and plugs in again.
step wine-audience_test runWindowSuite audience_test offscreen:configfile=screens-laptop-projector.json \
    "$root/tests/window" || true

# --- a virtual X display for the real Windows platform plugin ---
# Wine's desktop process, started by the suite without a display, would serve the next programs too and
# keep their windows off the display: end this Wine session.
endWine
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$logs/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$logs/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"

# --- what a screen reader reads, through UI Automation ---
# uia_check reads the window as a UI Automation client, on Qt's windows platform and this display. Twice:
# as the program runs, where Wine 8.0 lets a client read only the window element, and with its window thread
# in the multithreaded apartment (-gui-mta), where the whole tree can be read; README.md beside this script,
# "Screen readers", says why. The program checks that it runs on the windows platform; it writes Finnish in
# the console's code page, so the log is searched as text whatever its bytes.
runUiaCheck() {
    local name=$1
    shift
    WINEPATH="$(suiteWinePath)" WINEQT_FORCE_STDERR_LOGGING=1 \
        timeout 600 wine "$out/window-suite/tests/windows/uia_check.exe" "$@" 2>&1 | tee "$tmp/$name.out"
    grep -aEq '^Totals: [1-9][0-9]* passed, 0 failed' "$tmp/$name.out" || fail "uia_check $* reported no passed tests"
}
step wine-uia-check runUiaCheck uia-check || true
step wine-uia-check-mta runUiaCheck uia-check-mta -gui-mta || true
# Its windows are titled Tapsola too: none may be left for the steps that look for the program's window.
endWine

# Waits for the window titled exactly Tapsola to be shown and prints its X id. (Wine names the X window
# before mapping it, and an unmapped window cannot take the focus.)
findWindow() {
    local id
    for _ in $(seq 120); do
        id=$(xdotool search --onlyvisible --name '^Tapsola$' 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    # Called inside $(...): the message goes to stderr, into the step's log.
    {
        echo "FAIL: no window titled Tapsola appeared; the display's windows:"
        xdotool search --name . getwindowname %@ 2>&1 | head -n 20
    } >&2
    exit 1
}
# Waits up to 20 s for a process to end; returns its exit status.
waitEnd() {
    local pid=$1
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return; }
        sleep 0.1
    done
    fail "the program still runs 20 s after its window was closed"
}
key() { xdotool key --clearmodifiers "$2"; sleep 0.6; }

# True when $1/drawn.png shows a number lit that $1/board.png did not, with the name box beside it.
nameBoxBesideLitNumber() {
    local shots=$1 lit width height x y changed
    # The lit number: the largest area of pure yellow that the board before the draw did not have (the
    # title and the version are yellow on both).
    yellow() { convert "$1" -fill black +opaque 'rgb(255,255,0)' -fill white -opaque 'rgb(255,255,0)' -colorspace gray "$2"; }
    yellow "$shots/board.png" "$tmp/board-yellow.png"
    yellow "$shots/drawn.png" "$tmp/drawn-yellow.png"
    lit=$(convert "$tmp/drawn-yellow.png" "$tmp/board-yellow.png" -compose minus_src -composite \
        -define connected-components:verbose=true -connected-components 8 null: \
        | awk '$NF == "gray(255)" { print $4, $2 }' | sort -n -r | head -n 1 | cut -d' ' -f2)
    read -r width height x y < <(echo "$lit" | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
    if [ -z "${y:-}" ] || [ "$width" -le 1 ]; then echo "no lit number on the board ($lit)"; return 1; fi
    echo "lit number at ${width}x${height}+$x+$y"
    # Beside it, over its name field, the name box with its prompt: that band must differ from the open
    # board before the draw. The band is as wide as four numbers, as high as the lit number.
    changed=$(compare -metric AE -extract "$((4 * width))x$height+$((x + width + 4))+$y" \
        "$shots/board.png" "$shots/drawn.png" null: 2>&1) || true
    echo "pixels changed beside the lit number: $changed"
    [ "${changed%%.*}" -gt $((width * height / 4)) ]
}

# Closes the window $1 of process $2 with Alt+F4: the window must go and the process end within $3 seconds
# of the request, with exit status 0. Then the process's stderr, in file $4, must hold nothing of its own.
closeWindow() {
    local window=$1 pid=$2 bound=$3 stderr=$4 start gone="" rc
    start=$EPOCHREALTIME
    xdotool key --clearmodifiers alt+F4
    while elapsed "$start" "$bound"; do
        xdotool search --onlyvisible --name '^Tapsola$' 2>/dev/null | grep -qx "$window" || { gone=$EPOCHREALTIME; break; }
        sleep 0.05
    done
    [ -n "$gone" ] || fail "the window is still shown $bound s after Alt+F4"
    while kill -0 "$pid" 2>/dev/null && elapsed "$start" "$bound"; do sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && fail "the program still runs $bound s after Alt+F4"
    wait "$pid" && rc=0 || rc=$?
    echo "closed: window gone after $(since "$start" "$gone") s, program ended after $(since "$start" "$EPOCHREALTIME") s, status $rc"
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
    # Qt 6.4 warns at start-up that Wine 8.0 lacks two DPI functions that Windows 10 has (README.md beside
    # this script); those two lines are Wine's. Anything else is the program's and must not be there.
    if grep -Ev "$wineDpiWarnings" "$stderr"; then fail "the program wrote the above to stderr"; fi
    echo "nothing of the program's own on stderr"
}
wineDpiWarnings='^(qt\.qpa\.windows: SetProcessDpiAwarenessContext\(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2\) failed: COM error 0x57 |EnableNonClientDpiScaling\(\) failed for HWND 0x[0-9a-fA-F]+ \(120\) \(Call not implemented\.\))'
# True while fewer than $2 seconds have passed since the time $1 (from EPOCHREALTIME).
elapsed() { awk -v a="$1" -v b="$EPOCHREALTIME" -v n="$2" 'BEGIN { exit !(b - a < n) }'; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# Starts tapsola.exe in folder $1 in the background, its stderr into file $2. Qt's messages go to stderr
# (QT_FORCE_STDERR_LOGGING), not to the debugger where no one would see them.
startProgram() { (cd "$1" && WINEQT_FORCE_STDERR_LOGGING=1 exec wine ./tapsola.exe 2>"$2") & }

# The bounds on a close, from the measurements in README.md beside this script. On this display, which has
# no window manager, Wine waits 2 s for one to withdraw the window before it gives up and hides it: a close
# took 2.0-2.3 s there, as long for a minimal Qt window and a minimal Win32 window. The 5 s leave room for a
# busy machine and still fail a close that waits on anything of the program's own. Under a window manager
# tapsola.exe's window went within 0.07 s and the program ended within 0.26 s: 1.5 s is far above that and
# below Wine's 2 s wait, so a close that is not instant fails.
closeBoundBare=5
closeBoundManaged=1.5

# F5 in the window $1 opens the audience window beside it (this display is one screen), showing the drawn
# number lit; F5 again closes it. Screenshots into $2.
audienceOnOneScreen() {
    local window=$1 shots=$2 room="" lit
    key "$window" F5
    for _ in $(seq 40); do
        room=$(xdotool search --onlyvisible --name 'yleis' 2>/dev/null | head -n 1) || true
        [ -n "$room" ] && break
        sleep 0.25
    done
    [ -n "$room" ] || { fail "F5 opened no audience window"; return 1; }
    echo "audience window: $(xdotool getwindowname "$room"), $(xdotool getwindowgeometry "$room" | tr '\n' ' ')"
    import -window "$room" "$shots/audience.png"
    lit=$(convert "$shots/audience.png" -fill black +opaque 'rgb(255,255,0)' -format '%[fx:int(mean*w*h)]' info:)
    echo "yellow pixels in the audience window: $lit"
    [ "$lit" -gt 100 ] || fail "the audience window shows no lit number"
    key "$window" F5
    for _ in $(seq 40); do
        xdotool search --onlyvisible --name 'yleis' >/dev/null 2>&1 || { echo "F5 closed it"; return 0; }
        sleep 0.25
    done
    fail "F5 did not close the audience window"
}

# A keyboard-only draw on the program in folder $1: Alt+J opens the board, Alt+A starts the draw, Alt+P
# stops it; the name box must then cover the name field beside the lit (yellow) number. Alt+F4 closes the
# window, which must end the program cleanly.
smokeRun() {
    local dir=$1 shots=$2 window pid attempt
    mkdir -p "$shots"
    startProgram "$dir" "$shots/stderr.txt"
    pid=$!
    window=$(findWindow) || exit 1
    xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
    sleep 1
    key "$window" alt+j
    import -window "$window" "$shots/board.png"
    key "$window" alt+a
    sleep 0.5
    key "$window" alt+p
    # On a busy machine the name box may come late: look again for up to 10 s.
    for attempt in $(seq 20); do
        sleep 0.5
        import -window "$window" "$shots/drawn.png"
        nameBoxBesideLitNumber "$shots" && break
        [ "$attempt" -lt 20 ] || fail "no name box beside a lit number"
    done
    audienceOnOneScreen "$window" "$shots"

    closeWindow "$window" "$pid" "$closeBoundBare" "$shots/stderr.txt"
    echo "the program ended when its window closed"
}

smokeFromZip() {
    rm -rf "$tmp/unzipped"
    unzip -q "$zip" -d "$tmp/unzipped"
    local dir
    dir=$(find "$tmp/unzipped" -mindepth 1 -maxdepth 1 -type d)
    # The zip holds exactly the portable folder.
    diff -r "$portable" "$dir" || fail "the .zip differs from the portable folder"
    smokeRun "$dir" "$logs/smoke"
}
step smoke smokeFromZip || true
# A failed smoke run leaves its program running, whose window the next step would find: end this Wine session.
endWine

# Starts openbox (its log $1) and the program from the portable folder under it (its stderr $2), and waits
# until the window is active; sets the caller's window and pid. Openbox ends with the step.
startUnderOpenbox() {
    local wm activated=""
    openbox --sm-disable >"$1" 2>&1 &
    wm=$!
    # Expanded now: the function's variables are gone when the step's shell exits.
    # shellcheck disable=SC2064
    trap "kill $wm 2>/dev/null || true" EXIT
    startProgram "$portable" "$2"
    pid=$!
    window=$(findWindow) || exit 1
    # Activation goes through the window manager, so it also shows that openbox runs and manages the window.
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$window" 2>/dev/null && { activated=1; break; }
        sleep 0.5
    done
    [ -n "$activated" ] || fail "the window could not be activated: no window manager?"
    sleep 1
}

# The close as on a desktop: under a window manager (openbox), which Wine then does not wait for. Alt+F4 goes
# to openbox here, which asks the window to close as its close button would.
closeUnderWindowManager() {
    local window pid
    startUnderOpenbox "$logs/openbox.log" "$logs/managed-close.stderr"
    closeWindow "$window" "$pid" "$closeBoundManaged" "$logs/managed-close.stderr"
}
step managed-close closeUnderWindowManager || true
endWine

# The window as the desktop's ordinary resizable one, on Qt's windows platform under openbox: resized by the
# window manager it keeps the size given, maximised it stays maximised, the design stays where it was with
# the window's grey beyond it, and F11 twice gives back exactly the window that was.
resizeUnderWindowManager() {
    local window pid before after given tool="$root/tests/desktop/openbox_tool.py"
    startUnderOpenbox "$logs/openbox-resize.log" "$logs/managed-resize.stderr"
    export TAPSOLA_DESKTOP=openbox-x11
    geometry() { xdotool getwindowgeometry --shell "$window" | awk -F= '{ v[$1] = $2 } END { printf "%sx%s+%s+%s\n", v["WIDTH"], v["HEIGHT"], v["X"], v["Y"] }'; }
    grey() { [ "$(convert "$tmp/resized.png" -format "%[pixel:p{$1,$2}]" info:)" = "srgb(128,128,128)" ]; }
    before=$(geometry)
    echo "at start: $before"
    key "$window" F11
    key "$window" F11
    sleep 1
    after=$(geometry)
    [ "$after" = "$before" ] || fail "F11 twice left the window at $after, not $before"
    echo "F11 twice: $after"
    "$tool" resize Tapsola 1200x700 || fail "openbox did not resize the window's frame to 1200x700"
    given=$(geometry)
    sleep 2
    after=$(geometry)
    [ "$after" = "$given" ] || fail "resized to $given by the window manager, the window went to $after"
    import -window "$window" "$tmp/resized.png"
    grey 1180 100 && grey 100 660 || fail "the enlarged window does not show its grey beyond the design"
    echo "resized: $after, grey beyond the design"
    "$tool" maximize Tapsola || fail "openbox did not maximise the window"
    sleep 2
    "$tool" windows | grep -q $'^Tapsola\t.*\tmaximized\t' || fail "the window did not stay maximised: $("$tool" windows)"
    key "$window" F11
    key "$window" Escape
    sleep 1
    "$tool" windows | grep -q $'^Tapsola\t.*\tmaximized\t' || fail "F11 and Esc did not give back the maximised window: $("$tool" windows)"
    echo "maximised, and again after F11 and Esc: $(geometry)"
    closeWindow "$window" "$pid" "$closeBoundManaged" "$logs/managed-resize.stderr"
}
step managed-resize resizeUnderWindowManager || true
endWine

# --- the installer ---
installerCheck() {
    local programs startMenu key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tapsola"
    local users
    users=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public)
    local installDir="$users/AppData/Local/Programs/Tapsola"
    local shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tapsola.lnk"
    # Everything on drive C: before, apart from temporary files, to compare with after the uninstall.
    snapshot() { (cd "$WINEPREFIX/drive_c" && find . \( -path './users/*/AppData/Local/Temp' -o -path './users/*/Temp' \) -prune -o -print | sort); }
    snapshot > "$tmp/before.txt"
    wine reg export "$key" "$tmp/none.reg" >/dev/null 2>&1 && fail "an uninstall entry exists before installing"

    wine "$installer" /S
    timeout 120 wineserver -w
    [ -d "$installDir" ] || fail "nothing installed in $installDir"
    # Installed: the portable folder's files, byte for byte, and the uninstaller; nothing else.
    diff <(cd "$portable" && find . -type f | sort) \
         <(cd "$installDir" && find . -type f ! -name uninstall.exe | sort) || fail "installed files differ"
    (cd "$portable" && find . -type f) | while read -r f; do
        cmp -s "$portable/$f" "$installDir/$f" || fail "installed $f differs from the portable folder"
    done
    [ -f "$installDir/uninstall.exe" ] || fail "no uninstaller"
    [ -f "$shortcut" ] || fail "no Start menu entry"
    # The entry starts tapsola.exe and takes its icon from it: Windows keeps both as paths in the link.
    [ "$(strings -e l "$shortcut" | grep -ci 'Programs\\Tapsola\\tapsola.exe')" -ge 1 ] \
        || strings "$shortcut" | grep -i 'Programs\\Tapsola\\tapsola.exe' >/dev/null || fail "the Start menu entry does not start tapsola.exe"
    wine reg export "$key" "$tmp/entry.reg" >/dev/null || fail "no uninstall entry in the registry"
    iconv -f UTF-16LE -t UTF-8 "$tmp/entry.reg" | grep -q '"DisplayName"="Tapsola"' || fail "the uninstall entry has no name"
    # The Start menu entry starts the program; then it is closed again.
    (cd "$tmp" && exec wine start /wait /unix "$shortcut") &
    local pid=$! window
    window=$(findWindow) || exit 1
    echo "the Start menu entry started the program"
    key "$window" alt+F4
    waitEnd "$pid" || exit 1
    # "start /wait" on a link need not wait for the program itself; the Wine session ends only after it.
    timeout 30 wineserver -w || fail "tapsola.exe still runs 30 s after its window was closed"

    # The uninstaller runs a copy of itself from the temporary folder and returns at once: wait for Wine.
    wine "$installDir/uninstall.exe" /S
    timeout 120 wineserver -w
    [ ! -e "$installDir" ] || fail "the uninstaller left $(find "$installDir" | head -n 5)"
    [ ! -e "$shortcut" ] || fail "the uninstaller left the Start menu entry"
    wine reg export "$key" "$tmp/left.reg" >/dev/null 2>&1 && fail "the uninstaller left the uninstall entry"
    snapshot > "$tmp/after.txt"
    diff "$tmp/before.txt" "$tmp/after.txt" || fail "drive C: differs after install and uninstall"
    echo "installed, started from the Start menu and uninstalled without a trace"
}
step installer installerCheck || true

exit $status
