#!/bin/sh
# Runs the libFuzzer targets of the fuzz build, each for SECONDS seconds, and fails when
# one of them finds a crash, a sanitizer report or a broken invariant.
#
#   run_fuzzers.sh FUZZER_DIR WORK_DIR SECONDS [TARGET...]
#
# FUZZER_DIR holds the fuzz_* programs. Each target starts from its seed corpus in
# tests/fuzz/corpus/<target>/, which is only read; the inputs it finds go to
# WORK_DIR/corpus/<target>/ and what made it fail to WORK_DIR/artifacts/. Without
# TARGETs every target runs.
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 3 ]; then
    echo "usage: $0 FUZZER_DIR WORK_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
fuzzers=$1
work=$2
seconds=$3
shift 3
targets=${*:-questionfile settings matcher imespellings request query keylog}

dictionary() {
    case $1 in
        questionfile|matcher|imespellings) echo "-dict=$here/dict/romaji.dict" ;;
        settings) echo "-dict=$here/dict/settings.dict" ;;
        query) echo "-dict=$here/dict/query.dict" ;;
    esac
}

# The targets write the files they read into a temporary folder; in memory, the
# settings writer's fsync costs next to nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=/dev/shm
    export TMPDIR
fi

# AddressSanitizer keeps freed memory aside to catch its later use. Its default of 256 MiB
# takes the matcher, which makes many small strings, past 1 GiB of resident memory in
# minutes; a quarter of it still catches a use soon after the free.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
export ASAN_OPTIONS

mkdir -p "$work/artifacts"
failed=""
for target in $targets; do
    mkdir -p "$work/corpus/$target"
    log="$work/$target.log"
    echo "fuzz_$target: $seconds s (log: $log)"
    # A timeout of 30 s per input catches a hang, the malloc limit an input that swells.
    # The matcher's resident memory creeps up by a few hundred bytes an input under
    # AddressSanitizer (no leak is reported), hence the larger limit for the whole process.
    "$fuzzers/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -malloc_limit_mb=1024 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" $(dictionary "$target") \
        "$work/corpus/$target" "$here/corpus/$target" >"$log" 2>&1
    status=$?
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/  /'
    if [ $status -ne 0 ]; then
        echo "fuzz_$target FAILED (exit status $status):"
        # The report without libFuzzer's progress lines.
        grep -v -E '^#[0-9]+[[:space:]]' "$log" | grep -v -E '^(INFO|MERGE|Loading|Loaded)' | head -80
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "Fuzz targets that failed:$failed; the inputs are in $work/artifacts/" >&2
    exit 1
fi
