#!/usr/bin/env bash
# Fails on an #include that runs against the layer arrows: host -> src -> platform and
# host -> platform, and inside the module the tree manager below the window.
#
#   platform/  includes nothing of src/ (frame/ tree/ tools/ ui/ forms/) or host/ (app/
#              siblings/ qt/ plugins/), nor Qt
#   src/       includes nothing of host/, nor Qt
#   src/tree/  includes nothing of ui/ or forms/, nor the module object (frame/InstBQ.h,
#              frame/InstBqArch.h): it reaches the module through its events or the contract
#   anywhere   no include climbs out of its folder with "../"
#
# Usage: check-layers.sh [ROOT]   (ROOT: the source tree, by default the one holding this
#        script); check-layers.sh --self-test runs it on small trees with one bad include each.
set -euo pipefail

check() {
  local root=$1 found=0
  # folder under ROOT, the start of an included name it must not have, what the edge is
  local rules=(
    $'platform\t(frame|tree|tools|ui|forms)/\tplatform/ -> src/'
    $'platform\t(app|siblings|qt|plugins)/\tplatform/ -> host/'
    $'platform\tQ[A-Za-z]\tplatform/ -> Qt'
    $'src\t(app|siblings|qt|plugins)/\tsrc/ -> host/'
    $'src\tQ[A-Za-z]\tsrc/ -> Qt'
    $'src/tree\t(ui|forms)/\tsrc/tree -> the window (ui/, forms/)'
    $'src/tree\tframe/(InstBQ|InstBqArch)\\.h[">]\tsrc/tree -> the module object'
    $'platform\t[^">]*\\.\\./\tan include that leaves its folder'
    $'src\t[^">]*\\.\\./\tan include that leaves its folder'
    $'host\t[^">]*\\.\\./\tan include that leaves its folder'
  )
  local rule dir pattern edge hits
  for rule in "${rules[@]}"; do
    IFS=$'\t' read -r dir pattern edge <<<"$rule"
    [ -d "$root/$dir" ] || continue
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$pattern" "$root/$dir" || true)
    if [ -n "$hits" ]; then
      sed -e "s|^$root/||" -e "s|\$|   <- $edge|" <<<"$hits"
      found=1
    fi
  done
  return $found
}

self_test() {
  local tmp
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  # file|include line|should fail
  local cases=(
    'platform/iodata/A.cpp|#include "frame/AppFuncs.h"|yes'
    'platform/suite/A.h|#include "siblings/ResUsage.h"|yes'
    'platform/vcl/A.cpp|#include <QWidget>|yes'
    'src/frame/A.cpp|#include "app/HostSession.h"|yes'
    'src/ui/A.cpp|#include <QtWidgets/QLabel>|yes'
    'src/tree/A.cpp|#include "ui/BQMainFrm.h"|yes'
    'src/tree/A.cpp|  #  include "forms/BQMainFrmLayout.h"|yes'
    'src/tree/A.cpp|#include "frame/InstBQ.h"|yes'
    'src/tree/A.h|#include "frame/InstBqArch.h"|yes'
    'host/app/A.cpp|#include "../src/frame/AppOption.h"|yes'
    'platform/iodata/A.cpp|#include "contract/IntfBQ.h"|no'
    'platform/treelist/A.cpp|#include "treelist/DxTreeList.h"|no'
    'src/tree/A.cpp|#include "frame/AppFuncs.h"|no'
    'src/ui/A.cpp|#include "frame/InstBQ.h"|no'
    'src/tree/A.cpp|#include <queue>|no'
    'host/app/A.cpp|#include "frame/InstBQ.h"|no'
  )
  local failures=0 c file text expect status
  for c in "${cases[@]}"; do
    IFS='|' read -r file text expect <<<"$c"
    rm -rf "${tmp:?}/tree"
    mkdir -p "$tmp/tree/$(dirname "$file")"
    printf '// case\n%s\n' "$text" >"$tmp/tree/$file"
    status=0
    check "$tmp/tree" >/dev/null || status=1
    if { [ "$expect" = yes ] && [ $status -eq 0 ]; } || { [ "$expect" = no ] && [ $status -ne 0 ]; }; then
      echo "self-test: $file with '$text': expected failure=$expect" >&2
      failures=1
    fi
  done
  [ $failures -eq 0 ] && echo "check-layers self-test: all cases as expected"
  return $failures
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit $?
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if ! check "$root"; then
  echo "check-layers: includes against the layer rule (host -> src -> platform)" >&2
  exit 1
fi
