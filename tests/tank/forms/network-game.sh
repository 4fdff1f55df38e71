#!/usr/bin/env bash
# Two tank processes on one display: one hosts a network game on a loopback port, the other joins
# it at 127.0.0.1, and the joining window comes to show the host's picture. Screenshots go to $2
# when given.
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: tools/with-x.sh $0 build/tank [SCREENSHOT-FOLDER]" >&2
    exit 2
fi
# shellcheck source-path=SCRIPTDIR source=../../support/display-waits.sh
source "$(dirname "$0")/../../support/display-waits.sh"
cd "$1"
shots=${2:-}
pids=()
work=$(mktemp -d)
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$1"
    exit 1
}

# A window whose name matches, waited for at most the limit; fails, naming the windows shown,
# without one.
window() {
    timeout "$limit" xdotool search --sync --onlyvisible --name "$1" | tail -1 | grep . ||
        fail "no window named like '$1' (shown: $(titles))"
}
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Starts tank and opens a network game from its menu; $1 picks the join choice.
open_game() {
    ./tank >"$work/$1.log" 2>&1 &
    pids+=($!)
    local menu dialog
    menu=$(window '^Ferrobrand -Orlenhald') || exit 1
    xdotool mousemove --window "$menu" 268 139 click 1
    dialog=$(window '^联网游戏$') || exit 1
    activate "$dialog"
    if [ "$1" = join ]; then xdotool key Down Tab Tab; else xdotool key Tab; fi
    xdotool key ctrl+a type "$port"
    xdotool key Return
}

# Share of pixels that differ between two windows' pictures (0 to 1).
difference() {
    local a=$work/a.png b=$work/b.png pixels
    if ! import -window "$1" "$a" || ! import -window "$2" "$b"; then
        echo 1
        return
    fi
    pixels=$(compare -metric AE -fuzz 15% "$a" "$b" null: 2>&1 | cut -d' ' -f1)
    python3 -c "print(float('$pixels') / (640 * 480))" 2>/dev/null || echo 1
}

open_game host
host=$(window '联网主机$') || exit 1
xdotool windowmove "$host" 0 30
open_game join
client=$(window '联网客户机$') || exit 1
xdotool windowmove "$client" 640 500

# The client starts black and draws only what the host sends; the title screen's animation
# keeps the two from being equal, but most of the picture must match.
deadline=$((SECONDS + limit))
until share=$(difference "$host" "$client") && python3 -c "import sys; sys.exit($share >= 0.2)"; do
    ((SECONDS < deadline)) || fail "the client does not show the host's picture ($share differs)"
    sleep 0.2
done
if [ -n "$shots" ]; then import -window root "$shots/both-title.png"; fi
echo "the client shows the host's picture"
