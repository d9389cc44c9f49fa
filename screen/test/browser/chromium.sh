#!/bin/sh
# Starts Chromium for the browser tests (KOVRA_CHROMIUM, else Debian's). Chromium keeps only the
# last --disable-features it is given, so Playwright's own list and the harness's are joined here.
features=
for arg do
  shift
  case $arg in
    --disable-features=*) features=${features:+$features,}${arg#--disable-features=} ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "${KOVRA_CHROMIUM:-/usr/bin/chromium}" "$@" ${features:+"--disable-features=$features"}
