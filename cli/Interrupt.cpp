#include "cli/Interrupt.h"

#include <csignal>

namespace cli {

namespace {

CInterruptScope::Handler handler = nullptr;
void* handlerContext = nullptr;
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int)
{
    interrupted = 1;
    if (handler)
        handler(handlerContext);
}

}  // namespace

CInterruptScope::CInterruptScope(Handler h, void* context)
{
    handlerContext = context;
    handler = h;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

CInterruptScope::~CInterruptScope()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    handler = nullptr;
    handlerContext = nullptr;
}

bool CInterruptScope::Interrupted()
{
    return interrupted != 0;
}

}  // namespace cli
