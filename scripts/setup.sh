#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (and any further ones named
# as arguments), then fetches and unpacks JUCE 8 from Debian's source package into the
# git-ignored cache. Prints the path of the unpacked JUCE tree as its last line.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${QUILLON_CACHE:-$repo/.cache}"

juceVersion="8.0.6+ds-2"
juceTree="$cache/juce-$juceVersion"
juceSources="$cache/juce-$juceVersion-source"
declare -A juceHashes=(
    [juce_8.0.6+ds.orig.tar.xz]=4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef
    [juce_8.0.6+ds-2.debian.tar.xz]=98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1
    [juce_8.0.6+ds-2.dsc]=875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58
)

packages=(
    cmake ninja-build pkg-config g++ dpkg-dev patch xz-utils ca-certificates debian-archive-keyring
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev libvorbis-dev libogg-dev
    libgtest-dev libbenchmark-dev ccache xvfb xauth fonts-dejavu-core
    "$@"
)

asRoot()
{
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installMissingPackages()
{
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done

    if [ ${#missing[@]} -gt 0 ]; then
        echo "setup: installing ${missing[*]}" >&2
        asRoot apt-get update -q >&2
        asRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
    fi
}

# The mirror is whatever the machine's own apt sources already use.
debianMirror()
{
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ]; then
        uri=$(grep -hsE '^deb(-src)?[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
                | grep -v security | sed -E 's/\[[^]]*\]//' | awk '{ print $2; exit }')
    fi
    if [ -z "$uri" ]; then
        echo "setup: no Debian mirror found in the apt sources" >&2
        exit 1
    fi
    echo "${uri%/}"
}

# Our fixes to JUCE, applied after Debian's own patches. The unpacked tree records which
# patches it holds, so a changed patch makes the next run unpack afresh.
jucePatches=("$repo"/scripts/juce-patches/*.patch)

patchStamp()
{
    cat "${jucePatches[@]}" "$repo/scripts/apply-juce-patches.sh" | sha256sum | cut -d ' ' -f 1
}

# Leaves the three checked source files of the JUCE package in $juceSources.
downloadJuce()
{
    local f allPresent=true
    for f in "${!juceHashes[@]}"; do
        if ! echo "${juceHashes[$f]}  $juceSources/$f" | sha256sum --check --quiet --status 2>/dev/null; then
            allPresent=false
        fi
    done
    if $allPresent; then
        return
    fi

    local work="$cache/juce-download"
    rm -rf "$work" "$juceSources"
    mkdir -p "$work/etc/sources.list.d" "$work/etc/preferences.d" "$work/lists/partial" \
             "$work/cache/archives/partial" "$work/files"

    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debianMirror) trixie main" \
        > "$work/etc/sources.list"

    local aptOptions=(
        -o "Dir::Etc::SourceList=$work/etc/sources.list"
        -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
        -o "Dir::Etc::PreferencesParts=$work/etc/preferences.d"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache"
        -o "APT::Sandbox::User=root"
    )

    echo "setup: fetching JUCE $juceVersion" >&2
    apt-get "${aptOptions[@]}" -q update >&2
    (cd "$work/files" && apt-get "${aptOptions[@]}" -q source --download-only "juce=$juceVersion" >&2)

    for f in "${!juceHashes[@]}"; do
        echo "${juceHashes[$f]}  $work/files/$f"
    done | sha256sum --check --quiet >&2

    mkdir -p "$juceSources"
    for f in "${!juceHashes[@]}"; do
        mv "$work/files/$f" "$juceSources/"
    done
    rm -rf "$work"
}

fetchJuce()
{
    local stamp
    stamp="$(patchStamp)"

    if [ -f "$juceTree/CMakeLists.txt" ] && [ "$(cat "$juceTree/.complete" 2>/dev/null)" = "$stamp" ]; then
        return
    fi

    downloadJuce

    rm -rf "$juceTree"
    dpkg-source --no-check -x "$juceSources/juce_$juceVersion.dsc" "$juceTree" >&2
    rm -f "$cache"/juce_*.orig.tar.*

    "$repo/scripts/apply-juce-patches.sh" "$juceTree" >&2

    echo "$stamp" > "$juceTree/.complete"
}

installMissingPackages
fetchJuce
echo "$juceTree"
