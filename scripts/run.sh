#!/usr/bin/env bash
# Sets everything up, builds and starts Veldramor. Without a display it says so and shows the
# command-line companion on the bundled sample log instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/src/ui/veldramor "$@"
fi

echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open here."
echo "Showing the command-line companion on the bundled sample log instead."
echo
echo "\$ veldramor-cli warriors examples/sample.log"
./build/src/cli/veldramor-cli warriors examples/sample.log
echo
ids=$(./build/src/cli/veldramor-cli warriors examples/sample.log | awk -F'\t' 'NR>1 {print $1}' | head -n 4 | paste -sd, -)
echo "\$ veldramor-cli battle examples/sample.log --a $ids --seed 1"
./build/src/cli/veldramor-cli battle examples/sample.log --a "$ids" --seed 1 | tail -n 20
