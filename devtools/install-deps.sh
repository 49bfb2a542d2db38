#!/usr/bin/env bash
# Installs the Debian packages Tonvik needs to build, run and test, skipping those present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source juce-modules-source-data
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev
    libxrender-dev libgl-dev
    zlib1g-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    jackd2 xvfb openbox imagemagick x11-utils lilv-utils fonts-dejavu-core
    guitarix-lv2 lsp-plugins-lv2 mda-lv2
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev sox lame ffmpeg aubio-tools
    clang-format
    soundstretch rubberband-cli
    xdotool desktop-file-utils shared-mime-info
    jalv
    xdg-utils
    wkhtmltopdf
)

# One query for the whole list: with nothing missing this is all a start costs here. A package that
# is not installed is left out of the answer (or listed without "ii").
declare -A installed=()
while read -r name status; do
    [ "$status" = ii ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing what Tonvik needs and this computer lacks (a few minutes): ${missing[*]}"
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
# jackd2 asks about real-time priority unless told not to.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
