#!/bin/bash
# Installs what is needed, builds the dev preset and the Debian package, and runs the whole
# test suite (the package's tests among it).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${LUMORA_PRESET:-dev}

bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
cmake --preset package
cmake --build --preset package -j"$(nproc)" --target package
export LUMORA_REQUIRE_PACKAGE=1
cd "build/$preset"
ctest --output-on-failure -j"$(nproc)" "$@"
