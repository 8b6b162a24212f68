#!/bin/sh
# Runs the well model, then again from its state of step 200, and checks that
# both pass and end with the same pressures:
# checkWell.sh <orva> <model> <output folder>
orva=$1 model=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
"$orva" -r "$out/run.log" -o "$out" "$model" >/dev/null 2>&1 || { echo "FAILED: the run"; exit 1; }
"$orva" -r "$out/restore.log" -o "$out" -restore "$model" >/dev/null 2>&1 || { echo "FAILED: the restored run"; exit 1; }
grep -q "Going on from step 201" "$out/restore.log" || { echo "FAILED: the restored run did not start at step 201"; exit 1; }
a=$(grep -o "Final pressures:.*" "$out/run.log")
b=$(grep -o "Final pressures:.*" "$out/restore.log")
[ -n "$a" ] && [ "$a" = "$b" ] || { echo "FAILED: '$a' after the run, '$b' after the restore"; exit 1; }
echo "$a"
