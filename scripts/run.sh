#!/usr/bin/env bash
# The main job: sets up the machine, builds the host program and the plug-in, and writes the
# sample catalogue into a demo home folder under build/. Then it runs examples/user-story.scr
# headless: devices placed from the catalogue window, a cable marked, a rack drawn and filled,
# a patch panel drawn, the drawing saved, a device renamed in the Schemes Manager and both
# lists exported. It writes the drawing (DXF and PNG) and both workbooks into build/demo and
# prints their paths; with a display it then opens the host with the plug-in on that drawing.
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
drawing="$out/user-story.dxf"
mkdir -p "$out"
rm -f "$drawing" "$out/user-story.png" "$out/user-story-equipment.xlsx" \
    "$out/user-story-cables.xlsx" "$out/ZentaParameters.sqlite3"
# The script saves its drawing where the host runs and its workbooks in ../demo from the
# save dialog, which opens in the home folder.
(cd "$out" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" QT_QPA_PLATFORM=offscreen \
    "$host" --headless --plugin "$plugin" --script "$root/examples/user-story.scr" \
    --png "$out/user-story.png")

echo
echo "Drawing (DXF):            $drawing"
echo "Picture (PNG):            $out/user-story.png"
echo "Equipment list (XLSX):    $out/user-story-equipment.xlsx"
echo "Cable list (XLSX):        $out/user-story-cables.xlsx"
echo "Project database:         $out/ZentaParameters.sqlite3"
echo "Demo home (catalogue):    $demo_home"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${CI:-}" ]; then
    # The X server's key stays where it is although HOME moves.
    XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" HOME="$demo_home" \
        XDG_CONFIG_HOME="$demo_home/.config" "$host" --plugin "$plugin" "$drawing"
fi
