#include "QuitOnSignal.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
int wakePipe[2] { -1, -1 };

// Only async-signal-safe calls here.
extern "C" void onTerminationSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

void quitCleanlyOnTerminationSignals()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (wakePipe[0] >= 0 || ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (wakePipe[0], [] (int fd)
    {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }

        // The same path as a window manager's close request: the application saves the plug-in
        // state, closes any dialog and quits; its shutdown writes the settings.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}
#else
void quitCleanlyOnTerminationSignals() {}
#endif
