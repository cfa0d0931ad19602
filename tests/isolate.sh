#!/usr/bin/env bash
# Runs one test process with its own temporary HOME and XDG_CONFIG_HOME and the offscreen
# Qt platform, and removes the folder afterwards.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zenta-test.XXXXXX")
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export ZENTA_TEST_TMP="$tmp"
"$@"
rc=$?
rm -rf "$tmp"
exit $rc
