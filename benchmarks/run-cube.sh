#!/usr/bin/env bash
# The cube benchmark (plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua)
# at n = 20, 30 and 40 with 1 and 8 worker threads, one run per line:
# loading, element loop, assembly, solve and whole run from the log's timer
# lines, peak memory from /usr/bin/time, the load average before each run.
# Run it on a quiet machine, after a release build of the runtime:
#   bash benchmarks/run-cube.sh [sizes] [threads] [extra user parameters]
#   bash benchmarks/run-cube.sh "20 30 40" "1 8"
#   bash benchmarks/run-cube.sh "20" "1" "mode = 'vectorLayout', ordering = 'colamd'"
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="${1:-20 30 40}"
threads="${2:-1 8}"
extra="${3:-}"
orva=build/release/bin/orva
model=plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The seconds of the first timer line that contains the text, "-" without one.
seconds() { grep -m1 -F "$2" "$1" | sed -n 's/.* finished in \([0-9.]*\) s.*/\1/p' | grep . || echo "-"; }

printf '| n | threads | %s | load | loading s | elements s | assembly s | solve s | run s | peak MB |\n' \
  "${extra:-settings}"
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for n in $sizes; do
  for t in $threads; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    params="{ n = $n, threads = $t${extra:+, $extra} }"
    /usr/bin/time -f '%M' -o "$out/mem" "$orva" -time -o "$out" -r "$out/run.log" -u "$params" "$model" \
      >/dev/null 2>&1 || { echo "| $n | $t | failed: see $out/run.log |"; trap - EXIT; continue; }
    log="$out/run.log"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %.0f |\n' "$n" "$t" "${extra:-default}" "$load" \
      "$(seconds "$log" "*** Simulation loading")" "$(seconds "$log" "traverseElements")" \
      "$(seconds "$log" "*** FEM matrix assembly [")" "$(seconds "$log" "*** FEM Solver")" \
      "$(seconds "$log" "*** Simulation Run")" "$(echo "$(cat "$out/mem") / 1024" | bc -l)"
  done
done
