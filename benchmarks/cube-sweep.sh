#!/usr/bin/env bash
# The cube benchmark's thread sweep: the linear solve ("FEM Solver") and the
# whole run of plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua at
# each size, with the default worker threads (no maxThreads) and with each
# count given, the median of the repeats. The repeats go round the
# configurations (n, then repeat, then configuration), so that a load that
# comes and goes falls on all of them alike. One line per path, size and
# configuration: the 1-minute load average at its first run, the median
# solve and run seconds, the solve relative to one thread and to the
# fastest configuration of the size, the BLAS threads the factorisation ran
# on (from the direct solver's trace line; the idle-processor bound may give
# fewer than asked) and the largest peak memory.
# The paths: "solve" (fem.solve), "step" (one static linear step through the
# stepping solvers, fixed dofs kept as unit rows) and "step-sides" (the
# same with the four sides fixed as well as the base).
# After a release build of the runtime (bash scripts/build.sh release runtime):
#   bash benchmarks/cube-sweep.sh [sizes] [configurations] [repeats] [paths]
#   bash benchmarks/cube-sweep.sh "6 10 14 20 30 40" "default 1 4 8 all" 3
#   bash benchmarks/cube-sweep.sh "40" "1 8" 3 "solve step step-sides"
#   bash benchmarks/cube-sweep.sh "60" "default" 1     # 680,943 unknowns; see the README
# "all" is every logical processor (nproc). Pin it to processors of its own
# on a shared machine: taskset -c 7-14 bash benchmarks/cube-sweep.sh ...
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="${1:-6 10 14 20 30 40}"
configs="${2:-default 1 4 8 all}"
repeats="${3:-3}"
paths="${4:-solve}"
orva=${ORVA:-build/release/bin/orva}  # ORVA: another build, e.g. a copy while this one is rebuilt
model=plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
all=$(nproc)
# The default configuration with the direct solver's trace line on.
sed 's/logLevels = {}/logLevels = { { "plugin.DirectSolver.trace", true } }/' \
  "$(dirname "$orva")/config/defaultConfig.lua" >"$out/config.lua"

seconds() { grep -m1 -F "$2" "$1" | sed -n 's/.* finished in \([0-9.]*\) s.*/\1/p' | grep . || echo "nan"; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "# $(uname -n), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) logical processors, $(date -u '+%Y-%m-%d %H:%M UTC')"
printf '| path | n | unknowns | threads | load | solve s | run s | solve / 1 thread | solve / fastest | BLAS threads | peak MB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
for path in $paths; do
  case $path in
    solve) extra="" ;;
    step) extra=", path = 'step'" ;;
    step-sides) extra=", path = 'step', fixed = 'sides'" ;;
    *) echo "unknown path '$path' (solve, step, step-sides)" >&2; exit 1 ;;
  esac
for n in $sizes; do
  for c in $configs; do
    : >"$out/solve.$c"; : >"$out/run.$c"; : >"$out/mem.$c"; : >"$out/load.$c"; : >"$out/blas.$c"
  done
  for ((r = 0; r < repeats; ++r)); do
    for c in $configs; do
      case $c in
        default) params="{ n = $n$extra }" ;;
        all) params="{ n = $n, threads = $all$extra }" ;;
        *) params="{ n = $n, threads = $c$extra }" ;;
      esac
      [ -s "$out/load.$c" ] || cut -d' ' -f1 /proc/loadavg >"$out/load.$c"
      if /usr/bin/time -f '%M' -o "$out/mem" "$orva" -c "$out/config.lua" -time -o "$out/o" -r "$out/run.log" -u "$params" "$model" \
        >/dev/null 2>&1; then
        printf '%s ' "$(seconds "$out/run.log" "*** FEM Solver")" >>"$out/solve.$c"
        printf '%s ' "$(seconds "$out/run.log" "*** Simulation Run")" >>"$out/run.$c"
        printf '%s ' "$(cat "$out/mem")" >>"$out/mem.$c"
        sed -n 's/.* \([0-9]*\) BLAS threads.*/\1/p' "$out/run.log" >>"$out/blas.$c"
      else
        echo "| $path | $n | | $c | failed: $(tail -1 "$out/run.log") |"
      fi
    done
  done
  one=nan
  fastest=nan
  for c in $configs; do
    m=$(median <"$out/solve.$c")
    echo "$m" >"$out/median.$c"
    [ "$c" = 1 ] && one=$m
    fastest=$(awk -v a="$fastest" -v b="$m" 'BEGIN { print (a == "nan" || b + 0 < a + 0) ? b : a }')
  done
  unknowns=$(( 3 * (n + 1) * (n + 1) * (n + 1) ))
  for c in $configs; do
    m=$(cat "$out/median.$c")
    awk -v path="$path" -v n="$n" -v u="$unknowns" -v c="$c" -v load="$(cat "$out/load.$c")" -v s="$m" \
      -v run="$(median <"$out/run.$c")" -v one="$one" -v fast="$fastest" \
      -v blas="$(sort -un "$out/blas.$c" | paste -sd/)" \
      -v mem="$(tr ' ' '\n' <"$out/mem.$c" | grep . | sort -g | tail -1)" 'BEGIN {
        printf "| %s | %d | %d | %s | %s | %.3f | %.3f | %s | %.2f | %s | %.0f |\n", path, n, u, c, load, s, run,
          (one == "nan" ? "-" : sprintf("%.2f", s / one)), s / fast, (blas == "" ? "-" : blas), mem / 1024 }'
  done
done
done
