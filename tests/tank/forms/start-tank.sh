#!/usr/bin/env bash
# tank started in its working folder shows its menu, and closing the menu ends it cleanly.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=tank-process.sh
. "$(dirname "$0")/tank-process.sh"
cd "$1"
./tank &
pid=$!
menu=$(window '^Ferrobrand -Orlenhald') || exit 1
activate "$menu"
xdotool key --clearmodifiers alt+F4
ends || fail "tank still runs after its menu closed"
wait "$pid"
