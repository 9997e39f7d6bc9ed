#!/usr/bin/env bash
# Runs one fuzz target for a while over its kept corpus and merges what it found into that corpus.
#
#   scripts/fuzz.sh [--exe PATH] [--no-merge] [--runs N] [--log FILE] TARGET [SECONDS]
#
# TARGET is the name of a fuzz target (fuzz_forum_log, fuzz_param_file, ...); SECONDS defaults to
# 60, and --runs ends the run earlier after N inputs. Without --exe the target is built, when
# needed, with the `fuzz` preset in build-fuzz (clang 14, optimised, no GUI). The run reads
# fuzz/corpus/TARGET and writes its new inputs to a scratch folder; afterwards the kept corpus and
# the new inputs are merged into the smallest set that reaches every edge either reaches, which
# replaces fuzz/corpus/TARGET (not with --no-merge, which leaves the source tree alone). At the end
# it prints the number of runs and the covered edges (cov) and features (ft); --log keeps
# libFuzzer's whole output in FILE. An input that crashes the target is kept in the artifacts
# folder next to the executable, and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

exe=""
merge=1
runs_limit=0
keep_log=""
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --no-merge) merge=0; shift ;;
    --runs) runs_limit=$2; shift 2 ;;
    --log) keep_log=$2; shift 2 ;;
    *) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: scripts/fuzz.sh [--exe PATH] [--no-merge] [--runs N] [--log FILE] TARGET [SECONDS]" >&2
    exit 2
fi
target=$1
seconds=${2:-60}

if [[ -z $exe ]]; then
    build=$root/build-fuzz
    if [[ ! -f $build/build.ninja ]]; then
        # The targets carry their own sanitizer and coverage flags; -O2 without NDEBUG.
        (cd "$root" && cmake --preset fuzz)
    fi
    cmake --build "$build" --target "$target" -j "$(nproc)"
    exe=$build/fuzz/$target
fi

kept=$root/fuzz/corpus/$target
artifacts=$(dirname "$exe")/artifacts/
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vd-$target-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts" "$scratch/new"
if [[ $merge == 1 ]]; then
    mkdir -p "$kept"
fi
corpora=("$scratch/new")
if [[ -d $kept ]]; then
    corpora+=("$kept")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
options=(-max_len=4096 -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts")
log=$scratch/fuzz.log
status=0
limits=(-max_total_time="$seconds")
if [[ $runs_limit != 0 ]]; then
    limits+=(-runs="$runs_limit")
fi
"$exe" "${options[@]}" "${limits[@]}" "${corpora[@]}" >"$log" 2>&1 || status=$?
if [[ -n $keep_log ]]; then
    cp "$log" "$keep_log"
fi
if [[ $status != 0 ]]; then
    tail -n 60 "$log"
    echo "$target: failed (exit status $status); the input is kept in $artifacts" >&2
    exit 1
fi

last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
speed=$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$last")

kept_note=""
if [[ $merge == 1 ]]; then
    before=$(find "$kept" -type f | wc -l)
    # Only inputs that reach a new edge are kept (not those that merely count differently or
    # compare other bytes), so that the kept corpus stays small enough to commit; inputs of the
    # kept corpus that a smaller one covers are dropped as well.
    mkdir "$scratch/min"
    if ! "$exe" "${options[@]}" -use_counters=0 -use_cmp=0 -merge=1 "$scratch/min" "$kept" \
        "$scratch/new" >"$scratch/merge.log" 2>&1; then
        tail -n 30 "$scratch/merge.log"
        echo "$target: merging into $kept failed" >&2
        exit 1
    fi
    # The merge names inputs by their SHA-1; a kept input that stays keeps its own name.
    for input in "$kept"/*; do
        [[ -f $input ]] || continue
        sum=$(sha1sum "$input" | cut -d' ' -f1)
        if [[ -f $scratch/min/$sum && ! -e $scratch/min/$(basename "$input") ]]; then
            mv "$scratch/min/$sum" "$scratch/min/$(basename "$input")"
        fi
    done
    find "$kept" -type f -delete
    cp "$scratch/min"/* "$kept"/ 2>/dev/null || true
    after=$(find "$kept" -type f | wc -l)
    kept_note=", fuzz/corpus/$target minimised: $after inputs (before: $before)"
fi
echo "$target: ${runs:-?} runs in $seconds s (${speed:-?}/s), cov: ${cov:-?} ft: ${ft:-?}$kept_note"
