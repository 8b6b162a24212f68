#!/usr/bin/env bash
# Command (b) of the README: install, build, run the test suite, again under
# the other OpenBLAS kernels this processor can run, then run the tests
# labelled threads under ThreadSanitizer and the whole suite again under
# AddressSanitizer and UBSan, but for the table of two-phase cases (label
# two-phase-matrix): a table of convergence, whose code the two-phase tests
# run there too, that would take several times its release time there. The
# ThreadSanitizer tree builds only what its label needs and is also the one
# configured without benchmarks.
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

# OpenBLAS picks its kernels from the processor, and each kernel rounds a sum
# its own way: a test that holds only under one kernel fails on other
# machines. Run the suite (without the tests labelled nofloat) under one
# kernel of every instruction-set level this processor has, except the level
# of the one OpenBLAS chose; a kernel needing an instruction the processor
# lacks would stop on an illegal instruction, so it is skipped.
cpu_flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
default_kernel=$(python3 -c 'import ctypes; f = ctypes.CDLL("libblas.so.3").openblas_get_corename
f.restype = ctypes.c_char_p; print(f().decode())' 2>/dev/null || true)
# OpenBLAS's Zen kernels for doubles are its Haswell ones, to the bit.
default_level=$default_kernel
[ "${default_kernel,,}" = zen ] && default_level=Haswell
if [ -z "$default_kernel" ]; then
  echo "other BLAS kernels: none (the BLAS is not OpenBLAS)"
else
  t0=$(date +%s)
  ran=()
  while read -r kernel needs; do
    missing=0
    for flag in $needs; do
      [[ "$cpu_flags" == *" $flag "* ]] || missing=1
    done
    [ "$missing" -eq 0 ] && [ "${kernel,,}" != "${default_level,,}" ] || continue
    echo "test under the OpenBLAS kernel $kernel:"
    OPENBLAS_CORETYPE=$kernel ctest --preset release-kernels -j "$(nproc)" </dev/null || status=$?
    ran+=("$kernel")
  done <<'KERNELS'
Prescott pni
Sandybridge avx
Haswell avx2 fma
SkylakeX avx512f avx512cd avx512bw avx512dq avx512vl
KERNELS
  echo "test under the OpenBLAS kernels ${ran[*]:-(none)} besides $default_kernel: $(( $(date +%s) - t0 )) s"
fi

bash scripts/build.sh tsan
t0=$(date +%s)
ctest --preset tsan -j "$(nproc)" || status=$?
echo "threaded tests under ThreadSanitizer: $(( $(date +%s) - t0 )) s"

bash scripts/build.sh asan
t0=$(date +%s)
ctest --preset asan -j "$(nproc)" || status=$?
echo "test suite under AddressSanitizer and UBSan: $(( $(date +%s) - t0 )) s"
exit $status
