#!/usr/bin/env bash
# Set-up, build, then the main job: the tallyra host (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/bin/tallyra "$@"
