// Patterns filled with patterns: the pixels their tiles and nested fills take in a drawing pass
// are counted and bounded, never timed.
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/renderers/PWObjectPatternFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using quillory::test::LogCapture;

pf::Ref<PWDrawableObject> square(double side, const pf::Ref<PWRasterizer>& fill)
{
    return PWDrawableShape::drawableShapeWithPath(*pf::BezierPath::pathWithRect(QRectF(0, 0, side, side)),
                                                  PWStyle::styleWithRenderers({fill}));
}

// A pattern of `levels` levels with tiles `side` units square: each tile holds `wide` squares
// as large as the tile, each filled with a pattern of its own one level down; the last level's
// tile holds one red square.
pf::Ref<PWObjectPatternFill> nested(int levels, int wide, double side)
{
    auto fill = std::make_shared<PWObjectPatternFill>();
    QList<pf::Ref<PWDrawableObject>> objects;
    if (levels <= 1)
        objects.append(square(side / 2, PWFill::fillWithColour(pf::Color(QColor(Qt::red)))));
    else
        for (int i = 0; i < wide; ++i)
            objects.append(square(side, nested(levels - 1, wide, side)));
    fill->setTile(objects, QRectF(0, 0, side, side), QTransform());
    return fill;
}

struct Pass {
    double work = 0.0;
    int warnings = 0;
    QImage image;
};

// A page of `side` units filled with `fill`, drawn at a pixel a unit.
Pass drawn(const pf::Ref<PWObjectPatternFill>& fill, int side)
{
    LogCapture log;
    auto page = square(side, fill);
    Pass pass;
    pass.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    pass.image.fill(Qt::white);
    QPainter painter(&pass.image);
    {
        pf::GraphicsContextScope scope(painter, true, false);
        page->drawContent();
        pass.work = PWObjectPatternFill::passWorkSpent();
    }
    painter.end();
    pass.warnings = int(log.lines().filter("patterns of the drawing pass more than their work").size());
    return pass;
}

} // namespace

// Each tile made costs its pixels and each fill laid into an enclosing tile the pixels it
// covers there; the outermost fill is the page's own drawing.
TEST(ObjectPatternFill, TilesAndNestedFillsAreCountedTable)
{
    struct Case {
        int levels;
        int wide;
        double work;
    };
    const Case cases[] = {
        {1, 1, 100.0}, // one tile of 10 x 10 pixels
        {2, 1, 300.0}, // and a fill in it with a tile of its own
        {2, 4, 900.0}, // four such fills, each with its own tile
        {3, 2, 1300.0}, // 100 + 2 x (100 + 100 + 2 x (100 + 100))
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, " << c.wide << " wide");
        const Pass pass = drawn(nested(c.levels, c.wide, 10.0), 40);
        EXPECT_DOUBLE_EQ(pass.work, c.work);
        EXPECT_EQ(pass.warnings, 0);
        // The red square of the deepest tile repeats every 10 pixels.
        EXPECT_EQ(pass.image.pixel(2, 2), qRgb(255, 0, 0));
        EXPECT_EQ(pass.image.pixel(22, 32), qRgb(255, 0, 0));
        EXPECT_EQ(pass.image.pixel(27, 27), qRgb(255, 255, 255));
    }
}

// Tiles of a million pixels four wide and eight deep would take some 4^7 tiles: the pass stops
// at its budget, says so once, and draws the same again in the next pass.
TEST(ObjectPatternFill, PatternsWithinPatternsShareOneBudgetPerPass)
{
    const auto fill = nested(PWObjectPatternFill::kMaxNesting, 4, 1000.0);
    const Pass first = drawn(fill, 1000);
    EXPECT_LE(first.work, PWObjectPatternFill::kMaxPassWork);
    EXPECT_GT(first.work, PWObjectPatternFill::kMaxPassWork * 0.9);
    EXPECT_EQ(first.warnings, 1);
    const Pass second = drawn(fill, 1000);
    EXPECT_DOUBLE_EQ(second.work, first.work);
    EXPECT_EQ(second.warnings, 1);
}

// A tile kept for its fills costs nothing again, but every fill laid into a tile does: ten
// thousand fills of one kept tile are held to the budget as well.
TEST(ObjectPatternFill, FillsOfAKeptTileCountEachTime)
{
    const auto inner = nested(1, 1, 1000.0);
    QList<pf::Ref<PWDrawableObject>> objects;
    for (int i = 0; i < 10000; ++i) {
        // Fills of one style each, sharing the list of objects and so the tile.
        auto fill = std::make_shared<PWObjectPatternFill>();
        fill->setTile(inner->objects(), inner->tile(), QTransform());
        objects.append(square(1000.0, fill));
    }
    auto outer = std::make_shared<PWObjectPatternFill>();
    outer->setTile(objects, QRectF(0, 0, 1000, 1000), QTransform());
    const Pass pass = drawn(outer, 1000);
    EXPECT_LE(pass.work, PWObjectPatternFill::kMaxPassWork);
    EXPECT_EQ(pass.warnings, 1);
}
