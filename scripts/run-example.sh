#!/usr/bin/env bash
# Command (a) of the README: install, build, run the example simulation and
# then its restart from the dump it saved.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The runtime only: orva, its libraries, the plugins, configuration and script
# libraries. Tests and benchmarks are built by scripts/run-tests.sh.
bash scripts/build.sh release runtime
out=build/release/examples/cube-run
# examples/cube: a hex8 block whose fields are computed, logged and dumped...
build/release/bin/orva -o "$out" examples/cube/cube.lua
# ...and read back from the dump and checked.
build/release/bin/orva -o "$out" -restore examples/cube/cube.lua
# examples/lame-cylinder: a thick cylinder under pressure against Lame's solution.
build/release/bin/orva -o build/release/examples/lame-run examples/lame-cylinder/lame.lua
# examples/large-stretch: load steps of the nonlinear solver against a hyperelastic closed form.
build/release/bin/orva -o build/release/examples/stretch-run examples/large-stretch/stretch.lua
echo "The example saved its restart state in $out (cube_dump_000001.dmp, listed in cube_dump_control.ldmp)"
