#pragma once
// Ctrl+C, SIGTERM and SIGHUP while a job runs: the signal aborts the job's gate with the store that
// is safe in a signal handler (CJobGate::AbortFromSignal); the job then fails at its next step and
// cleans up as after any abort. A job that ends inside the scope (and takes its gate with it) passes
// a handler instead, which is called from the signal and may only do what is safe there.

namespace core {
class CJobGate;
}

namespace cli {

class CInterruptScope {
public:
    using Handler = void (*)(void* context);
    // gate outlives the scope.
    explicit CInterruptScope(core::CJobGate& gate);
    CInterruptScope(Handler handler, void* context);
    ~CInterruptScope();
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;

    // Whether a signal arrived while a scope was open.
    static bool Interrupted();
};

}  // namespace cli
