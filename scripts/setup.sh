#!/usr/bin/env bash
# Installs everything the build and the tests need (Debian 12) and builds the
# project in build/. Safe to run again: installed packages are not fetched anew.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libbenchmark-dev
  nlohmann-json3-dev spirv-headers
  spirv-tools glslang-tools
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers
  # The GLSL tests: an OpenGL context on llvmpipe through EGL.
  libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  # The Windows programs: the cross compiler (POSIX threads), wine to run
  # them, icoutils (wrestool) to read their resources back.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 icoutils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--deps-only" ]; then
  exit 0
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
