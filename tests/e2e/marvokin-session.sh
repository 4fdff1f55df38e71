# shellcheck shell=bash
# Sourced by the end-to-end scripts with the program's path as $1: a folder of its own for the
# program ($app, its log $log), a private runtime folder for its message channel, and the waits
# and steps the scripts share. Every process put in pids ends with the script.
if [ $# -lt 1 ]; then
    echo "usage: tools/with-x.sh $0 build/mapper/Marvokin" >&2
    exit 2
fi
exe=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
app=$work/app
mkdir "$app"
cp "$exe" "$app/Marvokin"
log=$app/Marvokin.log

fail() {
    echo "FAIL: $*" >&2
    [ -f "$log" ] && cat "$log" >&2
    exit 1
}
not() { ! "$@"; }
# Seconds a wait for the program, the X server or the window manager may take: long, for a loaded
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
# xdotool matches titles as regular expressions.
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
running() { kill -0 "$1" 2>/dev/null; }
# Whether the log holds more than $2 (0 unless given) lines with the text $1.
logged() {
    local count
    count=$(grep -cF -- "$1" "$log" 2>/dev/null)
    [ "${count:-0}" -gt "${2:-0}" ]
}

# Waits until a window has exactly this title; prints its id.
wait_title() {
    poll "$limit" window_id "$1" ||
        fail "no window titled '$1' (titles: $(xdotool search --onlyvisible --name 'Marvokin' getwindowname %@ 2>/dev/null))"
}
wait_gone() { poll "$limit" not shown "$1" || fail "window '$1' still shown"; }
wait_active() { poll "$limit" active "$1" || fail "window $1 never came to the front"; }
wait_exit() { poll "$limit" not running "$1" || fail "process $1 did not end"; }
wait_log() { poll "$limit" logged "$@" || fail "no log line '$1'"; }

# One message line per argument; prints the answers.
send() {
    printf '%s\n' "$@" | socat -t 5 - "UNIX-CONNECT:$XDG_RUNTIME_DIR/Marvokin.TMainForm"
}
start() {
    "$app/Marvokin" "$@" &
    pids+=($!)
    marvokin=$!
}
