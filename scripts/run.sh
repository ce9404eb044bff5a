#!/usr/bin/env bash
# Set-up, build what is missing, then the main job: the tallyra host. Without arguments it makes
# the sample project build/demo/demo.qdb with 'tallyra demo' (a project edited by the bundled
# script, its priced bill printed) the first time, and keeps it afterwards with the edits saved
# in it; with a display it opens the sample project in the window.
# Arguments are passed on to tallyra ('bash scripts/run.sh show bill.qdb'); relative paths are
# taken from the folder the script is called from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tallyra="$root/build/default/bin/tallyra"

bash "$root/scripts/setup.sh"

# Builds what is missing. ninja's "[done/total]" lines become one progress line (on a terminal)
# or a line every 10 % (in a log); the whole output is shown when the build fails.
build() {
  local log
  log="$(mktemp "${TMPDIR:-/tmp}/tallyra-build.XXXXXX")"
  (cd "$root" && cmake --preset default >"$log" 2>&1) || { cat "$log" >&2; rm -f "$log"; return 1; }
  local status=0
  (cd "$root" && cmake --build --preset default -j "$(nproc)" 2>&1) | tee -a "$log" | awk -v tty="$([ -t 2 ] && echo 1 || echo 0)" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      if (!announced) {
        printf "run.sh: building tallyra (%d steps%s)\n", n[2], n[2] > 100 ? "; a first build takes several minutes" : "" > "/dev/stderr"
        announced = 1
      }
      pct = int(100 * n[1] / n[2])
      if (tty) printf "\r  %3d%% [%s/%s]", pct, n[1], n[2] > "/dev/stderr"
      else if (pct >= mark) { printf "  %3d%% [%s/%s]\n", pct, n[1], n[2] > "/dev/stderr"; mark = pct + 10 }
    }
    END { if (announced && tty) printf "\n" > "/dev/stderr" }' || true
  status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "run.sh: the build failed:" >&2
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -60 >&2
  fi
  rm -f "$log"
  return "$status"
}
build

if [ $# -eq 0 ]; then
  demo="$root/build/demo"
  shown=0
  if [ -e "$demo/demo.qdb" ]; then
    # Kept from an earlier run, with what was saved in it since.
    echo "run.sh: the sample project $demo/demo.qdb from an earlier run, with its saved edits (delete $demo to make it afresh)." >&2
  else
    "$tallyra" demo "$demo"
    shown=1
  fi
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$tallyra" open "$demo/demo.qdb"
  fi
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): the sample project's priced bill is printed instead of the window." >&2
  [ "$shown" -eq 1 ] && exit 0
  exec "$tallyra" show "$demo/demo.qdb"
fi
exec "$tallyra" "$@"
