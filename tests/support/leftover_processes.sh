#!/bin/sh
# Fails when a process that the tests of this build started still runs after them: every process
# a test starts carries the mark given here in its environment (the test's own, passed on to what
# it starts). The ones found are named and ended.
mark="KOVRA_TEST_RUN=$1"

marked() {
  grep -lzxF -- "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}

# A test that was killed at its limit takes what it started with it a moment later: look again
# until none is left, for at most ten seconds.
until=$(($(date +%s) + 10))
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
