#!/usr/bin/env bash
# Times zintrax-cli convert on an image of about 1.5 GB against dd bs=128k copying the same file,
# and in-place conversions, of which the one between equal headers must not depend on the size.
# Every run starts after a sync (not timed), so that no run pays for writing back the one before.
# FCD->ISO moves the volume from offset 512 to 32768, off the page alignment it had, which costs by
# itself: "dd, shifted" is dd making the same move; VCD->ISO keeps the alignment.
#
# usage: bench/convert.sh
#
# Environment:
#   ZINTRAX_CLI  the CLI to time              (default /work/main/build/cli/zintrax-cli)
#   BENCH_DIR    cache of trees and results   (default /tmp/zintrax-bench)
#   MAKE_TREE    the tree generator           (default /work/shared/tools/make-tree.py)
#   RUNS, WARMUP hyperfine runs per command   (default 10 and 1)
#   BEFORE       an older zintrax-cli, timed on the ISO->VCD conversion in the same run (optional)
set -euo pipefail

cli=${ZINTRAX_CLI:-/work/main/build/cli/zintrax-cli}
bench=${BENCH_DIR:-/tmp/zintrax-bench}
make_tree=${MAKE_TREE:-/work/shared/tools/make-tree.py}
runs=${RUNS:-10}
warmup=${WARMUP:-1}

die() { echo "convert: $*" >&2; exit 1; }
for tool in hyperfine python3 dd; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[ -x "$cli" ] || die "no zintrax-cli at $cli (set ZINTRAX_CLI)"
[ -f "$make_tree" ] || die "no tree generator at $make_tree (set MAKE_TREE)"

mkdir -p "$bench/trees" "$bench/results" "$bench/convert"
q() { printf '%q' "$1"; }

# The "big" tree, shared with build-images.sh: a PRESET.done file beside it marks it complete.
tree="$bench/trees/big"
if [ ! -f "$bench/trees/big.done" ]; then
    rm -rf "$tree"
    echo "== generating big tree in $tree"
    python3 "$make_tree" "$tree" big | tail -n 1 >"$bench/trees/big.done.part"
    mv "$bench/trees/big.done.part" "$bench/trees/big.done"
fi
echo "== big: $(cat "$bench/trees/big.done")"

