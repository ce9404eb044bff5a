#!/usr/bin/env bash
# Runs every benchmark of bench/ from the default build and prints each figure (with the ratio
# to its goal where the benchmark states one). Not part of CI: the figures depend on the
# machine. Usage: bash scripts/bench.sh [--benchmark_filter=REGEX]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/default/bin"
if [[ ! -x "$bin/IoDataBench" ]]; then
  echo "build first: cmake --preset default && cmake --build --preset default" >&2
  exit 1
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
for bench in IoDataBench FileCalcBench CalcBench DeleteBench MoveBench SortBench QtOpenBench MemoryBench; do
  [[ -x "$bin/$bench" ]] || { echo "== $bench: not built, skipped"; continue; }
  echo "== $bench"
  (cd "$bin" && "./$bench" "$@") || { echo "== $bench failed" >&2; status=1; }
done
if [[ -x "$bin/tallyra" ]]; then
  echo "== ScriptAdd"
  bash "$root/scripts/bench-script-add.sh" || { echo "== ScriptAdd failed" >&2; status=1; }
fi
exit $status
