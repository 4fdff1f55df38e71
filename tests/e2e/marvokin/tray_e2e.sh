#!/usr/bin/env bash
# The real Marvokin minimised: started minimised it stays so until asked for; with a tray it goes
# there and comes back, round after round. And --help alone starts nothing.
set -euo pipefail
usage="build/mapper/Marvokin build/tests/e2e/marvokin/marvokin_tray_host"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
trayHost=$2
title="Marvokin Ver5.9 : Profile 1"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# A round trip through the window manager: once it has changed the number of desktops, it has
# handled every request sent before.
desktops() { [ "$(xdotool get_num_desktops)" = "$1" ]; }
wm_sync() {
    local count=$(($(xdotool get_num_desktops) == 1 ? 2 : 1))
    xdotool set_num_desktops "$count"
    poll "$limit" desktops "$count" || fail "the window manager did not answer"
}
# The window is shown, and still is once the window manager and the program have caught up.
shown_for_good() {
    for _ in $(seq 5); do
        poll "$limit" viewable "$1" || return 1
        wm_sync
        send 'WM_QXD_STATUS_CHANGED 0 0' >/dev/null
        if viewable "$1"; then return 0; fi
    done
    return 1
}
# What the window is like now, for a failure.
state() {
    echo "$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>&1 | tr '\n' ' ')" \
        "$(xwininfo -id "$1" 2>&1 | grep 'Map State')"
}

first_start
# The debug log counts the hides.
setkey "$app/Marvokin.ini" ShowDebugLog 1

# Started minimised with the height older settings files hold (below the window's minimum): the
# window manager keeps the window minimised until the program is asked for it.
setkey "$app/Marvokin.ini" StartIconified 1
setkey "$app/Marvokin.ini" WindowHeight 500
start
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state:'; }
found() { xdotool search --name "$(pattern "$title")" 2>/dev/null | head -1 | grep .; }
poll "$limit" found >/dev/null || fail "no window for the start minimised"
window=$(found)
poll "$limit" managed "$window" || fail "the window manager never took the window"
wm_sync
iconic "$window" || fail "started minimised, the window came up: $(state "$window")"
[ "$(send 'WM_QXD_RESTORE 0 0')" = 0 ] || fail "restore not answered"
shown_for_good "$window" ||
    fail "the window started minimised did not come back: $(state "$window")"
end_session
setkey "$app/Marvokin.ini" StartIconified 0

# With a tray: ten rounds of minimise to the tray and restore, at once or once the window has
# gone; the window comes back every time and is hidden only by the minimises.
"$trayHost" >"$work/tray" &
pids+=($!)
poll "$limit" grep -q tray "$work/tray" || fail "no tray host"
setkey "$app/Marvokin.ini" HideWhenMinimized 1
start
window=$(wait_title "$title")
hides=$(count 'ShowWindow(SW_HIDE)')
for round in $(seq 10); do
    send 'WM_QXD_MINIMIZE 0 0' >/dev/null
    if ((round % 2 == 0)); then
        poll "$limit" not viewable "$window" ||
            fail "round $round: the window did not go to the tray: $(state "$window")"
    fi
    send 'WM_QXD_SHOW 0 0' >/dev/null
    shown_for_good "$window" ||
        fail "round $round: the window did not come back from the tray: $(state "$window")"
    [ "$(count 'ShowWindow(SW_HIDE)')" = $((hides + round)) ] || fail "round $round: hidden again"
done
end_session

# With no instance running, --help starts nothing either: not a line in the log.
size=$(stat -c %s "$log")
run --help >/dev/null || fail "--help alone ended with $?"
[ "$(stat -c %s "$log")" = "$size" ] || fail "--help alone started the program"
echo "Marvokin minimised and in the tray: OK"
