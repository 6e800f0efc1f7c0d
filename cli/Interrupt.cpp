#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>

#include "core/JobGate.h"

namespace cli {

namespace {

// Read by the handler: lock-free atomics, so that the handler only does what is safe in a signal.
std::atomic<CInterruptScope::Handler> handler{nullptr};
std::atomic<void*> handlerContext{nullptr};
volatile std::sig_atomic_t interrupted = 0;
static_assert(std::atomic<CInterruptScope::Handler>::is_always_lock_free);
static_assert(std::atomic<void*>::is_always_lock_free);

// Ctrl+C, kill, and the terminal going away (a closed window or a dropped session).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int)
{
    interrupted = 1;
    if (const CInterruptScope::Handler h = handler.load())
        h(handlerContext.load());
}

void Install(void (*action)(int))
{
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // reads and writes under way go on; the job sees the flag at its next step
    for (int s : kSignals)
        sigaction(s, &sa, nullptr);
}

void AbortGate(void* gate)
{
    static_cast<core::CJobGate*>(gate)->AbortFromSignal();
}

}  // namespace

CInterruptScope::CInterruptScope(core::CJobGate& gate) : CInterruptScope(AbortGate, &gate) {}

CInterruptScope::CInterruptScope(Handler h, void* context)
{
    handlerContext.store(context);
    handler.store(h);
    Install(OnSignal);
}

CInterruptScope::~CInterruptScope()
{
    Install(SIG_DFL);
    handler.store(nullptr);
    handlerContext.store(nullptr);
}

bool CInterruptScope::Interrupted()
{
    return interrupted != 0;
}

}  // namespace cli
