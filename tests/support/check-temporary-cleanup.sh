#!/bin/bash
# Runs a test program with a temporary folder of its own and fails when anything is left in it
# afterwards: each test program removes the home it made, its death-test copies included.
set -u
program=$1
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillory-cleanup-check-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch QT_QPA_PLATFORM=offscreen "$program" --gtest_brief=1 "$@" >"$scratch.log" 2>&1
status=$?
if [[ $status -ne 0 ]]; then
  tail -n 20 "$scratch.log"
  rm -f "$scratch.log"
  echo "cleanup check: $program failed ($status)"
  exit 1
fi
rm -f "$scratch.log"
left=$(cd "$scratch" && find . -mindepth 1 | head -n 20)
if [[ -n $left ]]; then
  echo "cleanup check: $program left in the temporary folder:"
  echo "$left"
  exit 1
fi
echo "cleanup check: $program left nothing behind"
