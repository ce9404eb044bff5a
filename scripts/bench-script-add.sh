#!/usr/bin/env bash
# A script adding 500, 1,000 and 2,000 bill items under one division (tallyra run on a new
# project, classic layout: 插入清单, the code, the quantity, each its own command), timed as
# whole runs. Prints each run's seconds and the ratio of 2,000 to 500 against the goal of at
# most 4.5 (linear in the items added). Run by scripts/bench.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/default/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
cd "$work"
"$bin/tallyra" new base.qdb >/dev/null
declare -A secs
for n in 0 500 1000 2000; do
  {
    printf 'click btnOldStyle\nfocus path 1\nclick btnAddBranch\ntype name "土石方工程"\n'
    for ((i = 0; i < n; i++)); do printf 'click btnAddBq\ntype code 010101001\ntype quantity 10\n'; done
  } >"add$n.tqs"
  cp base.qdb p.qdb
  [[ -f base.qdb.options.ini ]] && cp base.qdb.options.ini p.qdb.options.ini
  start=$(date +%s.%N)
  "$bin/tallyra" run p.qdb "add$n.tqs" >/dev/null 2>"add$n.err"
  end=$(date +%s.%N)
  secs[$n]=$(echo "$end - $start" | bc -l)
  printf 'BM_ScriptAddBillItems/%-5s %8.3f s\n' "$n" "${secs[$n]}"
done
ratio=$(echo "${secs[2000]} / ${secs[500]}" | bc -l)
printf 'BM_ScriptAddBillItems 2000/500 = %.2f (goal_x=4.5, ratio to goal %.2f)\n' "$ratio" "$(echo "$ratio / 4.5" | bc -l)"
