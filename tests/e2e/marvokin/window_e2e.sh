#!/usr/bin/env bash
# The real Marvokin's main window over many starts with one settings folder: the place and size
# it ends with are the ones it starts with next time, a place or size that does not fit the
# screen is brought onto it, and a start whose controllers cannot be used ends the program. Each
# start takes seconds on a loaded machine, so the repeated starts ("starts") and the places that
# do not fit with the controllers that cannot be used ("places") are two scenarios.
set -euo pipefail
usage="build/mapper/Marvokin build/tests/e2e/marvokin/libmarvokin_no_controllers.so starts|places"
# shellcheck source-path=SCRIPTDIR source=../marvokin-session.sh
source "$(dirname "$0")/../marvokin-session.sh"
noControllers=$2
scenario=$3
ini=$app/Marvokin.ini

exists() { xwininfo -id "$1" >/dev/null 2>&1; }
# Ends the program; its window is gone from the display before the next start looks for one.
stop() {
    end_session
    wait "$marvokin" || fail "exit status $?"
    poll "$limit" not exists "$window" || fail "the window outlived the program"
}
setting() {
    sed -n "s/^$1=\([-0-9]*\)\r\?$/\1/p" "$ini"
}
set_geometry() {
    sed -i -e "s/^WindowPositionLeft=[-0-9]*/WindowPositionLeft=$1/" \
        -e "s/^WindowPositionTop=[-0-9]*/WindowPositionTop=$2/" \
        -e "s/^WindowWidth=[-0-9]*/WindowWidth=$3/" -e "s/^WindowHeight=[-0-9]*/WindowHeight=$4/" \
        -e "s/^SplitterPosition=[-0-9]*/SplitterPosition=$5/" "$ini"
}
stored_geometry() {
    echo "$(setting WindowPositionLeft) $(setting WindowPositionTop) $(setting WindowWidth)" \
        "$(setting WindowHeight) $(setting SplitterPosition)"
}
# Whether the window is shown in the frame of the window manager; its sizes go to extents.
framed() {
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
    [ -n "$extents" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'
}
# The frame's left and top edges, then the width and height inside it, as the X server has them;
# nothing, and false, once the window is gone.
shown_geometry() {
    local info
    info=$(xwininfo -id "$window" 2>/dev/null) || return 1
    IFS=, read -r frameLeft _ frameTop _ <<<"$extents"
    awk -v l="$frameLeft" -v t="$frameTop" '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
        END {print x - l, y - t, w, h}' <<<"$info"
}
# What the window is like now, for a failure.
described() {
    if ! exists "$window"; then
        echo "window $window is gone"
    elif ! framed; then
        echo "window $window is not shown in a frame: $(xwininfo -id "$window" | grep 'Map State')"
    else
        echo "shown at $(shown_geometry) ($extents)"
    fi
}
# The whole frame inside the 1280 x 1024 screen.
on_screen() {
    framed || return 1
    IFS=, read -r l r t b <<<"$extents"
    read -r x y w h <<<"$(shown_geometry)" || return 1
    ((x >= 0 && y >= 0 && x + l + w + r <= 1280 && y + t + h + b <= 1024))
}
# The main window of the program just started: never one of an earlier start that the display
# has not yet taken down.
own_window() {
    xdotool search --all --onlyvisible --pid "$marvokin" --name "$(pattern "$1")" 2>/dev/null |
        head -1 | grep .
}
start_window() {
    start
    window=$(poll "$limit" own_window "Marvokin Ver5.9 : Profile 1") || fail "no main window"
    poll "$limit" framed || fail "the window was never framed"
}

# The first start writes the settings; the greeting does not come again.
start_window
stop
[ -f "$ini" ] || fail "no settings file"

case $scenario in
starts)
    # Twenty starts from a place and size of the user's: each shows the window there and stores it
    # as it found it.
    set_geometry 140 90 720 540 230
    expected="140 90 720 540 230"
    for run in $(seq 20); do
        start_window
        shown=$(shown_geometry)
        [ "$shown" = "140 90 720 540" ] || fail "start $run: $(described)"
        stop
        [ "$(stored_geometry)" = "$expected" ] || fail "start $run: stored '$(stored_geometry)'"
    done
    ;;
places)
    # Places and sizes from a bigger monitor or a broken file: the whole window comes onto the
    # screen, and what it stores at the end fits as well.
    while read -r left top width height; do
        set_geometry "$left" "$top" "$width" "$height" 230
        start_window
        poll "$limit" on_screen || fail "$left $top ${width}x$height: $(described)"
        stop
        read -r left top width height _ <<<"$(stored_geometry)"
        ((left >= 0 && top >= 0 && left + width <= 1280 && top + height <= 1024)) ||
            fail "stored $(stored_geometry)"
    done <<'EOF'
2200 1300 2400 1300
0 0 100000 100000
1100 900 700 520
-100000 -100000 100000 -5
EOF

    # Controllers that cannot be used: the box, then the program ends and lets the next start run.
    LD_PRELOAD=$noControllers ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 \
        "$app/Marvokin" &
    marvokin=$!
    pids+=("$marvokin")
    box=$(wait_title "Could't detect joysticks!")
    activate "$box"
    xdotool key Return
    poll "$limit" not running "$marvokin" ||
        fail "the program went on running after its controllers failed"
    wait "$marvokin" || fail "exit status $? after the controllers failed"
    not [ -e "$XDG_RUNTIME_DIR/Marvokin.TMainForm" ] || fail "socket left behind"
    start_window
    stop
    ;;
*) fail "no scenario $scenario" ;;
esac
echo "Marvokin window end to end, $scenario: OK"
