#!/usr/bin/env bash
# Times reading an image of the `many` tree: listing (zintrax-cli ls -R against isoinfo -l and
# bsdtar -tf) and extraction (zintrax-cli extract against bsdtar -xf and 7z x), medians of hyperfine
# runs, with each tool's ratio to ours.
#
# usage: bench/read-images.sh        (environment as for bench/build-images.sh)
set -euo pipefail

cli=${ZINTRAX_CLI:-/work/main/build/cli/zintrax-cli}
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

hyperfine --runs "$runs" --warmup 2 --export-json "$bench/results/list.json" \
    -n zintrax-ls "$cli ls -R $image" \
    -n isoinfo "isoinfo -l -i $image" \
    -n bsdtar "bsdtar -tf $image"
hyperfine --runs "$runs" --warmup 1 --prepare "rm -rf $out; mkdir -p $out" --export-json "$bench/results/extract.json" \
    -n zintrax-extract "$cli extract $image -d $out" \
    -n bsdtar "bsdtar -xf $image -C $out" \
    -n 7z "7z x -y -o$out $image" \
    -n cp-r "cp -r $tree/. $out/"

python3 - "$bench/results/list.json" "$bench/results/extract.json" <<'PY'
import json, statistics, sys
for path in sys.argv[1:]:
    results = json.load(open(path))['results']
    medians = {r['command']: statistics.median(r['times']) for r in results}
    ours = medians[results[0]['command']]
    print('| tool | median ms | x ours |')
    print('|---|---:|---:|')
    for name, m in medians.items():
        print(f'| {name} | {m * 1000:.1f} | {m / ours:.2f} |')
    print()
PY
