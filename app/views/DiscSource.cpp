/*
 * Joins each kind of document to the views: it packs pointers and callbacks into a source that the
 * tree and list models query, and supplies the size, name and drag-data helpers the panes share.
 * The callbacks hold the document by reference and the settings by address, so both must outlive
 * the source and its copies. Drag data is a small binary record that is written and read in the
 * same field order; a change to one side needs the same change to the other.
 */
#include "app/views/DiscSource.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

#include "core/DiskContent.h"
#include "core/Document.h"
#include "explore/ExplorerDocument.h"
#include "platform/CodePage.h"

namespace views {

CDiscSource BuilderSource(core::CDocumentX& document, const core::CSettings& settings)
{
    CDiscSource source;
    source.tree = &document.Tree();
    source.volumeLabel = [&document] { return document.volumeLabel; };
    source.readDirectory = [&document](std::uint32_t index) {
        const core::CDiscItem& item = *document.Tree().GetItem(index);
        // ScanDirectory may move the pool: the path is copied before it runs.
        const std::string path(item.SourcePath());
        // Taken before the scan for the same reason as the path: item is a reference into the pool
        // and may dangle once the scan has begun.
        const bool hasChildren = item.firstChild != 0;
        // A directory read on demand is a command of its own: a "skip all" or "replace all"
        // answered in an earlier command must not decide its name conflicts unasked.
        document.Tree().conflictPolicy = 0;
        core::ScanDirectory(document.Tree(), index, path, hasChildren);
    };
    source.settings = &settings;
    return source;
}

CDiscSource ExplorerSource(explore::CDocumentE& document, const core::CSettings& settings)
{
    CDiscSource source;
    source.tree = &document.Tree();
    // The same tree a second time, typed for the explorer: it gives access to the change states,
    // and being set is what makes IsExplorer answer true.
    source.explorerTree = &document.Tree();
    source.volumeLabel = [&document] { return document.volumeLabel; };
    source.readDirectory = [&document](std::uint32_t index) { document.ReadDirectory(index, false); };
    source.settings = &settings;
    return source;
}

QString FormatSize(std::uint64_t kilobytes)
{
    QString digits = QString::number(kilobytes);
    // Works from the right so that earlier insertions do not shift later positions: 1234567 gets a
    // comma at 4, then at 1, giving 1,234,567. With three digits or fewer the loop does not run.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits + QStringLiteral("KB");
}

QMimeData* EncodeDraggedSlots(const CDraggedSlots& dragged)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The process id goes first because slots mean nothing in another process; the count lets the
    // reader know how many follow.
    out << qint64(QCoreApplication::applicationPid()) << dragged.fromTree << quint32(dragged.slots.size());
    for (const std::uint32_t slot : dragged.slots)
        out << quint32(slot);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDraggedSlotsType), bytes);
    return data;
}

std::optional<CDraggedSlots> DecodeDraggedSlots(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kDraggedSlotsType)))
        return std::nullopt;
    const QByteArray bytes = data->data(QString::fromLatin1(kDraggedSlotsType));
    QDataStream in(bytes);
    qint64 pid = 0;
    CDraggedSlots dragged;
    quint32 count = 0;
    in >> pid >> dragged.fromTree >> count;
    // Each slot takes four bytes, so a count above a quarter of the data cannot be true; refusing
    // it here bounds the loop below.
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid() || count > bytes.size() / 4)
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        quint32 slot = 0;
        in >> slot;
        dragged.slots.push_back(slot);
    }
    // A record that ends early sets the stream's status. An empty list is refused too, so a caller
    // that gets a value has at least one slot.
    if (in.status() != QDataStream::Ok || dragged.slots.empty())
        return std::nullopt;
    return dragged;
}

QString DisplayName(const core::CDiscItem& item)
{
    // Converted to Unicode first, so that the loop below compares characters and not the single
    // bytes of a double-byte code page.
    QString name = QString::fromStdString(platform::FromSystem(item.Name()));
    if (item.longName != 0 || name.isEmpty())
        return name;
    // Lower-casing stops at ASCII: a double-byte character of a short name keeps its form.
    const qsizetype first = name.at(0).isHighSurrogate() ? 2 : 1;
    for (qsizetype i = first; i < name.size(); ++i)
        if (name.at(i) >= QLatin1Char('A') && name.at(i) <= QLatin1Char('Z'))
            name[i] = QChar(name.at(i).unicode() + ('a' - 'A'));
    return name;
}

}  // namespace views
