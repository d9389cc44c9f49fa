#!/bin/sh
# Two runs of one build at once: the leftover check of one run ends what that run's tests left
# running and leaves the other run's processes alone. This script stands in for the ctest of its
# own run ($$); a shell between it and the other run's starter stands in for the other ctest. The
# programs wait on pipes of their own until this script lets them go: no waits on the clock.
# Arguments: the folder of the test scripts, and a build folder name no real run uses.
set -u
support=$1
build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/own" "$dir/other" "$dir/own.ready" "$dir/other.ready"
failed=0

# Each waits for a line on its pipe, after it said on a pipe of its own that it runs with its mark.
waiter='echo ready > "$1.ready"; read line < "$1"'
KOVRA_TEST_RUN=$build sh "$support/mark_test_run.sh" sh -c "$waiter" sh "$dir/own" &
own=$!
read -r line < "$dir/own.ready"
KOVRA_TEST_RUN=$build sh -c 'sh "$1/mark_test_run.sh" sh -c "$2" sh "$3"; :' sh \
  "$support" "$waiter" "$dir/other" &
read -r line < "$dir/other.ready"

# No grace time: what is left is known to be running.
if sh "$support/leftover_processes.sh" "$build" $$ 0 > "$dir/report"; then
  echo "the check missed the process its own run left behind"
  failed=1
fi
if ! grep -q "^ *$own " "$dir/report"; then
  echo "the report does not name the process its own run left behind:"
  cat "$dir/report"
  failed=1
fi
wait "$own"
if [ "$(grep -lzxF -- "KOVRA_TEST_RUN=$build run $$" /proc/[0-9]*/environ 2>/dev/null)" != "" ]; then
  echo "the check left its own run's process running"
  failed=1
fi
if [ -z "$(grep -lzF -- "KOVRA_TEST_RUN=$build run" /proc/[0-9]*/environ 2>/dev/null)" ]; then
  echo "the check ended the other run's process"
  failed=1
else
  # The other run's process goes as it came: its pipe lets it go.
  echo go > "$dir/other"
fi
wait
exit $failed
