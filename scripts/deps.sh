#!/usr/bin/env bash
# Installs what building, running and testing Veldramor needs on Debian 12, when it is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    clang-14 libclang-rt-14-dev
    libgtest-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
    libgraphviz-dev
    libgmime-3.0-dev libsimdjson-dev libarchive-dev zstd libzstd-dev libexpat1-dev
    libopenmpi-dev openmpi-bin
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
    fonts-ipafont-gothic fonts-ipafont-mincho
    xvfb xauth
    locales
    dpkg-dev appstream desktop-file-utils shared-mime-info man-db file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check the number formats under a locale that writes decimals with a comma, and Qt's
# own dialogs under a Japanese locale.
for loc in de_DE ja_JP; do
    if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8\$"; then
        echo "Generating the ${loc}.UTF-8 locale"
        "${sudo_cmd[@]}" localedef -i "$loc" -c -f UTF-8 "${loc}.UTF-8"
    fi
done
