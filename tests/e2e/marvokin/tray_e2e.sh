#!/usr/bin/env bash
# The real Marvokin with a tray: minimised it goes there and comes back, round after round.
set -euo pipefail
usage="build/mapper/Marvokin build/tests/e2e/marvokin/marvokin_tray_host"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
trayHost=$2
title="Marvokin Ver5.9 : Profile 1"

first_start
# The debug log counts the hides.
setkey "$app/Marvokin.ini" ShowDebugLog 1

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

echo "Marvokin in the tray: OK"
