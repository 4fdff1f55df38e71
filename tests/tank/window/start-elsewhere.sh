#!/usr/bin/env bash
# tank started from a folder without its data says which folder it looked in (on stderr and in a
# box) instead of showing a blank menu, and ends once the box is closed.
set -u
program="$1/tank"
elsewhere=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$elsewhere" "$log"' EXIT
cd "$elsewhere" || exit 1
"$program" 2>"$log" &
pid=$!
box=$(timeout 15 xdotool search --sync --onlyvisible --name '^找不到游戏的图片$' | head -1)
if [ -z "$box" ]; then
    echo "no box about the missing pictures"
    kill "$pid"
    exit 1
fi
if xdotool search --onlyvisible --name '^Ferrobrand -Orlenhald' >/dev/null; then
    echo "the menu came up without its pictures"
    kill "$pid"
    exit 1
fi
xdotool windowactivate --sync "$box" key Return
if ! timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null; then
    echo "tank still runs after the box was closed"
    kill "$pid"
    exit 1
fi
wait "$pid"
status=$?
grep -qF "$elsewhere" "$log" || { echo "stderr does not name $elsewhere:"; cat "$log"; exit 1; }
[ "$status" -ne 0 ] || { echo "tank ended with status 0"; exit 1; }
