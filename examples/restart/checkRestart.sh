#!/bin/sh
# Runs the restart example through every restart option of orva and checks
# what each run logged: checkRestart.sh <orva> <model> <empty output folder>
orva=$1 model=$2 out=$3
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# run <name> <expected exit code> <orva options...>: log in $out/<name>.log
run() {
  name=$1 code=$2; shift 2
  "$orva" -r "$out/$name.log" "$@" "$model" >/dev/null 2>&1
  rc=$?
  [ "$rc" -eq "$code" ] || fail "$name exited with $rc, not $code"
}
# series <name> <folder>: the folder's restart.xdmf holds steps 1 to 3 once, in order.
series() { /usr/bin/python3 "$(dirname "$model")/checkSeries.py" "$2/restart.xdmf" || fail "$1: series"; }
has() { grep -qF -- "$2" "$out/$1.log" || fail "$1: no line '$2'"; }
hasnt() { ! grep -qF -- "$2" "$out/$1.log" || fail "$1: unexpected line '$2'"; }

mkdir -p "$out/a" "$out/b" "$out/c"
run save 0 -o "$out/a" -u '{ label = "saved" }'
for s in 1 2 3; do has save "State $s saved to dump file"; done
[ "$(grep -c dmp "$out/a/restart_dump_control.ldmp")" -eq 3 ] || fail "save: control file does not list 3 states"
series save "$out/a"

run step2 0 -o "$out/a" -restore 2 -u '{ label = "other" }'
has step2 "Restored the state of step 2"; has step2 "Step 3 computed"; hasnt step2 "Step 2 computed"
has step2 "Run label: saved"
series step2 "$out/a"
run last 0 -o "$out/a" -restore
has last "Restored the state of step 3"; hasnt last "computed"
run back2 0 -o "$out/a" -restore -3
has back2 "Restored the state of step 1"
series back2 "$out/a"
run tag 0 -o "$out/a" -restoretag second
has tag "Restored the state of step 2"
run file 0 -o "$out/a" -restore -restorefile "$out/a/restart_dump_000001.dmp"
has file "Restored the state of step 1"
run keep 0 -o "$out/a" -restore 1 -noparrestore -u '{ label = "kept" }'
has keep "Run label: kept"
run list 0 -o "$out/a" -restorelist
has list "step 1  time 1  tag \"first\""; has list "step 3  time 3  tag \"third\""; hasnt list "computed"

# An abort right after state 2 leaves states 1 and 2 to restart from.
run abort 255 -o "$out/b" -dumpabort 2
has abort "Run aborted after saving state 2, as requested."; hasnt abort "Step 3 computed"
run afterAbort 0 -o "$out/b" -restore
has afterAbort "Restored the state of step 2"; has afterAbort "Step 3 computed"
series afterAbort "$out/b"

run nodump 0 -o "$out/c" -nodump
[ ! -e "$out/c/restart_dump_control.ldmp" ] || fail "nodump: a control file was written"

# Damaged input gives an error naming the file.
head -c 30 "$out/a/restart_dump_control.ldmp" > "$out/c/cut.ldmp"
run damaged 255 -o "$out/c" -restore -restorefile "$out/c/cut.ldmp"
has damaged "Dump control file $out/c/cut.ldmp is damaged"
rm "$out/b/restart_dump_000001.dmp"
run missing 255 -o "$out/b" -restore 1
has missing "Dump file $out/b/restart_dump_000001.dmp does not exist."
run nothing 255 -o "$out/c" -restore
has nothing "Dump control file $out/c/restart_dump_control.ldmp does not exist."

[ $failed -eq 0 ] && echo "restart example: all checks passed"
exit $failed
