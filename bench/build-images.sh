#!/usr/bin/env bash
# Times image builds of generated trees: zintrax-cli mkimage against xorriso and genisoimage, and
# against the copy limit (one process copying every file into one new file through a 256 KiB buffer).
#
# usage: bench/build-images.sh [PRESET...]        (presets of make-tree.py; default: many)
#
# Environment:
#   ZINTRAX_CLI  the CLI to time              (default /work/main/build/cli/zintrax-cli)
#   BENCH_DIR    cache of trees and results   (default /tmp/zintrax-bench)
#   MAKE_TREE    the tree generator           (default /work/shared/tools/make-tree.py)
#   RUNS, WARMUP hyperfine runs per command   (default 5 and 1)
#   FLAGS        tree options given to every tool alike, e.g. "-J -R" (default none)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cli=${ZINTRAX_CLI:-/work/main/build/cli/zintrax-cli}
bench=${BENCH_DIR:-/tmp/zintrax-bench}
make_tree=${MAKE_TREE:-/work/shared/tools/make-tree.py}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
flags=${FLAGS:-}
suffix=${flags// /}   # results of a run with flags are kept apart: many-J-R.json
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(many)

die() { echo "build-images: $*" >&2; exit 1; }
for tool in hyperfine python3 cc; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[ -x "$cli" ] || die "no zintrax-cli at $cli (set ZINTRAX_CLI)"
[ -f "$make_tree" ] || die "no tree generator at $make_tree (set MAKE_TREE)"

mkdir -p "$bench/trees" "$bench/work" "$bench/results"
copylimit="$bench/copylimit"
cc -O2 -Wall -Wextra -Werror -o "$copylimit" "$here/copylimit.c"

# Peak memory: GNU time's maximum resident set size, else ru_maxrss of the child from wait4 (the
# same number the kernel keeps as the child's VmHWM high-water mark).
if [ -x /usr/bin/time ] && /usr/bin/time -f %M true >/dev/null 2>&1; then
    memory_method="/usr/bin/time -f %M (max RSS)"
    peak_kib() { /usr/bin/time -f %M -o "$bench/work/peak" "$@" >/dev/null 2>&1 && cat "$bench/work/peak"; }
else
    memory_method="ru_maxrss from wait4 (python3)"
    peak_kib() {
        python3 -c 'import os, sys
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY); os.dup2(fd, 1); os.dup2(fd, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
sys.exit(1) if status else print(usage.ru_maxrss)' "$@"
    }
fi

q() { printf '%q' "$1"; }

for preset in "${presets[@]}"; do
    tree="$bench/trees/$preset"
    done_mark="$bench/trees/$preset.done"   # beside the tree: anything inside would be imaged
    if [ ! -f "$done_mark" ]; then
        rm -rf "$tree"
        echo "== generating $preset tree in $tree"
        python3 "$make_tree" "$tree" "$preset" | tail -n 1 >"$done_mark.part"
        mv "$done_mark.part" "$done_mark"
    fi
    echo "== $preset: $(cat "$done_mark")"

    out="$bench/work/out.iso"
    names=(zintrax-cli copy-limit)
    commands=("$(q "$cli") mkimage -q $flags -o $(q "$out") $(q "$tree")"
              "$(q "$copylimit") $(q "$tree") $(q "$out")")
    if command -v xorriso >/dev/null; then
        names+=(xorriso); commands+=("xorriso -as mkisofs -quiet $flags -o $(q "$out") $(q "$tree")")
    fi
    if command -v genisoimage >/dev/null; then
        names+=(genisoimage); commands+=("genisoimage -quiet $flags -o $(q "$out") $(q "$tree")")
    fi

    args=()
    for i in "${!names[@]}"; do
        args+=(--command-name "${names[$i]}" "${commands[$i]}")
    done
    json="$bench/results/$preset$suffix.json"
    hyperfine --runs "$runs" --warmup "$warmup" --prepare "rm -f $(q "$out")" --export-json "$json" \
        --style basic "${args[@]}"

    # One more run of each, alone, for its peak memory and the size of what it wrote.
    memory="$bench/results/$preset$suffix.memory"
    : >"$memory"
    for i in "${!names[@]}"; do
        rm -f "$out"
        kib=$(eval "peak_kib ${commands[$i]}") || die "${names[$i]} failed"
        bytes=$(stat -c %s "$out")
        printf '%s\t%s\t%s\n' "${names[$i]}" "$kib" "$bytes" >>"$memory"
    done
    rm -f "$out"

    python3 - "$json" "$memory" "$preset${flags:+ ($flags)}" "$memory_method" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))['results']
memory = {}
for line in open(sys.argv[2]):
    name, kib, size = line.split('\t')
    memory[name] = (int(kib), int(size))
median = {r['command']: r['median'] for r in results}
limit = median['copy-limit']
print()
print('preset %s: median of %d runs; peak memory by %s' % (sys.argv[3], len(results[0]['times']), sys.argv[4]))
print('| tool | median s | min s | max s | x copy limit | peak RSS MiB | output MiB |')
print('|---|---:|---:|---:|---:|---:|---:|')
for r in results:
    kib, size = memory[r['command']]
    print('| %s | %.3f | %.3f | %.3f | %.2f | %.1f | %.1f |' % (
        r['command'], r['median'], r['min'], r['max'], r['median'] / limit, kib / 1024, size / 1048576))
EOF
done
