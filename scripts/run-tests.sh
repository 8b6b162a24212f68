#!/usr/bin/env bash
# Command (b) of the README: install, build, run the test suite, then run
# the threaded tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
t0=$(date +%s)
status=0
ctest --preset release -j "$(nproc)" || status=$?
echo "test: $(( $(date +%s) - t0 )) s"

bash scripts/build.sh tsan
t0=$(date +%s)
ctest --preset tsan -j "$(nproc)" || status=$?
echo "threaded tests under ThreadSanitizer: $(( $(date +%s) - t0 )) s"
exit $status
