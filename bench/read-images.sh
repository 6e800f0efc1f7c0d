#!/usr/bin/env bash
# Times reading an image of the `many` tree: listing (zintrax-cli ls -R against isoinfo -l and
# bsdtar -tf) and extraction (zintrax-cli extract against bsdtar -xf, 7z x and cp -r of the tree),
# medians of hyperfine runs, each tool's median as a multiple of ours and of its peer's (isoinfo
# for the listing, 7z for extraction). With BEFORE naming an older zintrax-cli, that one runs in
# the same hyperfine run as well, for figures before and after a change.
#
# usage: bench/read-images.sh        (environment as for bench/build-images.sh, and BEFORE)
set -euo pipefail

cli=${ZINTRAX_CLI:-/work/main/build/cli/zintrax-cli}
before=${BEFORE:-}
bench=${BENCH_DIR:-/tmp/zintrax-bench}
make_tree=${MAKE_TREE:-/work/shared/tools/make-tree.py}
runs=${RUNS:-7}
tree="$bench/trees/many"
image="$bench/work/many.iso"
out="$bench/work/extracted"
mkdir -p "$bench/work" "$bench/results"
if [ ! -f "$bench/trees/many.done" ]; then
    rm -rf "$tree"
    python3 "$make_tree" "$tree" many | tail -n 1 >"$bench/trees/many.done"
fi
[ -f "$image" ] || "$cli" mkimage -q -o "$image" "$tree"
echo "image: $(stat -c %s "$image") bytes, $("$cli" ls -R "$image" | wc -l) entries"

list=(-n zintrax-ls "$cli ls -R $image")
extract=(-n zintrax-extract "$cli extract $image -d $out")
if [ -n "$before" ]; then
    list+=(-n zintrax-ls-before "$before ls -R $image")
    extract+=(-n zintrax-extract-before "$before extract $image -d $out")
fi
# Listings run without a shell (-N): a shell's start-up would be a large part of a few tens of ms.
hyperfine -N --runs "$runs" --warmup 2 --export-json "$bench/results/list.json" "${list[@]}" \
    -n isoinfo "isoinfo -l -i $image" \
    -n bsdtar "bsdtar -tf $image"
hyperfine --runs "$runs" --warmup 1 --prepare "rm -rf $out; mkdir -p $out" --export-json "$bench/results/extract.json" \
    "${extract[@]}" \
    -n bsdtar "bsdtar -xf $image -C $out" \
    -n 7z "7z x -y -o$out $image" \
    -n cp-r "cp -r $tree/. $out/"

python3 - "$bench/results/list.json" isoinfo "$bench/results/extract.json" 7z <<'PY'
import json, statistics, sys
for path, peer in zip(sys.argv[1::2], sys.argv[2::2]):
    results = json.load(open(path))['results']
    medians = {r['command']: statistics.median(r['times']) for r in results}
    ours = medians[results[0]['command']]
    print(f'| tool | median ms | x ours | x {peer} |')
    print('|---|---:|---:|---:|')
    for name, m in medians.items():
        print(f'| {name} | {m * 1000:.1f} | {m / ours:.2f} | {m / medians[peer]:.2f} |')
    print()
PY
