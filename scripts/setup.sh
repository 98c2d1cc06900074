#!/usr/bin/env bash
# Installs what building and testing Ravenquill needs on Debian 12, when it
# is missing. Safe to run again: it installs nothing that is there already.
set -euo pipefail

packages=(
  build-essential cmake g++ git pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev libgmime-3.0-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth x11-apps fonts-dejavu-core
  e2fsprogs
  python3
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run to let go of the package lock instead of failing.
apt_get=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -q -y)
# The lists lock is not covered by the dpkg lock timeout: retry a busy update.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  "${apt_get[@]}" update && break
  [[ $attempt -eq 10 ]] && exit 1
  sleep 15
done
"${apt_get[@]}" install --no-install-recommends "${missing[@]}"
