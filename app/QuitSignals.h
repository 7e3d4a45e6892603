#pragma once

namespace veln
{
/** Makes SIGTERM and SIGHUP (logout, kill, the desktop shutting down) quit the application the
    way its close button does, so the state is saved; the framework handles only SIGINT. The
    handler only writes to a pipe that the message thread watches. Call once, on the message
    thread, after the application has started. */
void quitOnTerminationSignals();
}
