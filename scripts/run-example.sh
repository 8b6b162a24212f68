#!/usr/bin/env bash
# Command (a) of the README: install, build, run the example simulation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Until models load, show that the simulator starts and stop there.
build/release/bin/orva -version || true
echo "orva is built; it cannot load a model yet, so there is no example simulation to run."
