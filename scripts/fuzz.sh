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
# The message reader again with inputs up to 1 MiB: a shape whose reading
# grows faster than the message shows only at that size. Instrumented, a
# linear read of 1 MiB takes about a second; the quadratic shapes once took
# minutes. An input over the time limit ends the run as a finding (a timeout
# file in the build folder, like a crash); one over 2 s is kept as a
# slow-unit file to look at.
corpus="$dir/corpus-MessageFuzz-1MiB"
mkdir -p "$corpus"
echo "== MessageFuzz with inputs up to 1 MiB for ${seconds}s"
"$dir/fuzz/fuzz_MessageFuzz" -max_total_time="$seconds" -max_len=1048576 -len_control=0 -timeout=10 -report_slow_units=2 \
  -rss_limit_mb=4096 -artifact_prefix="$dir/" -print_final_stats=1 "$corpus" "$root/tests/data/reader" 2>&1 |
  tail -n 12
