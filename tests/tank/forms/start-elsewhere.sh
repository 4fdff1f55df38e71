#!/usr/bin/env bash
# tank started from a folder without its data says which folder it looked in (on stderr and in a
# box) instead of showing a blank menu, and ends once the box is closed.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=tank-process.sh
. "$(dirname "$0")/tank-process.sh"
program="$1/tank"
elsewhere=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$elsewhere" "$log"' EXIT
cd "$elsewhere"
"$program" 2>"$log" &
pid=$!
box=$(window '^找不到游戏的图片$') || exit 1
if xdotool search --onlyvisible --name '^Ferrobrand -Orlenhald' >/dev/null; then
    fail "the menu came up without its pictures"
fi
activate "$box"
xdotool key Return
ends || fail "tank still runs after the box was closed"
status=0
wait "$pid" || status=$?
grep -qF "$elsewhere" "$log" || { echo "stderr does not name $elsewhere:"; cat "$log"; exit 1; }
[ "$status" -ne 0 ] || { echo "tank ended with status 0"; exit 1; }
