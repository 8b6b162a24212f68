#!/bin/sh
# Runs a compile through ccache ($1). Beside a precompiled header it writes
# the checksum that ccache then hashes in its place (CCACHE_PCH_EXTSUM):
# hashing the 200 MB header itself cost seconds in every source using it.
# A failed compile leaves no checksum, so that no stale one can match.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
case $out in
  *.gch)
    rm -f "$out.sum"
    "$@" || exit
    "$1" --checksum-file "$out" >"$out.sum.tmp" && mv "$out.sum.tmp" "$out.sum"
    ;;
  *)
    exec "$@"
    ;;
esac
