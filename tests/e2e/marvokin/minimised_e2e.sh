#!/usr/bin/env bash
# The real Marvokin started minimised stays so until asked for, and comes back when it is; --help
# alone starts nothing.
set -euo pipefail
usage="build/mapper/Marvokin"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
title="Marvokin Ver5.9 : Profile 1"

first_start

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

# With no instance running, --help starts nothing either: not a line in the log.
size=$(stat -c %s "$log")
run --help >/dev/null || fail "--help alone ended with $?"
[ "$(stat -c %s "$log")" = "$size" ] || fail "--help alone started the program"
echo "Marvokin started minimised: OK"
