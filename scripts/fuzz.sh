#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target] (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/setup.sh"
dir="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$dir" -DRQ_FUZZ=ON -DRQ_SANITIZE=ON -DRQ_BUILD_APP=OFF -DRQ_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target fuzz_HeaderFuzz fuzz_DecoderFuzz fuzz_MessageFuzz -j"$(nproc)"
# Seeds: the coder bodies for the decoders, the reader fixtures for the reader.
seeds_for() { [[ "$1" == MessageFuzz ]] && echo "$root/tests/data/reader" || echo "$root/tests/mime/coder-data"; }
for target in HeaderFuzz DecoderFuzz MessageFuzz; do
  corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" \
    "$(seeds_for "$target")" 2>&1 | tail -n 12
done
