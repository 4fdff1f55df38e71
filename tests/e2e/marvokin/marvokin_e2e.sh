#!/usr/bin/env bash
# Runs the real Marvokin in an empty folder of its own: the first start and its files, a second
# instance handing over a profile, options on the command line, the window messages of the
# channel, and a profile switch by application link when another X client comes to the front.
set -euo pipefail
usage="build/mapper/Marvokin"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
hidden() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
}

# First start in an empty folder: "Profile 1", written with the settings at exit.
start
wait_title "Marvokin Ver5.9 : Profile 1" >/dev/null
not [ -e "$app/Profile 1.cfg" ] || fail "Profile 1.cfg written before the exit"
end_session
[ -f "$app/Profile 1.cfg" ] || fail "Profile 1.cfg not written at exit"
[ -f "$app/Marvokin.ini" ] || fail "Marvokin.ini not written at exit"

# Two more profiles; the link chooses Racing for xev.
cp "$app/Profile 1.cfg" "$app/Alpha.cfg"
cp "$app/Profile 1.cfg" "$app/Racing.cfg"
printf 'AppLinkData\r\n46\r\n0\r\n\r\nEvents|Racing|/xev\r\n' >"$app/AppLink.dat"
# The debug log tells which window a tick has seen in front.
setkey "$app/Marvokin.ini" ShowDebugLog 1

start
window=$(wait_title "Marvokin Ver5.9 : Profile 1")
# A second instance hands its profile to the first and ends.
run Racing || fail "second instance ended with $?"
wait_title "Marvokin Ver5.9 : Racing" >/dev/null
running "$marvokin" || fail "first instance ended"

# Options are no profile names: --help and --version print their text and end without a word to
# the running instance; anything else that begins with "-" is refused.
copies=$(count 'Received WM_COPYDATA Message: ')
restores=$(count 'Received WM_QXD_RESTORE Message')
usage=$(run --help) || fail "--help ended with $?"
[ "$(head -1 <<<"$usage")" = "Usage: Marvokin [options] [profile]" ] || fail "--help printed '$usage'"
version=$(run --version) || fail "--version ended with $?"
[ "$version" = "Marvokin Ver5.9" ] || fail "--version printed '$version'"
status=0
refused=$(run --bogus 2>&1 >/dev/null) || status=$?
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

# Another client in front: the link switches to Racing. The debug log tells what a tick saw.
xev -event keyboard -name xev-target >/dev/null &
pids+=($!)
wait_title "xev-target" >/dev/null
wait_title "Marvokin Ver5.9 : Racing" >/dev/null

# Remote buttons drive a mapping only while a controller is polled (the in-process window tests
# press them); here every message, in range or not, is answered and the program runs on.
answers=$(send 'WM_QXD_VJOY_SELECT -1 0' 'WM_QXD_VJOY_PRESS 0 0' 'WM_QXD_VJOY_RELEASE 0 0' \
    'WM_QXD_VJOY_PRESS 0 32' 'WM_QXD_VJOY_SELECT 40 0' '0x83F3 0 -1')
[ "$answers" = $'0\n0\n0\n0\n0\n0' ] || fail "remote-button messages answered '$answers'"
running "$marvokin" || fail "remote-button messages ended the program"

# Names and letters that fit no profile: answered at once, one box however many fail.
answers=$(send 'WM_COPYDATA ../Nope' 'WM_COPYDATA Nope' 'WM_QXD_SWITCH_FILE 0 122')
[ "$answers" = $'0\n0\n0' ] || fail "unknown profiles answered '$answers'"
box=$(wait_title "ERROR: WM_QXD_SWITCH_FILE")
# One more message through the program's loop: the queued boxes of the three have had their turn.
[ "$(send 'WM_QXD_STATUS_CHANGED 0 0')" = 0 ] || fail "the program stopped answering under its box"
[ "$(xdotool search --name '^ERROR: WM_QXD_SWITCH_FILE$' | wc -l)" -eq 1 ] || fail "boxes piled up"
activate "$box"
xdotool key Return
wait_gone "ERROR: WM_QXD_SWITCH_FILE"
wait_title "Marvokin Ver5.9 : Racing" >/dev/null

end_session
grep -q '^FileName=Racing' "$app/Marvokin.ini" || fail "the current profile was not kept"
echo "Marvokin end to end: OK"
