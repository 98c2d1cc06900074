#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz (or the folder
# given), the libraries instrumented for coverage as well. Extra arguments
# go to CMake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-fuzz}
shift || true
[[ "$dir" = /* ]] || dir="$root/$dir"
CXX=clang++ cmake -S "$root" -B "$dir" -DRQ_FUZZ=ON -DRQ_SANITIZE=ON -DRQ_BUILD_APP=OFF -DRQ_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" --target fuzz_targets -j"$(nproc)"
