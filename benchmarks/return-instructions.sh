#!/usr/bin/env bash
# Instructions per call of the material returns, counted by callgrind: the
# inclusive cost of the model's mechanicalConstitutiveModel at the benchmark
# loop's call site, divided by its calls. Collection is switched on in the
# loop's caller, not in the model's function: a --toggle-collect pattern on
# the model also matches the lambdas inside it and a base class's function it
# calls, which switch collection off again and undercount.
# After a release build of solidFemPhysics_benchmarks:
#   bash benchmarks/return-instructions.sh [benchmark regex]
#   bash benchmarks/return-instructions.sh 'BM_CapModelCall/2/1'
# One line per case: the benchmark, the class called, instructions a call.
set -euo pipefail
cd "$(dirname "$0")/.."

bench=${BENCH:-build/release/benchmarks/solidFemPhysics_benchmarks}
filter="${1:-.}"
[ -x "$bench" ] || { echo "return-instructions.sh: no benchmark binary $bench; build the target solidFemPhysics_benchmarks first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "return-instructions.sh: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cases="BM_PlasticModelCall/0/0 BM_PlasticModelCall/0/1 BM_PlasticModelCall/1/1 BM_PlasticModelCall/3/1
BM_PlasticModelCall/4/0 BM_PlasticModelCall/4/1 BM_CapModelCall/2/0 BM_CapModelCall/2/1 BM_CapModelCall/3/1
BM_CapModelCall/4/1 BM_CapSurfaceModelCall/0/0 BM_CapSurfaceModelCall/0/1 BM_CapSurfaceModelCall/1/0
BM_CapSurfaceModelCall/1/1 BM_CrackingCrushingPlasticDamageCall/0 BM_CrackingCrushingPlasticDamageCall/1
BM_CrackingCrushingPlasticDamageCall/2"

for bm in $cases; do
    echo "$bm" | grep -Eq -- "$filter" || continue
    f="$out/$(echo "$bm" | tr / _).out"
    LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$f" --toggle-collect='*constitutiveCall*' \
        "$bench" --benchmark_filter="^$bm\$" --benchmark_min_time=0.3 >/dev/null 2>&1
    python3 - "$f" "$bm" <<'PY'
import re, sys
# The loop's calls of a model's mechanicalConstitutiveModel (not of a lambda in it).
path, bm = sys.argv[1:]
names, fn, model, calls, cost, hit, take = {}, '', '', 0, 0, False, False
for line in open(path):
    m = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?$', line.rstrip('\n'))
    if m:
        if m.group(3):
            names[m.group(2)] = m.group(3)
        name = names.get(m.group(2), '')
        if m.group(1) == 'fn':
            fn, hit = name, False
        else:
            hit = 'constitutiveCall' in fn and '::mechanicalConstitutiveModel(' in name and '::{' not in name
            if hit:
                model = name.split('::mechanicalConstitutiveModel(')[0]
    elif line.startswith('calls='):
        if hit:
            calls += int(line.split('=')[1].split()[0])
            take = True
    elif take:
        cost += int(line.split()[1])
        take = False
print(f"{bm} {model} {cost / calls:.0f}" if calls else f"{bm} no call counted")
PY
done
