#!/usr/bin/env bash
# Sets up the machine, builds the host program and the plug-in, and runs the example script
# headless: the host loads the plug-in, runs the script and prints its command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTA_TESTS=ON -DZENTA_BENCH=OFF
cmake --build build/release -j"$(nproc)" --target zenta-host testplugin zenta
export QT_QPA_PLATFORM=offscreen
build/release/host/zenta-host --headless --plugin build/release/tests/libtestplugin.so \
    --script examples/testplugin.scr
