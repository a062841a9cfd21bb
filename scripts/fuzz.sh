#!/usr/bin/env bash
# Builds the state path's libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for the given number of seconds (default 600) from
# the seed corpus, with a dictionary of the chunk's tokens. The corpus it grows stays in
# build/fuzz/corpus; a chunk that crashes it, leaks, runs away with memory or hangs is written
# into build/fuzz/findings. To replay a finding, give its file to the fuzzer:
#   build/fuzz/tests/fuzz/QuillonStateFuzzer build/fuzz/findings/crash-...
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
juceTree="$("$repo/scripts/setup.sh" clang libclang-rt-14-dev | tail -n 1)"
build="$repo/build/fuzz"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQUILLON_JUCE_DIR="$juceTree" -DQUILLON_BUILD_FUZZER=ON
cmake --build "$build" --target QuillonStateFuzzer QuillonStateFuzzSeeds

mkdir -p "$build/seeds" "$build/corpus" "$build/findings"
"$build/tests/fuzz/QuillonStateFuzzSeeds" "$build/seeds"

cd "$build/findings"
"$build/tests/fuzz/QuillonStateFuzzer" "$build/corpus" "$build/seeds" \
    -dict="$repo/tests/fuzz/StateFuzzer.dict" \
    -max_total_time="$seconds" -max_len=65536 -timeout=20 -malloc_limit_mb=256 -rss_limit_mb=2048 \
    -print_final_stats=1
