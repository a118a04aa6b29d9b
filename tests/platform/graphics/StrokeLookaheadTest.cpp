// Outlines made ahead on workers against strokes made on the drawing thread alone: the pixels
// must be the very same, whatever the workers made.
#include "platform/graphics/StrokeLookahead.h"
#include "platform/graphics/StripStroker.h"

#include "tests/support/WanderingRoad.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

QPainterPath road(int segments, double width, double height, quint32 seed)
{
    return quillory::test::wanderingRoad(segments, width, height, seed, false);
}

// Each item a cased road: a wide dark line under a narrower light one.
struct Item {
    QPainterPath path;
    QPen casing;
    QPen line;
};

std::vector<Item> items(const QSize& size, int count)
{
    std::vector<Item> made;
    for (int i = 0; i < count; ++i) {
        const Qt::PenJoinStyle join = i % 3 == 0 ? Qt::MiterJoin : Qt::RoundJoin;
        made.push_back({road(300, size.width(), size.height(), quint32(i + 1)),
                        QPen(QColor(40 + 5 * i, 40, 60), 7.0 + i % 4, Qt::SolidLine, Qt::RoundCap, join),
                        QPen(QColor(255, 210, 100 + 3 * i), 4.0, Qt::SolidLine, Qt::FlatCap, join)});
    }
    return made;
}

const QTransform kTransform = QTransform::fromTranslate(-20.5, 10.25) * QTransform::fromScale(1.1, 1.1);

void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!pf::StripStroker::stroke(painter, path, pen) && !pf::StrokeLookahead::isRecording())
        painter.strokePath(path, pen);
}

void drawItem(QPainter& painter, const Item& item)
{
    stroke(painter, item.path, item.casing);
    stroke(painter, item.path, item.line);
}

// What a worker draws for an item: the item into its own painter, under the target's transform.
void drawAhead(QPainter& painter, const Item& item)
{
    painter.setTransform(kTransform);
    drawItem(painter, item);
}

// The items drawn into `drawn`, each while a lookahead over them for `target` draws ahead;
// answers how many outlines the lookahead handed over.
size_t drawWithLookahead(QPainter& target, QPainter& drawn, const std::vector<Item>& all)
{
    pf::StrokeLookahead lookahead(target, all.size(), [&](QPainter& p, size_t i) { drawAhead(p, all[i]); });
    for (size_t i = 0; i < all.size(); ++i) {
        const pf::StrokeLookahead::Drawing drawing(lookahead, i);
        drawItem(drawn, all[i]);
    }
    return lookahead.outlinesTaken();
}

QImage canvas(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(230, 240, 220));
    return image;
}

void prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(kTransform);
    painter.setClipRect(QRectF(0, 0, 880, 640));
}

// The items drawn on this thread alone.
QImage plain(const QSize& size, const std::vector<Item>& all)
{
    QImage image = canvas(size);
    QPainter painter(&image);
    prepare(painter);
    for (const Item& item : all)
        drawItem(painter, item);
    return image;
}

// Waits (up to 20 s) until the workers of a lookahead over `count` items have drawn as many as
// they may run ahead of the drawing thread, `drawnAhead` counting them; answers that many.
size_t waitUntilWorkersRanAhead(const std::atomic<size_t>& drawnAhead, size_t count)
{
    const size_t ahead = std::min(pf::StrokeLookahead::itemsAhead(), count);
    QElapsedTimer clock;
    clock.start();
    while (drawnAhead.load() < ahead && clock.elapsed() < 20000)
        QThread::msleep(2);
    return ahead;
}

} // namespace

