#!/usr/bin/env bash
# Configures and builds the release tree (build/release), printing the times.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the checkout, so that every clone shares the cache.
export CCACHE_BASEDIR="$PWD"

t0=$(date +%s)
cmake --preset release >/dev/null
t1=$(date +%s)
cmake --build --preset release
t2=$(date +%s)
echo "configure: $((t1 - t0)) s, build: $((t2 - t1)) s"
