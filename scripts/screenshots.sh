#!/usr/bin/env bash
# Retakes the README's screenshots from the real program under Xvfb:
#   docs/main-window.png  the main window with the bundled sample log opened at start
#   docs/battle.png       a free-for-all battle of the first five warriors, run to its end
#   docs/energy-chart.png the energy chart of that battle (the message pane's menu, グラフ)
# usage: scripts/screenshots.sh [SCALE [FOLDER]]
#   SCALE   QT_SCALE_FACTOR of the program, 1 by default (2 checks the look at twice the size)
#   FOLDER  where the pictures go, docs/ by default
# Installs xvfb, xdotool and imagemagick when they are missing (not needed by the tests), and
# builds the program in build/ first. The program runs from a scratch copy without a settings
# file, so the pictures show the first look. The clicks land on the places the window's layout
# gives the controls at its design size; after a change of layout, check the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
scale=${1:-1}
out=${2:-docs}
[[ $scale =~ ^[1-4]$ ]] || { echo "SCALE must be 1 to 4" >&2; exit 2; }

tools=(xvfb xauth xdotool imagemagick)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

./scripts/deps.sh
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target veldramor

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cp build/src/ui/veldramor examples/sample.log "$work/"

# A display of its own: Xvfb names the free display it took through a pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$((1400 * scale))x$((900 * scale))x24" -nolisten tcp \
    3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$work/display"
export DISPLAY=:$display QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb LANG=ja_JP.UTF-8
unset WAYLAND_DISPLAY

(cd "$work" && exec ./veldramor sample.log) >/dev/null 2>&1 &
app_pid=$!

# Waits until a window shows the same picture twice in a row (drawing has settled: the log is
# read, the battle has ended), then keeps that picture.
settle() {
    local window=$1 file=$2 previous=$work/previous.png
    import -window "$window" "$previous"
    for _ in $(seq 600); do
        sleep 0.5
        import -window "$window" "$file"
        if cmp -s "$file" "$previous"; then
            return 0
        fi
        mv "$file" "$previous"
    done
    echo "the window kept changing" >&2
    return 1
}
# Clicks at a point given in design pixels of a window.
click() {
    xdotool mousemove --window "$1" "$(($2 * scale))" "$(($3 * scale))" click 1
}

main=$(xdotool search --sync --onlyvisible --name '^Veldramor$' | head -n1)
settle "$main" "$out/main-window.png"
echo "wrote $out/main-window.png"

# The first five warriors into group A (click, shift-click), Add, then 戦闘開始 in the tool bar
# and in the battle window.
click "$main" 100 86
xdotool keydown shift
click "$main" 100 174
xdotool keyup shift
click "$main" 853 67
click "$main" 209 36
battle=$(xdotool search --sync --onlyvisible --name '^Battle Field$' | head -n1)
click "$battle" 35 582
settle "$battle" "$out/battle.png"
echo "wrote $out/battle.png"

# The pane's context menu from the keyboard (the right button alone restyles), then グラフ.
click "$battle" 300 400
xdotool key --window "$battle" Menu
sleep 0.5
xdotool key g
chart=$(xdotool search --sync --onlyvisible --name '^エネルギーの推移$' | head -n1)
settle "$chart" "$out/energy-chart.png"
echo "wrote $out/energy-chart.png"
