#!/usr/bin/env bash
# The main job: sets up the machine, builds the host program and the plug-in, and writes the
# sample catalogue into a demo home folder under build/. Then it runs examples/user-story.scr
# headless: devices placed from the catalogue window, a cable marked, a rack drawn and filled,
# a patch panel drawn, the drawing saved, a device renamed in the Schemes Manager and both
# lists exported. It writes the drawing (DXF and PNG) and both workbooks into build/demo and
# prints their paths; with a display it then opens the host with the plug-in on your copy of
# that drawing, build/work/user-story.dxf, made once and never written by a later run. A file of
# build/demo that was changed since the run wrote it is moved into build/work before the run
# writes its own again: nothing you saved is deleted or overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTA_TESTS=OFF -DZENTA_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target zenta-host zenta zenta-sample-catalogue

host="$root/build/release/host/zenta-host"
plugin="$root/build/release/plugin/libzenta.so"
# The plug-in reads its catalogue and settings from the home folder: the host gets one of its
# own, so the user's real catalogue is never touched.
demo_home="$root/build/demo-home"
mkdir -p "$demo_home/.config"
"$root/build/release/sample/zenta-sample-catalogue" "$demo_home"

out="$root/build/demo"
work="$root/build/work"
drawing="$out/user-story.dxf"
story_files=(user-story.dxf user-story.png user-story-equipment.xlsx user-story-cables.xlsx
    ZentaParameters.sqlite3)
mkdir -p "$out"
# What someone changed since the last run wrote it goes to build/work; the rest is the run's own
# and is written again.
bash scripts/keep-changed.sh "$out" "$work" "${story_files[@]}"
for name in "${story_files[@]}"; do
    rm -f "$out/$name"
done
# The script saves its drawing where the host runs and its workbooks in ../demo from the
# save dialog, which opens in the home folder.
(cd "$out" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" QT_QPA_PLATFORM=offscreen \
    "$host" --headless --plugin "$plugin" --script "$root/examples/user-story.scr" \
    --png "$out/user-story.png")
written=()
for name in "${story_files[@]}"; do
    [ -f "$out/$name" ] && written+=("$name")
done
bash scripts/keep-changed.sh --record "$out" "${written[@]}"

# The drawing you work on: a copy of the story's, made when there is none.
mkdir -p "$work"
mine="$work/user-story.dxf"
if [ ! -e "$mine" ]; then
    cp "$drawing" "$mine"
    if [ -e "$out/ZentaParameters.sqlite3" ] && [ ! -e "$work/ZentaParameters.sqlite3" ]; then
        cp "$out/ZentaParameters.sqlite3" "$work/"
    fi
fi

echo
echo "Drawing (DXF):            $drawing"
echo "Picture (PNG):            $out/user-story.png"
echo "Equipment list (XLSX):    $out/user-story-equipment.xlsx"
echo "Cable list (XLSX):        $out/user-story-cables.xlsx"
echo "Project database:         $out/ZentaParameters.sqlite3"
echo "Demo home (catalogue):    $demo_home"
echo "Your drawing (kept):      $mine"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${CI:-}" ]; then
    # The X server's key stays where it is although HOME moves.
    XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" HOME="$demo_home" \
        XDG_CONFIG_HOME="$demo_home/.config" "$host" --plugin "$plugin" "$mine"
fi
