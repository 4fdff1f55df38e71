# Sourced by the scripts that start the tank program ($pid): waiting for its windows and its end.

# Says why the script fails, ends tank and fails.
fail() {
    echo "$1"
    kill "$pid" 2>/dev/null
    exit 1
}

# The first visible window whose name matches $1, waited for at most 15 s; nothing without one.
window() { timeout 15 xdotool search --sync --onlyvisible --name "$1" | head -1; }

# Waits for tank to end, at most 10 s; false when it still runs.
ends() { timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null; }
