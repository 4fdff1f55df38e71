# shellcheck shell=bash
# Sourced by the end-to-end scripts with the program's path as $1 and the script's own arguments
# after it, as its usage line (the variable usage) lists them: a folder of its own for the
# program ($app, its log $log), a private runtime folder for its message channel, and the waits
# and steps the scripts share. Every process put in pids ends with the script. A command that
# fails where the script did not expect it ends the script with its line.
# shellcheck disable=SC2154 # usage is the sourcing script's
if [ $# -ne "$(wc -w <<<"$usage")" ]; then
    echo "usage: tools/with-x.sh $0 $usage" >&2
    exit 2
fi
exe=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
app=$work/app
mkdir "$app"
cp "$exe" "$app/Marvokin"
log=$app/Marvokin.log

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$log" ]; then cat "$log" >&2; fi
    exit 1
}
# shellcheck source-path=SCRIPTDIR source=../support/display-waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/display-waits.sh"

running() { kill -0 "$1" 2>/dev/null; }
# Whether the log holds more than $2 (0 unless given) lines with the text $1.
logged() {
    [ "$(count "$1")" -gt "${2:-0}" ]
}
# The lines of the log with the text $1.
count() { grep -cF -- "$1" "$log" 2>/dev/null || [ -f "$log" ] || echo 0; }
wait_exit() {
    poll "$limit" not running "$1" ||
        fail "process $1 did not end: $(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)" \
            "$(grep '^State' "/proc/$1/status" 2>/dev/null)"
}
wait_log() {
    poll "$limit" logged "$@" || fail "no log line '$1' (more than ${2:-0} wanted)"
}

# One message line per argument; prints the answers, one line each. The program answers every
# line and closes the connection once the sender has ended its side.
send() {
    local answers
    answers=$(printf '%s\n' "$@" |
        socat -t "$limit" - "UNIX-CONNECT:$XDG_RUNTIME_DIR/Marvokin.TMainForm") || true
    [ "$(grep -c . <<<"$answers")" -eq $# ] ||
        echo "messages '$*' were answered '$answers'" >&2
    printf '%s\n' "$answers"
}
start() {
    "$app/Marvokin" &
    pids+=($!)
    marvokin=$!
}
# A run of the program that ends by itself (an option, a second instance): bounded by the limit.
run() {
    timeout "$limit" "$app/Marvokin" "$@"
}
# Ends the program as the end of the session does, and waits until it has.
end_session() {
    [ "$(send 'WM_QUERYENDSESSION 0 0')" = 1 ] || fail "end of session not answered 1"
    wait_exit "$marvokin"
}
# The first start in the empty folder writes "Profile 1" and the settings at its end.
first_start() {
    start
    wait_title "Marvokin Ver5.9 : Profile 1" >/dev/null
    end_session
    [ -f "$app/Profile 1.cfg" ] || fail "Profile 1.cfg not written at exit"
    [ -f "$app/Marvokin.ini" ] || fail "Marvokin.ini not written at exit"
}
# The files as the program wrote them (CR LF line ends): only the value of the key changes.
setkey() {  # file key value
    sed -i "s/^\($2=\)[^\r]*/\1$3/" "$1"
    grep -q "^$2=$3" "$1" || fail "no key $2 in $1"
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
        if viewable "$1"; then return 0; fi
    done
    return 1
}
# What the window is like now, for a failure.
state() {
    echo "$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>&1 | tr '\n' ' ')" \
        "$(xwininfo -id "$1" 2>&1 | grep 'Map State')"
}
