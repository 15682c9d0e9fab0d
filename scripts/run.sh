#!/bin/bash
# Installs what is needed, builds the client, starts the local server stack on loopback
# and runs the client against it. The stack stops when the client exits.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

state=${LUMORA_STACK_DIR:-$HOME/.local/share/lumora-devstack}
mkdir -p "$state"
for launcher in devserver/start-*.sh; do
    [ -e "$launcher" ] || continue
    bash "$launcher" "$state" &
    pids+=($!)
done

# Qt WebEngine refuses to run as root unless its sandbox is off.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd "$root/build/release/bin"
./lumora_kvt "$@"
