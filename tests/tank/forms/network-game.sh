#!/usr/bin/env bash
# Two tank processes on one display: one hosts a network game on a loopback port, the other joins
# it at 127.0.0.1, and the joining window comes to show the host's picture. Screenshots go to $2
# when given.
set -u
cd "$1" || exit 1
shots=${2:-}
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
fail() { echo "$1"; exit 1; }

# Seconds a wait for tank or the window manager may take: long, for a loaded machine and the
# sanitizer build; a wait ends as soon as what it waits for comes.
limit=60
# A window whose name matches, waited for at most the limit.
window() { timeout "$limit" xdotool search --sync --onlyvisible --name "$1" | tail -1; }
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Starts tank and opens a network game from its menu; $1 picks the join choice.
open_game() {
    ./tank >"$(mktemp)" 2>&1 &
    pids+=($!)
    local menu dialog
    menu=$(window '^Ferrobrand -Orlenhald') || fail "the menu did not appear"
    xdotool mousemove --window "$menu" 268 139 click 1
    dialog=$(window '^联网游戏$') || fail "the connection dialog did not appear"
    xdotool windowactivate --sync "$dialog"
    if [ "$1" = join ]; then xdotool key Down Tab Tab; else xdotool key Tab; fi
    xdotool key ctrl+a type "$port"
    xdotool key Return
}

# Share of pixels that differ between two windows' pictures (0 to 1).
difference() {
    local a b pixels
    a=$(mktemp --suffix=.png)
    b=$(mktemp --suffix=.png)
    import -window "$1" "$a" && import -window "$2" "$b" || { echo 1; return; }
    pixels=$(compare -metric AE -fuzz 15% "$a" "$b" null: 2>&1 | cut -d' ' -f1)
    python3 -c "print(float('$pixels') / (640 * 480))" 2>/dev/null || echo 1
    rm -f "$a" "$b"
}

open_game host
host=$(window '联网主机$') || fail "the host's game window did not appear"
xdotool windowmove "$host" 0 30
open_game join
client=$(window '联网客户机$') || fail "the client's game window did not appear"
xdotool windowmove "$client" 640 500

# The client starts black and draws only what the host sends; the title screen's animation
# keeps the two from being equal, but most of the picture must match.
deadline=$((SECONDS + limit))
until python3 -c "import sys; sys.exit(0 if $(difference "$host" "$client") < 0.2 else 1)"; do
    ((SECONDS < deadline)) || fail "the client does not show the host's picture"
    sleep 0.2
done
[ -n "$shots" ] && import -window root "$shots/both-title.png"
echo "the client shows the host's picture"
