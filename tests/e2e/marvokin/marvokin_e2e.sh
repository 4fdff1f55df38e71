#!/usr/bin/env bash
# Runs the real Marvokin in an empty folder of its own: the first start and its files, a second
# instance handing over a profile, the window messages of the channel, a profile switch by
# application link when another X client comes to the front, the minimise to the tray, and a
# start minimised.
set -uo pipefail
trayHost=$2
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
hidden() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
}

# First start in an empty folder: "Profile 1", written with the settings at exit.
start
wait_title "Marvokin Ver5.9 : Profile 1" >/dev/null
[ -e "$app/Profile 1.cfg" ] && fail "Profile 1.cfg written before the exit"
[ "$(send 'WM_QUERYENDSESSION 0 0')" = 1 ] || fail "end of session not answered 1"
wait_exit "$marvokin"
[ -f "$app/Profile 1.cfg" ] || fail "Profile 1.cfg not written at exit"
[ -f "$app/Marvokin.ini" ] || fail "Marvokin.ini not written at exit"

# Two more profiles; the link chooses Racing for xev.
cp "$app/Profile 1.cfg" "$app/Alpha.cfg"
cp "$app/Profile 1.cfg" "$app/Racing.cfg"
printf 'AppLinkData\r\n46\r\n0\r\n\r\nEvents|Racing|/xev\r\n' >"$app/AppLink.dat"
# The debug log tells when a tick has seen a window come to the front.
sed -i 's/^ShowDebugLog=0/ShowDebugLog=1/' "$app/Marvokin.ini"
grep -q '^ShowDebugLog=1' "$app/Marvokin.ini" || fail "no ShowDebugLog setting to switch on"

start
window=$(wait_title "Marvokin Ver5.9 : Profile 1")
# A second instance hands its profile to the first and ends.
"$app/Marvokin" Racing
[ $? -eq 0 ] || fail "second instance failed"
wait_title "Marvokin Ver5.9 : Racing" >/dev/null
kill -0 "$marvokin" || fail "first instance ended"

