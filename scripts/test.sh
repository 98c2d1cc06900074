#!/usr/bin/env bash
# Sets up, builds and runs every test, the runs against real mail servers
# included. With CI=true everything is built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the benchmarks and fuzz targets are
# compiled (not run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

if [[ "${CI:-}" == "true" ]]; then
  # Every tracked source formatted by the root .clang-format, before any build.
  (cd "$root" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
  dir=build-asan
  # The benchmarks are built too, and the fuzz targets compiled with clang:
  # neither runs here, but neither can rot. A warning fails the build.
  "$root/scripts/build.sh" "$dir" -DRQ_SANITIZE=ON -DRQ_WERROR=ON
  "$root/scripts/build-fuzz.sh" build-fuzz -DRQ_WERROR=ON
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  dir=build
  "$root/scripts/build.sh" "$dir"
fi

# Real SMTP and POP3 servers on loopback for the integration tests.
# The shared folder sits beside the repository, or where RQ_SHARED_DIR names it.
shared=${RQ_SHARED_DIR:-$root/../shared}
peers="$shared/peers"
if [[ -d "$peers" ]]; then
  bash "$peers/install.sh" >&2
  state=$(mktemp -d /tmp/rq-peers.XXXXXX)
  trap 'bash "$peers/stop.sh" "$state" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
  eval "$(bash "$peers/start.sh" "$state")"
  export RQ_PEERS_DIR="$state" RQ_REQUIRE_PEERS=1
else
  echo "warning: $peers not found; the integration tests will be skipped" >&2
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/$dir" --output-on-failure -j"$(nproc)"
