#pragma once
// The progress sink of a job whose window shows its reports. Each report is handed to an object
// of the window's thread (the relay) as a blocking call: the worker waits until the window has
// taken it, so a text passed by view stays valid meanwhile, and the job's gate right after the
// report holds the worker when the user paused meanwhile. Counts are batched (CProgressBatch);
// what is still unsent goes before a text, so the window sees the reports in their order.

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

#include "components/JobProgress.h"
#include "host/Host.h"

class QObject;

namespace components {

class CRelayedProgress final : public host::IProgressSink {
public:
    // What the window does with each report, on its own thread.
    struct CReceivers {
        std::function<void(const QString& text)> text;  // empty: texts are not shown
        std::function<void(std::uint64_t bytes)> total;
        std::function<void(std::uint64_t bytes)> advance;
    };
    // whenNoTotal and intervalMs: as CProgressBatch's. The relay must outlive the job.
    CRelayedProgress(QObject* relay, CReceivers receivers, int whenNoTotal, std::uint64_t intervalMs);

    // From the worker: runs call on the relay's thread and waits until it has returned.
    void Send(const std::function<void()>& call);

    void SetJobText(std::uint32_t id) override;
    void SetJobText(std::string_view text) override;
    void SetTotal(std::uint64_t bytes) override;
    void Advance(std::uint64_t bytes) override;

private:
    void FlushCount();

    QObject* relay;
    CReceivers receivers;
    CProgressBatch batch;
};

}  // namespace components
