#!/usr/bin/env bash
# Command (a) of the README: install, build, run the example simulation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The tutorial model (examples/tutorial); its configuration is written by
# the build (see examples/README.md).
cd build/release
bin/orva -c examples/exampleConfig.lua ../../examples/tutorial/tutorial.lua
