#!/bin/bash
# Installs what is needed, builds the dev preset and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${LUMORA_PRESET:-dev}

bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
cd "build/$preset"
ctest --output-on-failure -j"$(nproc)" "$@"
