#!/usr/bin/env bash
# The real Marvokin and its dialogs: the greeting of the first start (once, and the start is
# remembered even when the program ends while it is open), the profile picture shown above the
# window in front without taking the focus when another program switches the profile, and the
# capture of another X client's program path for an application link after its delay.
# With SHOTS set to a folder, a screenshot of each dialog is left there.
set -euo pipefail
usage="build/mapper/Marvokin"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
cp "$(dirname "$exe")/Readme.txt" "$(dirname "$exe")/Changes.txt" "$app/"

shot() {
    if [ -n "${SHOTS:-}" ]; then import -window root "$SHOTS/$1.png"; fi
}
click() {  # window x y: a left click at a point of the window's client area
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
# A menu command by its access keys; pressed again when the menu was not open yet.
menu() {  # menu-key item-key title-of-the-dialog; prints the dialog's id
    for _ in 1 2 3; do
        activate "$main"
        xdotool key "alt+$1" key "$2"
        if poll 20 window_id "$3"; then return 0; fi
        xdotool key Escape Escape
    done
    fail "menu $1 $2 opened no '$3'"
}
# A click that closes a window; clicked again while a window manager's animation swallowed it.
click_closing() {  # window x y title
    for _ in 1 2 3; do
        activate "$1"
        click "$1" "$2" "$3"
        if poll 20 not shown "$4"; then return 0; fi
    done
    fail "window '$4' still shown"
}
# A menu dialog opened, its picture taken, and closed by a key.
open_and_close() {  # menu-key item-key title screenshot closing-key
    local dialog
    dialog=$(menu "$1" "$2" "$3") || exit 1
    shot "$4"
    activate "$dialog"
    xdotool key "$5"
    wait_gone "$3"
}
greeting="Thank you for downloading Marvokin"
no_greeting() {
    # Messages answered means the window's queued work before them has run.
    send 'WM_QXD_STATUS_CHANGED 0 0' 'WM_QXD_STATUS_CHANGED 0 0' >/dev/null
    not shown "$greeting" || fail "$1"
}

# First start: the greeting, once; its OK brings back the main window without a second one.
start
main=$(wait_title "Marvokin Ver5.9 : Profile 1") || exit 1
hello=$(wait_title "$greeting") || exit 1
[ "$(xdotool search --onlyvisible --name "$(pattern "$greeting")" | wc -l)" -eq 1 ] || fail "more than one greeting"
shot greeting
activate "$hello"
xdotool key Return
wait_gone "$greeting"
activate "$main"
no_greeting "the greeting came back in the same run"
end_session

# A first start that ends while the greeting is open still counts as a start.
rm "$app/Marvokin.ini"
start
wait_title "$greeting" >/dev/null
send 'WM_QUERYENDSESSION 0 0' >/dev/null
wait_exit "$marvokin"
grep -q '^Started=1' "$app/Marvokin.ini" || fail "the start was not recorded: $(cat "$app/Marvokin.ini")"

# Two profiles, the second with a picture; notices by picture (centred, until clicked) and sound.
convert -size 240x120 xc:'#2a6fdb' -fill white -draw 'circle 120,60 120,20' "$app/alpha.png"
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x22\x56\x00\x00\x01\x00\x08\x00data\x00\x00\x00\x00' >"$app/ding.wav"
cp "$app/Profile 1.cfg" "$app/Alpha.cfg"
setkey "$app/Alpha.cfg" ImageFile alpha.png
setkey "$app/Marvokin.ini" NotifyProfileImage 1
setkey "$app/Marvokin.ini" ProfileImagePosition 4
setkey "$app/Marvokin.ini" ProfileImageDuration 0
setkey "$app/Marvokin.ini" NotifySoundFile ding.wav
setkey "$app/Marvokin.ini" FileName "Profile 1"

start
main=$(wait_title "Marvokin Ver5.9 : Profile 1") || exit 1
wait_active "$main"
no_greeting "the greeting came at a later start"

# Another program in front; a switch by message shows the picture over it, the focus stays.
xev -name xev-target -geometry 400x300+40+40 >/dev/null &
xev=$!
pids+=("$xev")
target=$(wait_title "xev-target") || exit 1
xprop -id "$target" -f _NET_WM_PID 32c -set _NET_WM_PID "$xev"
activate "$target"
[ "$(send 'WM_QXD_SWITCH_FILE 0 65')" = 0 ] || fail "switch not answered"
picture=$(wait_title "ImageForm") || exit 1
wait_log "Displaying an image file: $app/alpha.png"
wait_log "Playing a sound file: $app/ding.wav"
shot picture
[ "$(xdotool getactivewindow)" = "$target" ] || fail "the picture took the focus"
xprop -id "$picture" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the picture is not above others"
top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.*# //')
[ "$((top))" = "$picture" ] || fail "the picture is not the top window ($top, $picture)"
eval "$(xdotool getwindowgeometry --shell "$picture")"
[ "$WIDTH,$HEIGHT,$X,$Y" = "240,120,520,452" ] || fail "picture at $X,$Y size ${WIDTH}x$HEIGHT"
# Shown until clicked (duration 0).
click "$picture" 10 10
wait_gone "ImageForm"
[ "$(xdotool getactivewindow)" = "$target" ] || fail "the click on the picture moved the focus"

# Every dialog of the menus opens; the link dialog captures xev's path after its delay.
open_and_close s p "Preferences" preferences Escape
open_and_close h r "Note about this software" readme Escape
open_and_close h c "Marvokin Change History" changes Escape
open_and_close h a "About" about Return

links=$(menu s a "Associate Profiles with Target Applications") || exit 1
wait_active "$links"
eval "$(xdotool getwindowgeometry --shell "$links")"
click "$links" 45 $((HEIGHT - 22))  # Add
item=$(wait_title "Association between Application and Profile") || exit 1
wait_active "$item"
click "$item" 100 40
xdotool type --delay 20 "Events"
click "$item" 100 225
xdotool type --delay 20 "Alpha"
shot link-item
click "$item" 110 172  # Capture Application Info...
capture=$(wait_title "Capture Application Info by Timer") || exit 1
wait_active "$capture"
shot capture
click "$capture" 66 51
xdotool key ctrl+a
xdotool type "2"
clicked=${EPOCHREALTIME/./}
click "$capture" 155 95  # Capture Application Info
xdotool windowactivate "$target"
# Only a capture within the 2 s tells: a loaded machine may take longer to get here.
if grep -q "Application info captured" "$log" && ((${EPOCHREALTIME/./} - clicked < 2000000)); then
    fail "captured before its delay"
fi
activate "$target"
wait_log "Application info captured [HWND="
grep -qF "Path='/usr/bin/xev']" "$log" || fail "captured the wrong program: $(grep captured "$log")"
item=$(wait_title "Association between Application and Profile") || exit 1
wait_active "$item"
shot link-item-captured
click_closing "$item" 308 264 "Association between Application and Profile"  # OK
links=$(wait_title "Associate Profiles with Target Applications") || exit 1
shot links
eval "$(xdotool getwindowgeometry --shell "$links")"
click_closing "$links" $((WIDTH - 150)) $((HEIGHT - 22)) "Associate Profiles with Target Applications"  # OK
iconv -f UTF-16 -t UTF-8 "$app/AppLink.dat" | tr -d '\r' | grep -qx 'Events|Alpha|/usr/bin/xev' ||
    fail "link not saved: $(iconv -f UTF-16 -t UTF-8 "$app/AppLink.dat")"

end_session
echo "Marvokin dialogs end to end: OK"
