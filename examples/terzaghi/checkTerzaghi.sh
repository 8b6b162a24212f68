#!/bin/sh
# Runs the consolidation, then again from its state of step 100, and checks
# that both pass and end in the same state:
# checkTerzaghi.sh <orva> <model> <output folder> [<userParams>]
orva=$1 model=$2 out=$3 params=${4:-"{}"}
rm -rf "$out" && mkdir -p "$out" || exit 1
"$orva" -r "$out/run.log" -o "$out" -u "$params" "$model" >/dev/null 2>&1 || { echo "FAILED: the run"; exit 1; }
"$orva" -r "$out/restore.log" -o "$out" -u "$params" -restore "$model" >/dev/null 2>&1 ||
  { echo "FAILED: the restored run"; exit 1; }
grep -q "Going on from step 101" "$out/restore.log" || { echo "FAILED: the restored run did not start at step 101"; exit 1; }
a=$(grep -o "Final state:.*" "$out/run.log")
b=$(grep -o "Final state:.*" "$out/restore.log")
[ -n "$a" ] && [ "$a" = "$b" ] || { echo "FAILED: '$a' after the run, '$b' after the restore"; exit 1; }
echo "$a"
