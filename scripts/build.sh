#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Quillon.vst3 (Release) and copies it into ~/.vst3.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juceTree="$("$repo/scripts/setup.sh" | tail -n 1)"

cmake -S "$repo" -B "$repo/build/release" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release \
      -DQUILLON_JUCE_DIR="$juceTree" \
      -DQUILLON_COPY_PLUGIN=ON
cmake --build "$repo/build/release" --target Quillon_VST3

echo "Quillon.vst3: $repo/build/release/Quillon_artefacts/Release/VST3/Quillon.vst3 (copied to ~/.vst3)"
