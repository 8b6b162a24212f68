#!/usr/bin/env bash
# Installs the Debian 12 packages orva builds and tests with. Quiet and quick
# when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5charts5-dev liblua5.2-dev libarmadillo-dev libopenblas-dev
  libsuperlu-dev libmetis-dev libsuitesparse-dev libhdf5-dev libtet1.5-dev libmimalloc-dev libudunits2-dev
  libudunits2-data libgtest-dev libbenchmark-dev
  python3-meshio python3-h5py python3-vtk9 hdf5-tools gmsh locales
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The readers are tested under a decimal-comma locale too.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
