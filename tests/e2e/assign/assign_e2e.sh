#!/usr/bin/env bash
# The real Marvokin: a double-click on the selected row of the button list opens the assignment
# dialog for that input, a key typed into it and OK make the row's assignment, and the profile
# written at the exit holds it. Then the same under a German keyboard map, where the key that
# reads Z is where a US keyboard has Y. It changes the display's keyboard map: a display of its
# own (tools/with-x.sh), as the test gets.
set -euo pipefail
usage="build/mapper/Marvokin"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
trap 'setxkbmap us 2>/dev/null || true; cleanup' EXIT
profile="$app/Profile 1.cfg"
# Started before: no greeting in front of the list.
printf '[Startup]\r\nStarted=1\r\n' >"$app/Marvokin.ini"

# The centre of the selected row of the button list: the highlight colour in the window's right
# part, where the list is (the profile list on the left has a highlighted row too).
selected_row() {
    local window=$1 x y w h shot box deadline=$((SECONDS + limit))
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    shot=$work/shot.png
    while ((SECONDS < deadline)); do
        import -window root "$shot" 2>/dev/null
        box=$(convert "$shot" -crop "$((w * 6 / 10))x${h}+$((x + w * 4 / 10))+$y" +repage \
            -fill black +opaque 'srgb(48,140,198)' -fill white -opaque 'srgb(48,140,198)' \
            -format '%@' info: 2>/dev/null)
        case $box in
        *x*+*+*)
            local bw=${box%%x*} rest=${box#*x}
            local bh=${rest%%+*} bx=${rest#*+}
            bx=${bx%%+*}
            local by=${rest##*+}
            if [ "$bw" -gt 20 ] && [ "$bh" -lt 40 ]; then
                echo "$((x + w * 4 / 10 + bx + bw / 2)) $((y + by + bh / 2))"
                return 0
            fi
            ;;
        esac
        sleep 0.1
    done
    fail "no selected row found in the button list"
}
# Double-clicks the selected row, types the key into the dialog and confirms with Enter, which
# the OK button has once the first key edit took a key.
assign() {
    local window=$1 key=$2 title=$3 point x y
    point=$(selected_row "$window") || exit 1
    read -r x y <<<"$point"
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
    dialog=$(wait_title "$title") || exit 1
    activate "$dialog"
    xdotool key --clearmodifiers "$key"
    xdotool key --clearmodifiers Return
    wait_gone "$title"
}

start
window=$(wait_title "Marvokin Ver5.9 : Profile 1") || exit 1
assign "$window" a 'Assignment for "Stick1: ←" (Joystick#1)'

# The German map: the key xdotool finds for z is the one a US map calls Y.
if setxkbmap de 2>/dev/null; then
    # The list kept the focus: the next row down.
    xdotool key Down
    assign "$window" z 'Assignment for "Stick1: →" (Joystick#1)'
    setxkbmap us
    german=yes
fi

end_session
[ -f "$profile" ] || fail "profile not written at exit"
tr -d '\r' <"$profile" | grep -q '^Axis1n=1, 41:00:00:00,' ||
    fail "no assignment of A to the first row in the profile: $(tr -d '\r' <"$profile" | grep -i axis1)"
if [ "${german:-}" = yes ]; then
    tr -d '\r' <"$profile" | grep -q '^Axis1p=1, 5A:00:00:00,' ||
        fail "no assignment of Z to the second row: $(tr -d '\r' <"$profile" | grep -i axis1)"
fi
echo "assignment dialog end to end: ok"
