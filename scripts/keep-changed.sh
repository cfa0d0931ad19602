#!/usr/bin/env bash
# Before a run writes its files again: keeps every one of them that someone changed since the
# run wrote it. usage: keep-changed.sh OUT KEEP FILE...
# OUT holds the run's files and its record of what it wrote (OUT/.written-by-run, sha256sum
# lines). A FILE in OUT that the record does not name as written, or whose text differs from
# what was written, is moved into KEEP under its own name (or NAME-kept-N.EXT when that is
# taken) and named on standard output; nothing is deleted or overwritten.
# usage: keep-changed.sh --record OUT FILE... writes the record after the run.
set -euo pipefail

if [ "${1:-}" = "--record" ]; then
    out=$2
    shift 2
    (cd "$out" && sha256sum -- "$@") >"$out/.written-by-run.tmp"
    mv -f "$out/.written-by-run.tmp" "$out/.written-by-run"
    exit 0
fi

out=$1
keep=$2
shift 2
record="$out/.written-by-run"

written_unchanged() {
    [ -f "$record" ] || return 1
    local sum
    sum=$(awk -v name="$1" '{ n = $0; sub(/^[0-9a-f]+ [ *]/, "", n); if (n == name) print $1 }' \
        "$record")
    [ -n "$sum" ] && [ "$sum" = "$(sha256sum <"$out/$1" | cut -d' ' -f1)" ]
}

free_name() {
    local name=$1 base ext n=1
    if [ ! -e "$keep/$name" ]; then
        printf '%s' "$name"
        return
    fi
    base=${name%.*}
    ext=${name##*.}
    [ "$base" = "$name" ] && ext="" || ext=".$ext"
    while [ -e "$keep/$base-kept-$n$ext" ]; do
        n=$((n + 1))
    done
    printf '%s' "$base-kept-$n$ext"
}

for name in "$@"; do
    [ -e "$out/$name" ] || continue
    written_unchanged "$name" && continue
    mkdir -p "$keep"
    target=$(free_name "$name")
    mv -n -- "$out/$name" "$keep/$target"
    echo "Kept your changed $out/$name as $keep/$target"
done
