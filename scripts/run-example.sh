#!/usr/bin/env bash
# Command (a) of the README: install, build, run the example simulation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/release/bin/orva ] && [ -f examples/cantilever/cantilever.lua ]; then
  build/release/bin/orva examples/cantilever/cantilever.lua
else
  echo "orva is built as far as it exists; the simulator cannot run a model yet."
fi
