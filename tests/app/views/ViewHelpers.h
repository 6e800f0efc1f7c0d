#pragma once
// Mouse and menu gestures on the panes' viewports, and a source that counts its directory reads.

#include <QContextMenuEvent>
#include <QtTest>

#include "app/views/DiscSource.h"

namespace testing_support {

// A double click as the platform delivers it: a click, then the double click and its release.
inline void DoubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// What the platform makes of a right click: the button press, then the context menu request.
inline void RightClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
}

// The source with every directory read counted in reads.
inline views::CDiscSource Counting(views::CDiscSource source, int& reads)
{
    source.readDirectory = [read = source.readDirectory, &reads](std::uint32_t index) {
        ++reads;
        read(index);
    };
    return source;
}

}  // namespace testing_support
