// The stop signals: the handler only notes the signal and asks the Windows
// layer to quit (a write to its pipe); all the rest happens in the message
// loop and on the way out of main.
#include "stopsignals.h"

#include "win16/quit.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace kwhost {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_stopSignal = 0;
struct sigaction g_previous[std::size(kStopSignals)];

void NoteStop(int signal)
{
    if (g_stopSignal == 0)
        g_stopSignal = signal;
    win16::RequestQuit();
}

}  // namespace

StopOnSignals::StopOnSignals()
{
    // Without the layer's pipe the signals keep their default: killing is
    // still better than a run that cannot be stopped.
    if (!win16::EnableQuitRequests())
        return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // A signal ignored on entry (nohup's SIGHUP, a background job's
        // SIGINT) stays ignored.
        sigaction(kStopSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = NoteStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kStopSignals[i], &action, &g_previous[i]);
    }
}

StopOnSignals::~StopOnSignals()
{
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

int StopOnSignals::Signal()
{
    return g_stopSignal;
}

int ExitStatus(int status)
{
    int signal = g_stopSignal;
    if (signal == 0)
        return status;
    std::fprintf(stderr, "kwhost: the run was stopped by SIG%s\n", sigabbrev_np(signal));
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
}

}  // namespace kwhost
