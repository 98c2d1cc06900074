#!/usr/bin/env bash
# Takes a picture of each window (main window tabs idle and busy, work log)
# under a virtual X server, for a person to check the look.
# Usage: scripts/screenshots.sh [output folder] (default: out/screenshots)
# The build folder is build, or RQ_BUILD_DIR when set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/out/screenshots}
dir=${RQ_BUILD_DIR:-build}
[[ "$dir" = /* ]] || dir="$root/$dir"

"$root/scripts/setup.sh"
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target app_screenshots -j"$(nproc)"

tool=$(find "$dir" -type f -name app_screenshots -perm -u+x | head -n 1)
[[ -n "$tool" ]] || { echo "app_screenshots was not built" >&2; exit 1; }
mkdir -p "$out"
# Under X the real platform plugin draws the windows, not the off-screen one.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1024x768x24" "$tool" "$out"
ls -1 "$out"/*.png
