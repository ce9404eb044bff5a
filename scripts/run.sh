#!/usr/bin/env bash
# Set-up, build what is missing, then the main job: the tallyra host. Without arguments it runs
# 'tallyra demo' (a sample project edited by the bundled script, its priced bill printed);
# arguments are passed on to tallyra ('bash scripts/run.sh show bill.qdb').
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
  exec build/default/bin/tallyra demo
fi
exec build/default/bin/tallyra "$@"
