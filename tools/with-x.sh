#!/usr/bin/env bash
# Runs a command with its own Xvfb display and an openbox window manager, so tests that need
# X behave the same on a developer's machine and in CI. An existing DISPLAY is not used.
set -uo pipefail
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 0.3
export DISPLAY=$display SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
"$@"
rc=$?
kill "$wm" "$xvfb" 2>/dev/null
wait 2>/dev/null
exit $rc
