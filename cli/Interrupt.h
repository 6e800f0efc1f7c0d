#pragma once
// Ctrl+C, SIGTERM and SIGHUP while a job runs: the handler given is called from the signal, so it may
// only do what is safe there (set an atomic flag, such as an engine's abort flag); the job then fails at
// its next check and cleans up as after any abort.

namespace cli {

class CInterruptScope {
public:
    using Handler = void (*)(void* context);
    CInterruptScope(Handler handler, void* context);
    ~CInterruptScope();
    CInterruptScope(const CInterruptScope&) = delete;
    CInterruptScope& operator=(const CInterruptScope&) = delete;

    // Whether a signal arrived while a scope was open.
    static bool Interrupted();
};

}  // namespace cli
