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
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the checkout, so that every clone shares the cache.
export CCACHE_BASEDIR="$PWD"
# Without these, every source compiled with a precompiled header (most of
# them) misses the cache.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

t0=$(date +%s)
cmake --preset "$preset" >/dev/null
t1=$(date +%s)
cmake --build --preset "$preset" "${targets[@]}"
t2=$(date +%s)
echo "$preset configure: $((t1 - t0)) s, build: $((t2 - t1)) s"
