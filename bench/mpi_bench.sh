#!/usr/bin/env bash
# veldramor-mpi on 1 and 2 ranks of this machine, as ratios measured in one run: a tournament of
# 4,096 battles and the statistics of a 512 MB corpus of 8 mail archives (one generated archive
# cut in 8 at message boundaries, so that replies cross files). The tournament runs one thread
# per rank; the readers of the corpus share the machine's cores among the ranks, so that one
# rank already reads with every core. Prints the load of the machine before and after, since
# other work on it shows in every figure.
#   bench/mpi_bench.sh BUILD_DIR [WORK_DIR]
set -euo pipefail

build=${1:?usage: bench/mpi_bench.sh BUILD_DIR [WORK_DIR]}
work=${2:-${TMPDIR:-/tmp}/veldramor-mpi-bench}
here=$(cd "$(dirname "$0")/.." && pwd)
mpi=$build/src/mpi/veldramor-mpi
cli=$build/src/cli/veldramor-cli
gen=$build/tools/veldramor-importgen
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
launch() { mpirun -n "$1" --oversubscribe --mca btl self,vader "${@:2}"; }

mkdir -p "$work"
corpus=$work/corpus
if [[ ! -f $corpus/part8.mbox ]]; then
    mkdir -p "$corpus"
    "$gen" --format mbox --seed 7 --members 20000 --bytes 536870912 -o "$work/whole.mbox"
    size=$(stat -c %s "$work/whole.mbox")
    LC_ALL=C awk -v dir="$corpus" -v share=$((size / 8)) '
        BEGIN { k = 1; out = dir "/part1.mbox" }
        /^From / && previous == "" && written >= share * k && k < 8 {
            close(out); k++; out = dir "/part" k ".mbox"
        }
        { print > out; written += length($0) + 1; previous = $0 }' "$work/whole.mbox"
    rm "$work/whole.mbox"
fi

seconds() { # seconds COMMAND...: wall time of one run, output thrown away
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr"; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The yardstick of starting and ending the ranks, taken off the figures below ("net").
l1=$(seconds launch 1 "$mpi" --help)
l2=$(seconds launch 2 "$mpi" --help)
echo "starting and ending the ranks: 1 rank ${l1}s, 2 ranks ${l2}s"
net() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a - b }'; }
ids=$("$cli" warriors "$here/examples/sample.log" | awk 'NR > 1 { print $1 }' | head -12 | paste -sd,)
# One thread per rank: the ranks are what is measured.
tour=(tournament "$here/examples/sample.log" --a "$ids" --battles 4096 --seed 1 --threads 1)
t1=$(seconds launch 1 "$mpi" "${tour[@]}")
t2=$(seconds launch 2 "$mpi" "${tour[@]}")
echo "tournament, 4096 battles: 1 rank ${t1}s, 2 ranks ${t2}s: speed-up $(ratio "$t1" "$t2")," \
     "net of the start $(ratio "$(net "$t1" "$l1")" "$(net "$t2" "$l2")")"

c1=$(seconds launch 1 "$mpi" stats "$corpus")
c2=$(seconds launch 2 "$mpi" stats "$corpus")
cli_seconds=$(seconds "$cli" stats "$corpus")
echo "corpus statistics, 512 MB in 8 files: veldramor-cli ${cli_seconds}s, 1 rank ${c1}s," \
     "2 ranks ${c2}s: speed-up $(ratio "$c1" "$c2"), net of the start" \
     "$(ratio "$(net "$c1" "$l1")" "$(net "$c2" "$l2")") (over veldramor-cli" \
     "$(ratio "$cli_seconds" "$(net "$c2" "$l2")"))"
launch 2 "$mpi" stats "$corpus" --verbose 2>&1 >/dev/null | grep '^veldramor-mpi:'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
