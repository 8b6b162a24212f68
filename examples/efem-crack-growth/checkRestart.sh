#!/bin/sh
# Grows the crack in six steps, then again from the state of step 3, and
# checks that both pass and end with the same crack and the same numbers:
# checkRestart.sh <orva> <model> <output folder>
orva=$1 model=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
"$orva" -r "$out/run.log" -o "$out" "$model" >/dev/null 2>&1 || { echo "FAILED: the run"; exit 1; }
"$orva" -r "$out/restore.log" -o "$out" -restore 3 "$model" >/dev/null 2>&1 ||
  { echo "FAILED: the restored run"; exit 1; }
grep -q "Going on from step 4" "$out/restore.log" || { echo "FAILED: the restored run did not start at step 4"; exit 1; }
grep -q "d = 3.0e-04 m" "$out/restore.log" && { echo "FAILED: the restored run computed step 3 again"; exit 1; }
a=$(grep -o "Final state:.*" "$out/run.log")
b=$(grep -o "Final state:.*" "$out/restore.log")
[ -n "$a" ] && [ "$a" = "$b" ] || { echo "FAILED: '$a' after the run, '$b' after the restore"; exit 1; }
echo "$a"
