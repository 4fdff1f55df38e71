# shellcheck shell=bash
# Sourced by the end-to-end scripts: waits on the X display and its window manager, each bounded
# and each failing with what it saw. The script defines fail, which prints its words and ends it.
# No xdotool --sync here: windowactivate --sync gives up silently after some hundred polls, and
# ends on the moment the window manager names no window active, which openbox does in every
# change of the focus.

# Seconds a wait for a program, the X server or the window manager may take: long, for a loaded
# machine and the sanitizer build; a wait ends as soon as what it waits for holds.
limit=60

# Runs the command every 0.1 s until it succeeds, for at most $1 seconds; whether it did.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
not() { ! "$@"; }

# xdotool matches titles as regular expressions: this one matches exactly the title $1.
pattern() {
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][().*+?|#^$\\]/\\&/g')"
}
# Prints the id of a shown window with exactly this title; fails when there is none.
window_id() {
    local id
    id=$(xdotool search --onlyvisible --name "$(pattern "$1")" 2>/dev/null | head -1)
    [ -n "$id" ] && echo "$id"
}
shown() { window_id "$1" >/dev/null; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# A window as a failure names it: its id and title.
named() {
    printf '%s (%s)' "$1" "$(xdotool getwindowname "$1" 2>/dev/null || echo 'gone')"
}
in_front() {
    local id
    if id=$(xdotool getactivewindow 2>/dev/null); then named "$id"; else echo 'no window'; fi
}
# The titles of the shown windows, for a failure.
titles() {
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|' || true
}

# Waits until a window has exactly this title; prints its id.
wait_title() {
    poll "$limit" window_id "$1" || fail "no window titled '$1' (shown: $(titles))"
}
wait_gone() { poll "$limit" not shown "$1" || fail "window '$1' still shown"; }
# Waits until the window is in front without asking for it: the program brings it.
wait_active() {
    poll "$limit" active "$1" || fail "$(named "$1") never came to the front; in front: $(in_front)"
}
# Brings the window to the front, asking the window manager again every second until it is.
activate() {
    local window=$1 polls=0 deadline=$((SECONDS + limit))
    until active "$window"; do
        ((SECONDS < deadline)) ||
            fail "$(named "$window") did not come to the front; in front: $(in_front)"
        if ((polls++ % 10 == 0)); then xdotool windowactivate "$window" 2>/dev/null || true; fi
        sleep 0.1
    done
}