# The source images, made once per tree: FCD (the ordinary case), VCD (for equal headers) and a
# small VCD (the same conversion on 1/500 of the data), and a raw mode 1 BIN of the volume.
work="$bench/convert"
mark="$work/images.done"
if [ ! -f "$mark" ] || ! cmp -s "$mark" "$bench/trees/big.done"; then
    rm -f "$work"/*
    echo "== making the source images in $work"
    "$cli" mkimage -q -V BIG -o "$work/source.fcd" "$tree"
    "$cli" convert -q "$work/source.fcd" "$work/equal.vcd"
    mkdir -p "$work/small-tree"
    head -c 3000000 "$(find -H "$tree" -type f | sort | head -n 1)" >"$work/small-tree/part.bin"
    "$cli" mkimage -q -V SMALL -o "$work/small.vcd" "$work/small-tree"
    rm -rf "$work/small-tree"
    "$cli" convert -q "$work/source.fcd" "$work/cooked.iso"
    python3 - "$work/cooked.iso" "$work/raw.bin" <<'EOF'
import sys
# Each 2048-byte sector as the data of a mode 1 sector: sync, header, data, and zeros for EDC/ECC.
sync = b'\x00' + b'\xff' * 10 + b'\x00'
with open(sys.argv[1], 'rb') as cooked, open(sys.argv[2], 'wb') as raw:
    n = 0
    while True:
        data = cooked.read(2048)
        if not data:
            break
        m, rest = divmod(n + 150, 75 * 60)
        s, f = divmod(rest, 75)
        bcd = lambda v: (v // 10) << 4 | v % 10
        raw.write(sync + bytes([bcd(m), bcd(s), bcd(f), 1]) + data + bytes(288))
        n += 1
EOF
    rm -f "$work/cooked.iso"
    cp "$bench/trees/big.done" "$mark"
fi
# A plain ISO source as well: into a new VCD the volume keeps its offset and the page alignment.
[ -f "$work/source.iso" ] || "$cli" convert -q "$work/source.fcd" "$work/source.iso"
size=$(stat -c %s "$work/source.fcd")
echo "== source.fcd: $size bytes; raw.bin: $(stat -c %s "$work/raw.bin") bytes"

out="$work/out.iso"
cli_q=$(q "$cli")
# An in-place conversion renames its source; each run first puts the name back (a rename, not timed).
back() { printf 'sh -c "{ [ -f %s ] && mv %s %s || true; }; sync"' "$(q "$2")" "$(q "$2")" "$(q "$1")"; }
# Commands run without a shell (-N), so that the few milliseconds of an in-place conversion between
# equal headers are not lost in the shell's start-up; what needs one starts it itself.
fresh="sh -c \"rm -f $(q "$out"); sync\""

fresh_vcd="sh -c \"rm -f $(q "$work/out.vcd"); sync\""
before_run=()
if [ -n "${BEFORE:-}" ]; then
    before_run=(--command-name "convert ISO->VCD, before" --prepare "$fresh_vcd"
                "$(q "$BEFORE") convert -q $(q "$work/source.iso") $(q "$work/out.vcd")")
fi

json="$bench/results/convert.json"
hyperfine -N --runs "$runs" --warmup "$warmup" --style basic --export-json "$json" \
    --command-name "dd bs=128k" --prepare "$fresh" \
    "dd if=$(q "$work/source.fcd") of=$(q "$out") bs=128k status=none" \
    --command-name "convert ISO->VCD" --prepare "$fresh_vcd" \
    "$cli_q convert -q $(q "$work/source.iso") $(q "$work/out.vcd")" \
    "${before_run[@]}" \
    --command-name "dd bs=128k, shifted as FCD->ISO" --prepare "$fresh" \
    "dd if=$(q "$work/source.fcd") of=$(q "$out") bs=128k iflag=skip_bytes skip=512 oflag=seek_bytes seek=32768 status=none" \
    --command-name "convert FCD->ISO" --prepare "$fresh" \
    "$cli_q convert -q $(q "$work/source.fcd") $(q "$out")" \
    --command-name "convert VCD->ISO" --prepare "$fresh" \
    "$cli_q convert -q $(q "$work/equal.vcd") $(q "$out")" \
    --command-name "convert raw BIN->ISO" --prepare "$fresh" \
    "$cli_q convert -q $(q "$work/raw.bin") $(q "$out")" \
    --command-name "in place VCD->VDI, 1.5 GB" --prepare "$(back "$work/equal.vcd" "$work/equal.vdi")" \
    "$cli_q convert -q --in-place $(q "$work/equal.vcd") $(q "$work/equal.vdi")" \
    --command-name "in place VCD->VDI, 3 MB" --prepare "$(back "$work/small.vcd" "$work/small.vdi")" \
    "$cli_q convert -q --in-place $(q "$work/small.vcd") $(q "$work/small.vdi")" \
    --command-name "in place FCD->ISO->FCD" --prepare sync \
    "sh -c \"$cli_q convert -q --in-place $(q "$work/source.fcd") $(q "$work/moved.iso") && $cli_q convert -q --in-place $(q "$work/moved.iso") $(q "$work/source.fcd")\""
rm -f "$out" "$work/out.vcd"
for pair in "equal.vcd equal.vdi" "small.vcd small.vdi"; do
    set -- $pair
    [ -f "$work/$2" ] && mv "$work/$2" "$work/$1"
done

python3 - "$json" "$size" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))['results']
median = {r['command']: r['median'] for r in results}
dd = median['dd bs=128k']
print()
print('image of %.2f GB; median of %d runs' % (int(sys.argv[2]) / 1e9, len(results[0]['times'])))
print('| command | median s | min s | max s | x dd |')
print('|---|---:|---:|---:|---:|')
for r in results:
    print('| %s | %.3f | %.3f | %.3f | %.2f |' % (r['command'], r['median'], r['min'], r['max'], r['median'] / dd))
EOF
