#!/usr/bin/env bash
# Runs a GoogleTest program as N processes at once, each running one shard of its tests
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), then prints their outputs in shard order.
# Ends with the first failing shard's exit status, 0 if every shard passed.
#   run_shards.sh N [EMULATOR ARGS...] PROGRAM
set -u
shards=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$@" >"$out/$i" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < shards; i++)); do
  code=0
  wait "${pids[i]}" || code=$?
  [ "$status" != 0 ] || status=$code
  echo "== shard $((i + 1)) of $shards: exit status $code"
  cat "$out/$i"
done
exit "$status"
