#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target with one job, seeded from the shared corpus, everything under /tmp.
# usage: fuzz/run.sh TARGET [SECONDS]
#        (TARGET: jsonl_line, csv, xlsx, xls, bson, stream_framer or tweet_rewriter)
# Environment: BUILD_DIR (default build-fuzz beside this folder), CORPUS_DIR (default ../shared/corpus),
# FAKE_API (the fake Twitter API program of the normal build, which writes the collector targets' seeds),
# UNIT_TIMEOUT (seconds one input may take, default 10: raise it on a busy shared machine, where a
# process run under nice can be held up longer than that without any fault of its own).
set -eu
target=$1
seconds=${2:-600}
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build-fuzz}
corpus=${CORPUS_DIR:-$here/../../shared/corpus}
seeds=/tmp/fuzz-seeds-$target
work=/tmp/fuzz-work-$target
log=/tmp/fuzz-$target.log

rm -rf "$seeds"
case $target in
stream_framer | tweet_rewriter)
    # The collector's targets start from the records of the fake Twitter API.
    "${FAKE_API:-$here/../build/tests/tavrick-fake-twitter-api}" --write-seeds "$target" "$seeds" ;;
*)
    python3 "$here/prepare_seeds.py" "$target" "$corpus" "$seeds" ;;
esac
mkdir -p "$work/corpus" "$work/artifacts"
dict=
[ -f "$here/$target.dict" ] && dict=-dict=$here/$target.dict
cd "$work"
# With -jobs the run's own output goes to fuzz-0.log in the working folder.
rm -f fuzz-0.log
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="${UNIT_TIMEOUT:-10}" -jobs=1 -workers=1 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" $dict "$work/corpus" "$seeds" >"$log" 2>&1 || true
cat fuzz-0.log >>"$log" 2>/dev/null || true
tail -n 20 "$log"
