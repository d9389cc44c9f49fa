#!/bin/sh
# A Windows test program that asks for the desktop window ends for ctest when it ends, while
# another Windows program of the same Wine server lives on: the desktop, made by the run's fixture
# (cmake/wine-server), holds no test program's output.
#   wine_desktop_test.sh WINE_RUN PREFIX DESKTOP STAND_IN
set -eu
run=$1 prefix=$2 desktop=$3 stand_in=$4
work=$(mktemp -d)
other=
cleanup() {
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Another program of the server, which lives on: the stand-in waits as many seconds as it is told.
cp "$stand_in" "$work/other.exe"
"$run" "$prefix" "$work/other.exe" 120 </dev/null >/dev/null 2>&1 &
other=$!
# It writes its arguments once it runs.
tries=0
until [ -s "$work/other.exe.args" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ] || ! kill -0 "$other" 2>/dev/null; then
    echo "the other program did not start" >&2
    exit 1
  fi
  sleep 0.1
done
# The program's output read through a pipe, as ctest reads it: the read ends when no process
# holds the pipe any more.
said=$("$run" "$prefix" "$desktop" once 2>&1 | cat)
if ! kill -0 "$other" 2>/dev/null; then
  echo "the output of a program that made the desktop closed only after the other program ended" >&2
  exit 1
fi
echo "the output closed as the program ended${said:+; it said: $said}"
