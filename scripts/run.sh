#!/usr/bin/env bash
# The main job: sets up the machine, builds the host program and the plug-in, and writes the
# sample catalogue into a demo home folder under build/. With a display it opens the host with
# the plug-in on a new drawing; without one (or in CI) it runs examples/place-devices.scr
# headless, which places sample devices through the catalogue window and its dialogs, saves the
# drawing as DXF and draws it into a PNG picture.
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

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${CI:-}" ]; then
    # The X server's key stays where it is although HOME moves.
    XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" HOME="$demo_home" \
        XDG_CONFIG_HOME="$demo_home/.config" "$host" --plugin "$plugin"
    exit 0
fi

out="$root/build/demo"
mkdir -p "$out"
rm -f "$out/place-devices.dxf" "$out/place-devices.png"
# The script saves its drawing next to where the host runs.
(cd "$out" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" QT_QPA_PLATFORM=offscreen \
    "$host" --headless --plugin "$plugin" --script "$root/examples/place-devices.scr" \
    --png "$out/place-devices.png")

echo
echo "Drawing (DXF): $out/place-devices.dxf"
echo "Picture (PNG): $out/place-devices.png"
