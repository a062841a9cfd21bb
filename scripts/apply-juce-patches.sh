#!/usr/bin/env bash
# Applies our fixes in scripts/juce-patches/ to a JUCE 8 source tree:
#   scripts/apply-juce-patches.sh /path/to/JUCE
# The patches are kept with LF line endings; JUCE's own files come with CRLF (as in Debian's
# package) or LF (as in some checkouts), so each patch is given the line endings of the file
# it changes. A patch that the tree already holds is left as it is, so running this twice on one
# tree is harmless.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1/modules" ]; then
    echo "usage: $0 JUCE_TREE" >&2
    exit 2
fi

tree="$1"
patches="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/juce-patches"

for p in "$patches"/*.patch; do
    target=$(sed -n 's|^+++ b/\([^[:space:]]*\).*|\1|p' "$p" | head -n 1)

    if grep -q $'\r$' "$tree/$target"; then
        adapted() { sed -E '/^(---|\+\+\+|@@) /!s/$/\r/' "$p"; }
    else
        adapted() { cat "$p"; }
    fi

    if adapted | patch --force --reverse --dry-run --quiet -p1 -d "$tree" > /dev/null 2>&1; then
        echo "$(basename "$p") is already applied to $target" >&2
        continue
    fi

    echo "applying $(basename "$p") to $target" >&2
    adapted | patch --batch --forward --quiet --no-backup-if-mismatch -p1 -d "$tree"
done
