#!/bin/sh
# Runs a host test; the suites that open the editor get a virtual X server (xvfb-run), since a
# window needs a display. Everything else, test discovery included, runs as it is.
case "$*" in
    *--gtest_filter=Editor*|*--gtest_filter=ThreadSafety*)
        exec xvfb-run -a -s "-screen 0 1920x1200x24" "$@" ;;
    *)
        exec "$@" ;;
esac
