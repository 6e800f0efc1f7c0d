#!/usr/bin/env bash
# Times image builds of generated trees: zintrax-cli mkimage against xorriso and genisoimage, and
# against the copy limit (one process copying every file into one new file through a 256 KiB buffer)
# and the two floors of a build: every file read by 8 parallel readers, and the tree's bytes written
# into a new file.
#
# usage: bench/build-images.sh [PRESET...]        (presets of make-tree.py, or "ten"; default: many)
#        "ten" is ten copies of the "many" tree side by side in one directory (200,000 files).
#
# Environment:
#   ZINTRAX_CLI  the CLI to time              (default /work/main/build/cli/zintrax-cli)
#   BENCH_DIR    cache of trees and results   (default /tmp/zintrax-bench)
#   MAKE_TREE    the tree generator           (default /work/shared/tools/make-tree.py)
#   RUNS, WARMUP hyperfine runs per command   (default 5 and 1)
#   FLAGS        tree options given to every tool alike, e.g. "-J -R" (default none)
#   PEERS        the other tools timed when installed (default "xorriso genisoimage"; "" for none)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cli=${ZINTRAX_CLI:-/work/main/build/cli/zintrax-cli}
bench=${BENCH_DIR:-/tmp/zintrax-bench}
make_tree=${MAKE_TREE:-/work/shared/tools/make-tree.py}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
flags=${FLAGS:-}
peers=${PEERS-xorriso genisoimage}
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
        if [ "$preset" = ten ]; then
            # cp -a keeps the names, contents and times, so the copies are as deterministic as "many".
            many="$bench/trees/many"
            if [ ! -f "$bench/trees/many.done" ]; then
                rm -rf "$many"
                python3 "$make_tree" "$many" many | tail -n 1 >"$bench/trees/many.done"
            fi
            mkdir -p "$tree"
            for i in 0 1 2 3 4 5 6 7 8 9; do cp -a "$many" "$tree/copy$i"; done
            echo "ten copies of: $(cat "$bench/trees/many.done")" >"$done_mark.part"
        else
            python3 "$make_tree" "$tree" "$preset" | tail -n 1 >"$done_mark.part"
        fi
        mv "$done_mark.part" "$done_mark"
    fi
    echo "== $preset: $(cat "$done_mark")"

    out="$bench/work/out.iso"
    tree_bytes=$(du -sb --apparent-size "$tree" | cut -f1)
    names=(zintrax-cli copy-limit read-limit write-limit)
    commands=("$(q "$cli") mkimage -q $flags -o $(q "$out") $(q "$tree")"
              "$(q "$copylimit") $(q "$tree") $(q "$out")"
              "find $(q "$tree") -type f -print0 | xargs -0 -P 8 -n 512 cat >/dev/null"
              "dd if=/dev/zero of=$(q "$out") bs=1M count=$tree_bytes iflag=count_bytes status=none")
    if [[ " $peers " == *" xorriso "* ]] && command -v xorriso >/dev/null; then
        names+=(xorriso); commands+=("xorriso -as mkisofs -quiet $flags -o $(q "$out") $(q "$tree")")
    fi
    if [[ " $peers " == *" genisoimage "* ]] && command -v genisoimage >/dev/null; then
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
        case ${names[$i]} in read-limit | write-limit) continue ;; esac  # the floors: no image, no memory to speak of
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
floor = median['read-limit'] + median['write-limit']
print()
print('preset %s: median of %d runs; peak memory by %s' % (sys.argv[3], len(results[0]['times']), sys.argv[4]))
print('| tool | median s | min s | max s | x copy limit | x floor | peak RSS MiB | output MiB |')
print('|---|---:|---:|---:|---:|---:|---:|---:|')
for r in results:
    kib, size = memory.get(r['command'], (None, None))
    print('| %s | %.3f | %.3f | %.3f | %.2f | %.2f | %s | %s |' % (
        r['command'], r['median'], r['min'], r['max'], r['median'] / limit, r['median'] / floor,
        '-' if kib is None else '%.1f' % (kib / 1024), '-' if size is None else '%.1f' % (size / 1048576)))
print('floor (read-limit + write-limit): %.3f s' % floor)
EOF
done

# Ten copies of "many" against one: a build whose cost grows with the work and no faster takes ten
# times as long.
if [[ " ${presets[*]} " == *" many "* && " ${presets[*]} " == *" ten "* ]]; then
    python3 - "$bench/results/many$suffix.json" "$bench/results/ten$suffix.json" <<'EOF'
import json, sys
one, ten = ({r['command']: r['median'] for r in json.load(open(p))['results']} for p in sys.argv[1:3])
print()
print('| tool | many s | ten s | ten / many |')
print('|---|---:|---:|---:|')
for name in one:
    if name in ten:
        print('| %s | %.3f | %.3f | %.2f |' % (name, one[name], ten[name], ten[name] / one[name]))
EOF
fi
