#!/bin/sh
# Fails when a process that the tests of this run started still runs after them: every process a
# test starts carries its run's mark in its environment (the test's own, passed on to what it
# starts; see mark_test_run.sh): the build folder ($1) and the ctest that runs the tests, this
# script's parent unless $2 names another. The ones found are named and ended; those of another run
# of the same build are left alone. $3 is how long to look again (seconds, 10 unless given).
mark="KOVRA_TEST_RUN=$1 run ${2:-$PPID}"
grace=${3:-10}

marked() {
  grep -lzxF -- "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}

# A test that was killed at its limit takes what it started with it a moment later: look again
# until none is left, for at most the grace time.
until=$(($(date +%s) + grace))
pids=$(marked)
while [ -n "$pids" ] && [ "$(date +%s)" -lt "$until" ]; do
  sleep 0.2
  pids=$(marked)
done
[ -z "$pids" ] && exit 0
echo "still running after the tests that started them:"
for pid in $pids; do
  ps -o pid=,ppid=,args= -p "$pid"
done
# shellcheck disable=SC2086
kill -9 $pids 2>/dev/null
exit 1
