# shellcheck shell=bash
# Sourced by the scripts that start the tank program ($pid): waiting for its windows and its end.
# Their argument is the folder of the program.
if [ $# -lt 1 ]; then
    echo "usage: tools/with-x.sh $0 build/tank" >&2
    exit 2
fi

# Says why the script fails, ends tank and fails.
# shellcheck disable=SC2154 # pid is the sourcing script's
fail() {
    echo "$1"
    kill "$pid" 2>/dev/null || true
    exit 1
}
# shellcheck source-path=SCRIPTDIR source=../../support/display-waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/display-waits.sh"

# The first visible window whose name matches the expression $1, waited for at most the limit;
# fails, naming the windows shown, without one.
window() {
    timeout "$limit" xdotool search --sync --onlyvisible --name "$1" | head -1 | grep . ||
        fail "no window named like '$1' (shown: $(titles))"
}

# Waits for tank to end, at most the limit; false when it still runs.
ends() { timeout "$limit" tail --pid="$pid" -s 0.05 -f /dev/null; }
