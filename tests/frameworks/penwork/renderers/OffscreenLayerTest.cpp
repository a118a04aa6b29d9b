// Offscreen layers nested deeper than memory allows: they share a budget of live pixels, and a
// deeply nested drawing still comes out.
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/output/PWRenderingOutput.h"
#include "frameworks/penwork/renderers/PWOffscreenLayer.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

// Layers of a 2000 x 2000 page (4,000,000 pixels) nested 20 deep. 67,108,864 pixels (eight of
// 8,388,608) may be alive at once: sixteen whole pages, a seventeenth of what is left, and each
// deeper one of 64 x 64 pixels. A clip made like the deepest has its size; once the layers are
// gone, the next is a whole page again.
TEST(OffscreenLayer, NestedLayersShareABudgetOfLivePixels)
{
    QImage page(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    pf::GraphicsContextScope scope(painter, false);

    QList<QSize> sizes;
    double mostAlive = 0.0;
    QSize likeDeepest;
    std::function<void(int)> nest = [&](int depth) {
        PWOffscreenLayer layer(*pf::GraphicsContext::current(), QRectF(0, 0, 2000, 2000));
        ASSERT_FALSE(layer.isNull());
        sizes.append(layer.image().size());
        mostAlive = std::max(mostAlive, PWOffscreenLayer::livePixels());
        if (depth == 20) {
            PWOffscreenLayer like(*pf::GraphicsContext::current(), layer);
            likeDeepest = like.image().size();
            return;
        }
        layer.paint([&] { nest(depth + 1); });
    };
    nest(1);

    ASSERT_EQ(sizes.size(), 20);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sizes[i], QSize(2000, 2000)) << "layer " << i + 1;
    const double seventeenth = double(sizes[16].width()) * sizes[16].height();
    EXPECT_NEAR(seventeenth, 67108864.0 - 16 * 4000000.0, 4000.0);
    for (int i = 17; i < 20; ++i)
        EXPECT_EQ(sizes[i], QSize(64, 64)) << "layer " << i + 1;
    EXPECT_LE(mostAlive, 67108864.0 + 4000.0 + 3 * 64 * 64);
    EXPECT_EQ(likeDeepest, QSize(64, 64));

    EXPECT_EQ(PWOffscreenLayer::livePixels(), 0.0);
    PWOffscreenLayer again(*pf::GraphicsContext::current(), QRectF(0, 0, 2000, 2000));
    EXPECT_EQ(again.image().size(), QSize(2000, 2000));
}

// The budget is each thread's own: another thread holding sixteen whole pages (which would
// leave this one too little for a page, were the count shared) does not shrink this thread's
// layer.
TEST(OffscreenLayer, EachThreadCountsOnlyItsOwnLivePixels)
{
    std::binary_semaphore full(0), done(0);
    double otherAlive = 0.0;
    std::thread other([&] {
        QImage page(2000, 2000, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&page);
        pf::GraphicsContextScope scope(painter, false);
        std::vector<std::unique_ptr<PWOffscreenLayer>> layers;
        for (int i = 0; i < 16; ++i)
            layers.push_back(
                std::make_unique<PWOffscreenLayer>(*pf::GraphicsContext::current(), QRectF(0, 0, 2000, 2000)));
        otherAlive = PWOffscreenLayer::livePixels();
        full.release();
        done.acquire();
    });
    full.acquire();
    EXPECT_EQ(otherAlive, 64000000.0);
    EXPECT_EQ(PWOffscreenLayer::livePixels(), 0.0);
    {
        QImage page(2000, 2000, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&page);
        pf::GraphicsContextScope scope(painter, false);
        PWOffscreenLayer layer(*pf::GraphicsContext::current(), QRectF(0, 0, 2000, 2000));
        EXPECT_EQ(layer.image().size(), QSize(2000, 2000));
        EXPECT_EQ(PWOffscreenLayer::livePixels(), 4000000.0);
    }
    done.release();
    other.join();
}

// Forty clipped groups, each in the next: past the budget the inner ones are drawn at a lower
// resolution, and the clip and what it clips still match, so the rectangle shows.
TEST(OffscreenLayer, DeeplyNestedClipsStillDraw)
{
    const QString open = QStringLiteral("<g clip-path=\"url(#c)\">").repeated(40);
    const QString close = QStringLiteral("</g>").repeated(40);
    const QByteArray svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">"
                       "<clipPath id=\"c\"><rect x=\"100\" width=\"800\" height=\"1000\"/></clipPath>"
                       "%1<rect width=\"1000\" height=\"1000\" fill=\"#00f\"/>%2</svg>")
            .arg(open, close)
            .toUtf8();
    pf::Error error;
    const pf::Ref<PWDrawing> drawing = PWSVGImporter::drawingWithSVGData(svg, &error);
    ASSERT_TRUE(drawing) << error.description().toStdString();
    const QImage image =
        PWRenderingOutput::image(*drawing, QRectF(0, 0, 1000, 1000), QSize(2000, 2000), pf::Color::white())
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(1000, 1000), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(100, 1000), qRgb(255, 255, 255));
    EXPECT_EQ(PWOffscreenLayer::livePixels(), 0.0);
}

} // namespace
