#!/usr/bin/env bash
# The real Marvokin ended by each ending signal as by the end of the session: settings saved, the
# socket removed, a normal exit.
set -euo pipefail
usage="build/mapper/Marvokin"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"

first_start
cp "$app/Profile 1.cfg" "$app/Alpha.cfg"
cp "$app/Profile 1.cfg" "$app/Racing.cfg"
printf 'AppLinkData\r\n46\r\n0\r\n\r\nEvents|Racing|/xev\r\n' >"$app/AppLink.dat"
setkey "$app/Marvokin.ini" ShowDebugLog 1
setkey "$app/Marvokin.ini" FileName Racing

# xev, linked to Racing, stays behind the window: once the program has seen its own window in
# front, the profile chosen by hand is the one saved, even though xev comes to the front as the
# window goes.
xev -event keyboard -name xev-target >/dev/null &
pids+=($!)
wait_title "xev-target" >/dev/null
for signal in TERM HUP INT QUIT; do
    start
    # The log begins afresh with each start, before the window comes.
    wait_title "Marvokin Ver5.9 : Racing" >/dev/null
    wait_log "Title='Marvokin Ver5.9 : Racing']"
    send 'WM_COPYDATA Alpha' >/dev/null
    wait_title "Marvokin Ver5.9 : Alpha" >/dev/null
    kill -s "$signal" "$marvokin"
    wait_exit "$marvokin"
    status=0
    wait "$marvokin" || status=$?
    [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
    grep -q '^FileName=Alpha' "$app/Marvokin.ini" ||
        fail "SIG$signal: settings not saved: $(grep FileName "$app/Marvokin.ini")"
    not [ -e "$XDG_RUNTIME_DIR/Marvokin.TMainForm" ] || fail "SIG$signal: socket left behind"
    setkey "$app/Marvokin.ini" FileName Racing
done
echo "Marvokin ended by signals: OK"
