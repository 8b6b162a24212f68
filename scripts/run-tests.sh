#!/usr/bin/env bash
# Command (b) of the README: install, build, run the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
t0=$(date +%s)
status=0
ctest --preset release -j "$(nproc)" || status=$?
echo "test: $(( $(date +%s) - t0 )) s"
exit $status
