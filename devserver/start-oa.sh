#!/bin/bash
# Runs the OA test server of the local stack in the foreground until it is killed.
# Usage: start-oa.sh STATE_DIR   (port: LUMORA_OA_PORT, default 8080)
set -euo pipefail
state=${1:?usage: start-oa.sh STATE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$state/oa"
exec /usr/bin/python3 "$here/oaserver.py" --data "$state/oa" --host 127.0.0.1 \
    --port "${LUMORA_OA_PORT:-8080}"
