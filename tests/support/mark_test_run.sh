#!/bin/sh
# Starts a test program with its run's mark: the build's mark that ctest gives every test, and the
# process id of the ctest that runs it (this script's parent), so that two runs of one build at
# once (a selection beside the whole suite) each end only what their own tests left behind.
if [ -n "${KOVRA_TEST_RUN:-}" ]; then
  KOVRA_TEST_RUN="$KOVRA_TEST_RUN run $PPID"
  export KOVRA_TEST_RUN
fi
exec "$@"
