#!/usr/bin/env bash
# Set-up, build what is missing, then the main job: the tallyra host. Without arguments it runs
# 'tallyra demo' (a sample project edited by the bundled script, its priced bill printed) and,
# with a display, opens the sample project in the window;
# arguments are passed on to tallyra ('bash scripts/run.sh show bill.qdb').
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
  # The sample project is kept in build/demo: shown in the window when there is a display,
  # else its priced bill is printed.
  rm -rf build/demo
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    build/default/bin/tallyra demo build/demo
    exec build/default/bin/tallyra open build/demo/demo.qdb
  fi
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the sample project's priced bill is printed instead of the window." >&2
  exec build/default/bin/tallyra demo build/demo
fi
exec build/default/bin/tallyra "$@"