# Options are no profile names: --help and --version print their text and end without a word to
# the running instance; anything else that begins with "-" is refused.
count() { grep -c -- "$1" "$log"; }
copies=$(count 'Received WM_COPYDATA Message: ')
restores=$(count 'Received WM_QXD_RESTORE Message')
usage=$(timeout 20 "$app/Marvokin" --help) || fail "--help ended with $?"
[ "$(head -1 <<<"$usage")" = "Usage: Marvokin [options] [profile]" ] || fail "--help printed '$usage'"
version=$(timeout 20 "$app/Marvokin" --version) || fail "--version ended with $?"
[ "$version" = "Marvokin Ver5.9" ] || fail "--version printed '$version'"
refused=$(timeout 20 "$app/Marvokin" --bogus 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then fail "--bogus ended with $status"; fi
grep -q "Unknown option 'bogus'" <<<"$refused" || fail "--bogus said '$refused'"
[ "$(send 'WM_QXD_STATUS_CHANGED 0 0')" = 0 ] || fail "the running instance stopped answering"
[ "$(count 'Received WM_COPYDATA Message: ')" = "$copies" ] || fail "an option came as a profile"
[ "$(count 'Received WM_QXD_RESTORE Message')" = "$restores" ] || fail "an option restored"
not shown "ERROR: WM_QXD_SWITCH_FILE" || fail "an option put up the error box"

send 'WM_QXD_SWITCH_FILE 0 65' >/dev/null
wait_title "Marvokin Ver5.9 : Alpha" >/dev/null

send 'WM_QXD_MINIMIZE 0 0' >/dev/null
poll "$limit" hidden "$window" || fail "WM_QXD_MINIMIZE left the window shown"
send 'WM_QXD_SHOW 0 0' >/dev/null
poll "$limit" not hidden "$window" || fail "WM_QXD_SHOW left the window minimised"

# Another client in front: the link switches to Racing.
xev -event keyboard -name xev-target >/dev/null &
xev=$!
pids+=($xev)
target=$(wait_title "xev-target")
# xev does not say which process it is; the window query reads _NET_WM_PID.
xprop -id "$target" -f _NET_WM_PID 32c -set _NET_WM_PID "$xev"
# The window manager put xev in front before it had a process; back and forth again until the
# program has seen xev in front with its process (the first change may come before the tick
# notices the window in between).
for _ in $(seq 20); do
    xdotool windowactivate --sync "$window" windowactivate --sync "$target"
    poll 1 shown "Marvokin Ver5.9 : Racing" && break
done
wait_title "Marvokin Ver5.9 : Racing" >/dev/null

# Remote buttons drive a mapping only while a controller is polled (the in-process window tests
# press them); here every message, in range or not, is answered and the program runs on.
answers=$(send 'WM_QXD_VJOY_SELECT -1 0' 'WM_QXD_VJOY_PRESS 0 0' 'WM_QXD_VJOY_RELEASE 0 0' \
    'WM_QXD_VJOY_PRESS 0 32' 'WM_QXD_VJOY_SELECT 40 0' '0x83F3 0 -1')
[ "$answers" = $'0\n0\n0\n0\n0\n0' ] || fail "remote-button messages answered '$answers'"
kill -0 "$marvokin" || fail "remote-button messages ended the program"

# Names and letters that fit no profile: answered at once, one box however many fail.
answers=$(send 'WM_COPYDATA ../Nope' 'WM_COPYDATA Nope' 'WM_QXD_SWITCH_FILE 0 122')
[ "$answers" = $'0\n0\n0' ] || fail "unknown profiles answered '$answers'"
box=$(wait_title "ERROR: WM_QXD_SWITCH_FILE")
# One more message through the program's loop: the queued boxes of the three have had their turn.
[ "$(send 'WM_QXD_STATUS_CHANGED 0 0')" = 0 ] || fail "the program stopped answering under its box"
[ "$(xdotool search --name '^ERROR: WM_QXD_SWITCH_FILE$' | wc -l)" -eq 1 ] || fail "boxes piled up"
xdotool windowactivate --sync "$box" key Return
wait_title "Marvokin Ver5.9 : Racing" >/dev/null

send 'WM_QUERYENDSESSION 0 0' >/dev/null
wait_exit "$marvokin"
grep -q '^FileName=Racing' "$app/Marvokin.ini" || fail "the current profile was not kept"

# Every ending signal ends the program as the end of the session does: settings saved, the
# socket removed, a normal exit. xev, linked to Racing, stays behind the window: once the program
# has seen its own window in front, the profile chosen by hand is the one saved, even though xev
# comes to the front as the window goes.
for signal in TERM HUP INT QUIT; do
    start
    wait_title "Marvokin Ver5.9 : Racing" >/dev/null
    wait_log "Title='Marvokin Ver5.9 : Racing'"
    send 'WM_COPYDATA Alpha' >/dev/null
    wait_title "Marvokin Ver5.9 : Alpha" >/dev/null
    kill -s "$signal" "$marvokin"
    wait_exit "$marvokin"
    wait "$marvokin"
    status=$?
    [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"

    grep -q '^FileName=Alpha' "$app/Marvokin.ini" || fail "SIG$signal: settings not saved: $(grep FileName "$app/Marvokin.ini")"
    [ -e "$XDG_RUNTIME_DIR/Marvokin.TMainForm" ] && fail "SIG$signal: socket left behind"
    sed -i 's/^FileName=Alpha/FileName=Racing/' "$app/Marvokin.ini"
done

ini=$app/Marvokin.ini
setting() {  # key value: the value the settings file holds for the key from now on
    sed -i "s/^$1=[^\r]*/$1=$2/" "$ini"
    grep -q "^$1=$2" "$ini" || fail "no setting $1 to change"
}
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
        viewable "$1" && return 0
    done
    return 1
}

# Started minimised with the height older settings files hold (below the window's minimum): the
# window manager keeps the window minimised until the program is asked for it.
setting StartIconified 1
setting WindowHeight 500
start
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state:'; }
found() { xdotool search --name "$(pattern "Marvokin Ver5.9 : Racing")" 2>/dev/null | head -1; }
poll "$limit" found >/dev/null || fail "no window for the start minimised"
window=$(found)
poll "$limit" managed "$window" || fail "the window manager never took the window"
wm_sync
iconic "$window" || fail "started minimised, the window came up: $(xprop -id "$window" WM_STATE)"
[ "$(send 'WM_QXD_RESTORE 0 0')" = 0 ] || fail "restore not answered"
shown_for_good "$window" || fail "the window started minimised did not come back"
send 'WM_QUERYENDSESSION 0 0' >/dev/null
wait_exit "$marvokin"
setting StartIconified 0

# With a tray: ten rounds of minimise to the tray and restore, at once or once the window has
# gone; the window comes back every time and is hidden only by the minimises.
"$trayHost" >"$work/tray" &
pids+=($!)
poll "$limit" grep -q tray "$work/tray" || fail "no tray host"
setting HideWhenMinimized 1
start
window=$(wait_title "Marvokin Ver5.9 : Racing")
hides=$(count 'ShowWindow(SW_HIDE)')
for round in $(seq 10); do
    send 'WM_QXD_MINIMIZE 0 0' >/dev/null
    if ((round % 2 == 0)); then
        poll "$limit" not viewable "$window" || fail "round $round: the window did not go to the tray"
    fi
    send 'WM_QXD_SHOW 0 0' >/dev/null
    shown_for_good "$window" || fail "round $round: the window did not come back from the tray"
    [ "$(count 'ShowWindow(SW_HIDE)')" = $((hides + round)) ] || fail "round $round: hidden again"
done
send 'WM_QUERYENDSESSION 0 0' >/dev/null
wait_exit "$marvokin"

# With no instance running, --help starts nothing either: not a line in the log.
size=$(stat -c %s "$log")
timeout 20 "$app/Marvokin" --help >/dev/null || fail "--help alone ended with $?"
[ "$(stat -c %s "$log")" = "$size" ] || fail "--help alone started the program"
echo "Marvokin end to end: OK"
