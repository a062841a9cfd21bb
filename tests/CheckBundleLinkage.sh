#!/bin/sh
# What a host's dynamic loader sees of the bundle: the three VST 3 entry points and no other
# name (so no STB_GNU_UNIQUE object either, which would keep the module mapped after the host's
# dlclose), every symbol resolved as with immediate binding, and no FLAC library, which nothing
# in the plug-in uses.
set -u

module="$1"
status=0

fail()
{
    printf '%s: %s\n' "$module" "$1" >&2
    status=1
}

exports=$(nm -D --defined-only "$module") || exit 1
names=$(printf '%s\n' "$exports" | awk '{ print $NF }' | sort)
expected=$(printf '%s\n' GetPluginFactory ModuleEntry ModuleExit)

[ "$names" = "$expected" ] || fail "exports more or other than the entry points:
$exports"

resolved=$(ldd -r "$module" 2>&1) || fail "cannot be loaded: $resolved"
printf '%s\n' "$resolved" | grep 'undefined symbol' >&2 && fail "has unresolved symbols"

needed=$(readelf -d "$module" | grep '(NEEDED)') || exit 1
printf '%s\n' "$needed" | grep -i flac >&2 && fail "links a FLAC library"

exit $status
