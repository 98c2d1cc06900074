#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target] (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/setup.sh"
dir="$root/build-fuzz"
"$root/scripts/build-fuzz.sh" "$dir"
# Seeds: the coder fixtures for the decoders, recorded dialogues for the server,
# the reader fixtures for the message reader.
declare -A seeds=(
  [HeaderFuzz]="$root/tests/mime/coder-data"
  [DecoderFuzz]="$root/tests/mime/coder-data"
  [ServerFuzz]="$root/fuzz/seeds/ServerFuzz"
  [MessageFuzz]="$root/tests/data/reader"
)
for target in HeaderFuzz DecoderFuzz ServerFuzz MessageFuzz; do
  corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  # New finds go to the first folder, the build's corpus; the seeds stay as they are.
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" \
    "${seeds[$target]}" 2>&1 | tail -n 12
done
