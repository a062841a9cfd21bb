#!/usr/bin/env bash
# Sets up a Debian 12 machine, then builds and runs every test: once in a Release build, and
# once more with AddressSanitizer and UndefinedBehaviorSanitizer. Editor tests need a display,
# so the tests run under a private Xvfb server.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juceTree="$("$repo/scripts/setup.sh" | tail -n 1)"

buildAndTest()
{
    local dir="$1"; shift

    cmake -S "$repo" -B "$dir" -G Ninja -DQUILLON_JUCE_DIR="$juceTree" -DQUILLON_BUILD_TESTS=ON "$@"
    cmake --build "$dir"
    (cd "$dir" && xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
                      ctest --output-on-failure --timeout 600)
}

buildAndTest "$repo/build/tests" -DCMAKE_BUILD_TYPE=Release
buildAndTest "$repo/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=ON
