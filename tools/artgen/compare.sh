#!/usr/bin/env bash
# Compares every sprite with the art of another commit:
#   tools/artgen/compare.sh [REV]      (default HEAD)
# Builds that commit's generator from `git archive REV` in a temporary folder, draws its sheets,
# builds today's generator from the working tree (build/compare) and prints per sprite the mean
# absolute difference per channel (0..255, colour premultiplied) and the alpha coverage before and
# after. Ends with the worst figures and fails when a sprite drawn by code differs by more than
# 4/255 or 2% coverage, or a sprite drawn from art/*.svg by more than 5% coverage.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
REV=${1:-HEAD}
JOBS=${JOBS:-8}
TMP=$(mktemp -d /tmp/artgen-compare.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

configure() { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSCRAPDRIVE_TESTS=OFF -DSCRAPDRIVE_BENCH=OFF >/dev/null; }

mkdir -p "$TMP/src"
git archive "$REV" | tar -x -C "$TMP/src"
echo "compare: building the generator of $REV" >&2
configure "$TMP/src" "$TMP/build"
cmake --build "$TMP/build" --target artgen -j "$JOBS" >/dev/null
old_args=()
[ -d "$TMP/src/art" ] && grep -q -- '--art' "$TMP/src/tools/artgen/src/main.cpp" && old_args=(--art "$TMP/src/art")
"$TMP/build/tools/artgen/artgen" --out "$TMP/out" "${old_args[@]}" >/dev/null

echo "compare: building today's generator" >&2
[ -f build/compare/CMakeCache.txt ] || configure "$ROOT" build/compare
cmake --build build/compare --target artgen -j "$JOBS" >/dev/null
build/compare/tools/artgen/artgen --art "$ROOT/art" --compare "$TMP/out" | tee "$TMP/table.txt"

awk -v art="$ROOT/art" '
  NR == 1 { next }
  $2 == "size" { bad = bad " " $1; next }
  NF < 9 { next }
  {
    id = $1; m = $2; for (i = 3; i <= 5; ++i) if ($i > m) m = $i
    change = $9; sub("%", "", change)
    svg = (system("test -f " art "/" id ".svg") == 0)
    if (svg) { if (change > svgCov) { svgCov = change; svgCovId = id } if (m > svgMean) { svgMean = m; svgMeanId = id }
               if (change > 5) bad = bad " " id; ++nSvg }
    else     { if (change > codeCov) { codeCov = change; codeCovId = id } if (m > codeMean) { codeMean = m; codeMeanId = id }
               if (m > 4 || change > 2) bad = bad " " id; ++nCode }
  }
  END {
    printf "\ncode sprites: %d, worst mean difference %.2f/255 (%s), worst coverage change %.2f%% (%s)\n", nCode, codeMean, codeMeanId, codeCov, codeCovId
    printf "svg sprites:  %d, worst mean difference %.2f/255 (%s), worst coverage change %.2f%% (%s)\n", nSvg, svgMean, svgMeanId, svgCov, svgCovId
    if (bad != "") { print "over the limits:" bad; exit 1 }
    print "all sprites within the limits"
  }' "$TMP/table.txt"
