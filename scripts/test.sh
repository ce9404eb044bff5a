#!/usr/bin/env bash
# Set-up, build and every test, in the default and the sanitizer presets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh
jobs=$(nproc)
for preset in ${QUANTOR_PRESETS:-default asan}; do
  echo "== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
