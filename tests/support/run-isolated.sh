#!/bin/bash
# Runs one test program in a world of its own: a fresh HOME, TMPDIR and XDG folders,
# and with "x11" a private Xvfb display (1920x1080), all removed afterwards.
# Usage: run-isolated.sh plain|x11 PROGRAM [ARGS...]
set -u
mode=$1
shift
root=$(mktemp -d "${TMPDIR:-/tmp}/lumora-test.XXXXXX")
export HOME=$root/home
export TMPDIR=$root/tmp
export XDG_CONFIG_HOME=$root/home/.config
export XDG_DATA_HOME=$root/home/.local/share
export XDG_CACHE_HOME=$root/home/.cache
export XDG_RUNTIME_DIR=$root/run
mkdir -p "$HOME/Documents" "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1
# Sanitizer builds: leaks that belong to system libraries are not ours to report.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$here/tsan.supp${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
unset PULSE_SERVER PULSE_RUNTIME_PATH DBUS_SESSION_BUS_ADDRESS

xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$root"
}
trap cleanup EXIT

if [ "$mode" = x11 ]; then
    exec 3<> "$root/displayfd"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$root/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        display=$(cat "$root/displayfd" 2>/dev/null)
        [ -n "$display" ] && break
        sleep 0.1
    done
    exec 3>&-
    if [ -z "${display:-}" ]; then
        echo "Xvfb did not start:" >&2
        cat "$root/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=:$display
    export QT_QPA_PLATFORM=xcb
    # Raster painting only: a GL driver loaded and unloaded by the plugin leaves leak
    # reports without a module name in sanitizer builds, and tests need no GL.
    export QT_XCB_GL_INTEGRATION=none
else
    export QT_QPA_PLATFORM=offscreen
fi

"$@"
