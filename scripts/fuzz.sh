#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for the given seconds (default 30).
#   scripts/fuzz.sh [seconds]
# Each target first replays the inputs that once broke it (fuzz/regressions/<target>/ and the
# large ones fuzz_seeds writes), then fuzzes from its seeds: the binary ones written by
# fuzz_seeds and the text ones under fuzz/corpus/<target>/. New inputs go to
# build/fuzz/corpus/<target>/, crashes to build/fuzz/crashes/<target>/. Not part of CI.
set -euo pipefail

seconds="${1:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
jobs="${FUZZ_JOBS:-$(nproc)}"
symbolizer="$(command -v llvm-symbolizer || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

corpus="$build/corpus"
regressions="$build/regressions"
mkdir -p "$corpus" "$regressions"
"$build/bin/fuzz_seeds" "$corpus" "$regressions"

status=0
run_target() {
    local t="$1"
    mkdir -p "$corpus/$t" "$build/crashes/$t"
    if [ -d "$root/fuzz/corpus/$t" ]; then cp -n "$root/fuzz/corpus/$t"/* "$corpus/$t"/ 2>/dev/null || true; fi
    local replay=()
    for d in "$root/fuzz/regressions/$t" "$regressions/$t"; do
        [ -d "$d" ] && replay+=("$d"/*)
    done
    if [ ${#replay[@]} -gt 0 ] && ! "$build/bin/$t" -artifact_prefix="$build/crashes/$t/" "${replay[@]}" \
        >"$build/crashes/$t.replay.log" 2>&1; then
        echo "fuzz: $t FAILED on a kept input, see $build/crashes/$t.replay.log"
        return 1
    fi
    if "$build/bin/$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 "$corpus/$t" >"$build/crashes/$t.log" 2>&1; then
        echo "fuzz: $t ok ($(ls "$corpus/$t" | wc -l) inputs)"
    else
        echo "fuzz: $t FAILED, see $build/crashes/$t.log"
        return 1
    fi
}

pids=()
names=()
while read -r t; do
    [ -n "$t" ] || continue
    run_target "$t" &
    pids+=($!)
    names+=("$t")
    # Keep at most $jobs targets running.
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done <"$build/fuzz_targets.txt"

for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done
exit $status
