#!/usr/bin/env bash
# Runs a command with its own Xvfb display and an openbox window manager, so tests that need
# X behave the same on a developer's machine and in CI. An existing DISPLAY is not used.
# Xvfb picks a free display itself (-displayfd), so several runs can start side by side.
# On a loaded machine either may take long to come up; tests never start without both.
set -euo pipefail
StartLimit=60

# Runs the command until it succeeds, for at most StartLimit seconds.
await() {
    local deadline=$((SECONDS + StartLimit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

stop() {
    kill "$@" 2>/dev/null || true
    wait 2>/dev/null || true
}

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
number=
if await test -s "$fdfile"; then number=$(head -n1 "$fdfile" | tr -d '[:space:]'); fi
rm -f "$fdfile"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; stop "$xvfb"; exit 1; }
display=":$number"
if ! await xdpyinfo -display "$display" >/dev/null 2>&1; then
    echo "Xvfb on $display does not answer" >&2
    stop "$xvfb"
    exit 1
fi
wmlog=$(mktemp)
wm=
# The window manager is ready once it announces itself on the root window; one that ended
# before that is started again.
# shellcheck disable=SC2317 # called through await
wmReady() {
    if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
        DISPLAY=$display openbox >>"$wmlog" 2>&1 &
        wm=$!
    fi
    [[ $(xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]
}
if ! await wmReady; then
    echo "openbox did not start on $display:" >&2
    cat "$wmlog" >&2
    rm -f "$wmlog"
    stop "$wm" "$xvfb"
    exit 1
fi
rm -f "$wmlog"
export DISPLAY=$display SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
stop "$wm" "$xvfb"
exit $status
