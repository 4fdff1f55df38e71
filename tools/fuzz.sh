#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (make fuzz) for some seconds each, starting from its
# committed seeds (tests/fuzz/FOLDER/seeds) and those its build wrote (BUILD/tests/fuzz/FOLDER/
# seeds). A target that ran fewer inputs than the floor in that time, as the slow readers do on
# a loaded machine, runs on from where it stopped until it has: a busy CI machine still tries
# them on a fair number of inputs.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD-FOLDER SECONDS MINIMUM-INPUTS TARGET..." >&2
    exit 2
}

# The inputs a finished libFuzzer run executed, from its log; 0 when it says none.
executed() {
    sed -n 's/^#\([0-9][0-9]*\)[[:space:]]*DONE.*/\1/p' "$1" | tail -n1 | grep . || echo 0
}

# Runs the fuzzer over the corpus with the extra options; its output goes to the log. On a finding
# or any other failure the end of the log is shown and the script ends.
fuzz() {
    local exe=$1 corpus=$2 log=$3
    shift 3
    if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen \
        "$exe" "$@" -rss_limit_mb=4096 -detect_leaks=0 -print_final_stats=0 "$corpus" \
        2>"$log"; then
        tail -n 60 "$log" >&2
        echo "$(basename "$exe") failed" >&2
        exit 1
    fi
}

# One target: seeds gathered, the timed run, then the top-up to the floor when needed.
run_target() {
    local target=$1 exe dir corpus log seeds count more
    exe=$(find "$build/tests/fuzz" -type f -name "$target" -perm -u+x | head -n1)
    [ -n "$exe" ] || { echo "no program $target in $build/tests/fuzz" >&2; exit 1; }
    dir=$(dirname "$exe")
    corpus=$work/$target
    log=$work/$target.log
    mkdir "$corpus"
    for seeds in "tests/fuzz/$(basename "$dir")/seeds" "$dir/seeds"; do
        if [ -d "$seeds" ]; then cp "$seeds"/* "$corpus"/; fi
    done
    echo "$target: $(find "$corpus" -type f | wc -l) seeds"
    fuzz "$exe" "$corpus" "$log" -max_total_time="$seconds"
    count=$(executed "$log")
    echo "  $count inputs in $seconds s"
    if ((count < floor)); then
        more=$((floor - count))
        SECONDS=0
        fuzz "$exe" "$corpus" "$log" -runs="$more"
        echo "  $(executed "$log") more in $SECONDS s to reach $floor"
    fi
}

(($# >= 4)) || usage
build=$1 seconds=$2 floor=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$@"; do run_target "$target"; done
