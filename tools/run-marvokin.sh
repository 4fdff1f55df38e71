#!/usr/bin/env bash
# Starts Marvokin from the build folder; uses the running X session when there is one.
set -euo pipefail
build=${1:-build}
exe="$build/mapper/Marvokin"
if [ ! -x "$exe" ]; then
    echo "Marvokin is not built yet in $build" >&2
    exit 1
fi
exec "$exe"
