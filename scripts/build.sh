#!/usr/bin/env bash
# Configures and builds a tree, printing the times:
#   bash scripts/build.sh [preset [target ...]]
# The preset defaults to release (build/release), the targets to all.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-release}"
shift $(( $# > 0 ? 1 : 0 ))
targets=()
[ $# -gt 0 ] && targets=(--target "$@")

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The release, ThreadSanitizer and AddressSanitizer trees fill some 8 GB: a
# smaller cache evicts one tree while building the next.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
# Paths relative to the checkout, so that every clone shares the cache.
export CCACHE_BASEDIR="$PWD"
# With debug information (the AddressSanitizer tree's -g1) ccache also
# hashes the build folder, so every clone missed that tree's cache.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# A precompiled header is some 200 MB: ccache hashes the checksum that
# cmake/compiler-launcher.sh writes beside it, not the header, in every
# source that uses it; other headers it hashes once per build.
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-true}"
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-true}"
# On a miss, take the headers from the compiler's dependency file instead of
# running the preprocessor first: a cold build paid for every source twice.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
# Without these, every source compiled with a precompiled header (most of
# them) misses the cache.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# CPU seconds (user + system) of every finished child process so far, from
# the second line of the shell's `times`, e.g. "1m2.500s 0m3.250s". `times`
# runs in this shell: in a subshell it would count nothing.
cpu_log=$(mktemp)
trap 'rm -f "$cpu_log"' EXIT
child_cpu() {
  sed -n 2p "$cpu_log" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%d", s }'
}

t0=$(date +%s)
cmake --preset "$preset" >/dev/null
t1=$(date +%s)
times >"$cpu_log"
c1=$(child_cpu)
cmake --build --preset "$preset" "${targets[@]}"
t2=$(date +%s)
times >"$cpu_log"
c2=$(child_cpu)
echo "$preset configure: $((t1 - t0)) s, build: $((t2 - t1)) s wall, $((c2 - c1)) s CPU (user + system)"
