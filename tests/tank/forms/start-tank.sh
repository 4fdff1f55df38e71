#!/usr/bin/env bash
# tank started in its working folder shows its menu, and closing the menu ends it cleanly.
set -u
. "$(dirname "$0")/tank-process.sh"
cd "$1" || exit 1
./tank &
pid=$!
menu=$(window '^Ferrobrand -Orlenhald')
[ -n "$menu" ] || fail "the menu did not appear"
xdotool windowactivate --sync "$menu" key --clearmodifiers alt+F4
ends || fail "tank still runs after its menu closed"
wait "$pid"
