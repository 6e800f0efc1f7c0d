/*
 * Carries a worker's reports to the window's receivers. The batch is used on the calling side and
 * the receivers on the relay's thread; Send blocks between them.
 */
#include "components/RelayedProgress.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

#include "components/QtText.h"

namespace components {

CRelayedProgress::CRelayedProgress(QObject* relayObject, CReceivers calls, int whenNoTotal, std::uint64_t intervalMs)
    : relay(relayObject), receivers(std::move(calls)), batch(whenNoTotal, intervalMs)
{
}

void CRelayedProgress::Send(const std::function<void()>& call)
{
    // Calling this from the relay's own thread would deadlock, as that thread would wait for
    // itself.
    QMetaObject::invokeMethod(relay, call, Qt::BlockingQueuedConnection);
}

void CRelayedProgress::SetJobText(std::uint32_t id)
{
    // Without a text receiver the count is not flushed either and goes on gathering.
    if (!receivers.text)
        return;
    FlushCount();
    Send([this, id] { receivers.text(Text(id)); });
}

void CRelayedProgress::SetJobText(std::string_view text)
{
    if (!receivers.text)
        return;
    FlushCount();
    Send([this, text] { receivers.text(FromSystem(text)); });
}

void CRelayedProgress::SetTotal(std::uint64_t bytes)
{
    // Bytes unsent from the old count are dropped here, before the window learns the new total.
    batch.SetTotal(bytes);
    Send([this, bytes] { receivers.total(bytes); });
}

void CRelayedProgress::Advance(std::uint64_t bytes)
{
    std::uint64_t step = 0;
    if (batch.Add(bytes, SteadyMilliseconds(), step))
        Send([this, step] { receivers.advance(step); });
}

void CRelayedProgress::FlushCount()
{
    if (const std::uint64_t step = batch.TakeUnsent(SteadyMilliseconds()); step != 0)
        Send([this, step] { receivers.advance(step); });
}

}  // namespace components