TEST(StrokeLookaheadTest, OutlinesMadeAheadKeepThePixels)
{
    const QSize size(900, 650);
    const std::vector<Item> all = items(size, 24);
    const QImage expected = plain(size, all);

    // The workers draw every item as the drawing thread will, but for one in five, which they
    // draw moved by half a pixel (the outline made for it must not be taken), and one that
    // fails; the drawing thread leaves out one item and draws its own at the start.
    QImage image = canvas(size);
    QPainter painter(&image);
    prepare(painter);
    std::atomic<size_t> drawnAhead{0};
    size_t taken = 0;
    const auto movedByTheWorkers = [](size_t i) { return i % 5 == 3; };
    {
        pf::StrokeLookahead lookahead(painter, all.size(), [&](QPainter& p, size_t i) {
            struct Count {
                std::atomic<size_t>& count;
                ~Count() { ++count; }
            } count{drawnAhead};
            if (i == 7)
                throw std::runtime_error("a fault while drawing ahead");
            if (movedByTheWorkers(i)) {
                drawAhead(p, {all[i].path.translated(0.5, 0), all[i].casing, all[i].line});
                return;
            }
            drawAhead(p, all[i]);
        });
        // The workers may run this far ahead before anything is drawn: let them, so that what
        // is taken below does not hang on how soon they start.
        const size_t ahead = waitUntilWorkersRanAhead(drawnAhead, all.size());
        ASSERT_EQ(drawnAhead.load(), ahead);

        drawItem(painter, all[0]);
        for (size_t i = 1; i < all.size(); ++i) {
            if (i == 11) {
                drawItem(painter, all[i]);
                continue;
            }
            const pf::StrokeLookahead::Drawing drawing(lookahead, i);
            drawItem(painter, all[i]);
        }
        taken = lookahead.outlinesTaken();
        // Both strokes of every item drawn ahead as drawn here come from the workers.
        size_t sure = 0;
        for (size_t i = 1; i < ahead; ++i)
            sure += i != 7 && i != 11 && !movedByTheWorkers(i) ? 2 : 0;
        EXPECT_GE(taken, sure);
        EXPECT_GT(sure, 0u);
    }
    painter.end();
    EXPECT_TRUE(image == expected);
    EXPECT_LE(taken, 2 * all.size());
}

TEST(StrokeLookaheadTest, OnlyTheTargetTakesOutlines)
{
    const QSize size(900, 650);
    const std::vector<Item> all = items(size, 4);
    QImage image = canvas(size);
    QPainter painter(&image);
    prepare(painter);
    QImage other = canvas(size);
    QPainter otherPainter(&other);
    prepare(otherPainter);
    EXPECT_EQ(drawWithLookahead(painter, otherPainter, all), 0u);
    otherPainter.end();
    EXPECT_TRUE(other == plain(size, all));
}

TEST(StrokeLookaheadTest, GoingBeforeAnyItemIsDrawnWaitsForTheWorkers)
{
    const QSize size(900, 650);
    const std::vector<Item> all = items(size, 40);
    QImage image = canvas(size);
    QPainter painter(&image);
    prepare(painter);
    std::atomic<int> running{0};
    {
        pf::StrokeLookahead lookahead(painter, all.size(), [&](QPainter& p, size_t i) {
            ++running;
            drawAhead(p, all[i]);
            --running;
        });
    }
    EXPECT_EQ(running.load(), 0);
    // Nothing was drawn into the target.
    painter.end();
    EXPECT_TRUE(image == canvas(size));
}

TEST(StrokeLookaheadTest, ALookaheadBegunWhileAnotherDrawsKeepsToItself)
{
    // The outer workers have run as far ahead as they may and wait for the drawing thread,
    // which meanwhile draws a picture of its own through a lookahead of its own.
    const QSize size(900, 650);
    const std::vector<Item> all = items(size, 20);
    QImage image = canvas(size);
    QPainter painter(&image);
    prepare(painter);
    std::atomic<size_t> drawnAhead{0};
    {
        pf::StrokeLookahead outer(painter, all.size(), [&](QPainter& p, size_t i) {
            drawAhead(p, all[i]);
            ++drawnAhead;
        });
        const size_t ahead = waitUntilWorkersRanAhead(drawnAhead, all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            const pf::StrokeLookahead::Drawing drawing(outer, i);
            if (i == 2) {
                const std::vector<Item> inside = items(size, 6);
                QImage picture = canvas(size);
                {
                    QPainter inner(&picture);
                    prepare(inner);
                    drawWithLookahead(inner, inner, inside);
                }
                EXPECT_TRUE(picture == plain(size, inside));
            }
            drawItem(painter, all[i]);
        }
        EXPECT_GT(outer.outlinesTaken(), 0u);
    }
    painter.end();
    EXPECT_TRUE(image == plain(size, all));
}
