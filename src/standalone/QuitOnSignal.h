#pragma once

/** Makes SIGTERM and SIGINT (logout, `kill`, a session manager, Ctrl-C) quit the application as
    closing its window does, so the plug-in state and the audio settings are saved: the signal
    handler only writes to a pipe, and the message thread, woken by it, asks the application to
    quit. A second signal of the same kind terminates at once, for an application that hangs.

    For the Standalone application only: a plug-in must never take a host's signals. Call it on
    the message thread; calls after the first do nothing. */
void quitCleanlyOnTerminationSignals();
