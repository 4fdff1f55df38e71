#!/usr/bin/env bash
# tank started in its working folder shows its menu, and closing the menu ends it cleanly.
set -u
cd "$1" || exit 1
./tank &
pid=$!
menu=$(timeout 15 xdotool search --sync --onlyvisible --name '^Ferrobrand -Orlenhald' | head -1)
if [ -z "$menu" ]; then
    echo "the menu did not appear"
    kill "$pid"
    exit 1
fi
xdotool windowactivate --sync "$menu" key --clearmodifiers alt+F4
# Waits for tank to end, at most 10 s.
if ! timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null; then
    echo "tank still runs after its menu closed"
    kill "$pid"
    exit 1
fi
wait "$pid"
