#!/usr/bin/env bash
# Command (b) of the README: install, build, run the test suite, then run
# the tests labelled threads under ThreadSanitizer and the whole suite again
# under AddressSanitizer and UBSan. The ThreadSanitizer tree builds only what
# its label needs and is also the one configured without benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A tree without tests and benchmarks, as a user may configure it: it must
# configure (the runtime it builds is the release one's).
mkdir -p build
cmake -S . -B build/no-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BUILD_TESTS=OFF \
  -DORVA_BUILD_BENCHMARKS=OFF > build/no-tests.log || { cat build/no-tests.log; exit 1; }
bash scripts/build.sh
t0=$(date +%s)
status=0
ctest --preset release -j "$(nproc)" || status=$?
echo "test: $(( $(date +%s) - t0 )) s"

bash scripts/build.sh tsan
t0=$(date +%s)
ctest --preset tsan -j "$(nproc)" || status=$?
echo "threaded tests under ThreadSanitizer: $(( $(date +%s) - t0 )) s"

bash scripts/build.sh asan
t0=$(date +%s)
ctest --preset asan -j "$(nproc)" || status=$?
echo "test suite under AddressSanitizer and UBSan: $(( $(date +%s) - t0 )) s"
exit $status
