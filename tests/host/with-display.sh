#!/bin/sh
# Runs a host test; the suites that open the editor or start the Standalone application get a
# virtual X server (xvfb-run), since a window needs a display. Everything else, test discovery
# included, runs as it is.
case "$*" in
    *--gtest_filter=Editor*|*--gtest_filter=ThreadSafety*|*--gtest_filter=Standalone*)
        exec xvfb-run -a -s "-screen 0 1920x1200x24" "$@" ;;
    *)
        exec "$@" ;;
esac
