# Sourced by the scripts that start the tank program ($pid): waiting for its windows and its end.

# Says why the script fails, ends tank and fails.
fail() {
    echo "$1"
    kill "$pid" 2>/dev/null
    exit 1
}

# Seconds a wait for tank or the window manager may take: long, for a loaded machine and the
# sanitizer build; a wait ends as soon as what it waits for comes.
limit=60

# The first visible window whose name matches $1, waited for at most the limit; nothing without
# one.
window() { timeout "$limit" xdotool search --sync --onlyvisible --name "$1" | head -1; }

# Waits for tank to end, at most the limit; false when it still runs.
ends() { timeout "$limit" tail --pid="$pid" -s 0.05 -f /dev/null; }
