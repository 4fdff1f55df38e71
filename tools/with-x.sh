#!/usr/bin/env bash
# Runs a command with its own Xvfb display and an openbox window manager, so tests that need
# X behave the same on a developer's machine and in CI. An existing DISPLAY is not used.
# Xvfb picks a free display itself (-displayfd), so several runs can start side by side.
set -uo pipefail
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
number=$(head -n1 "$fdfile" | tr -d '[:space:]')
rm -f "$fdfile"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; kill "$xvfb" 2>/dev/null; exit 1; }
display=":$number"
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it announces itself on the root window.
for _ in $(seq 200); do
    xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
export DISPLAY=$display SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
"$@"
rc=$?
kill "$wm" "$xvfb" 2>/dev/null
wait 2>/dev/null
exit $rc
