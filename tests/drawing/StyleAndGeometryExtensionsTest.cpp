// Styles made from values, searchable label text, renderer names and the geometry queries.
#include "DrawingExtensionsTestSupport.h"

#include "drawing/PWDrawableObject+CartavelExtensions.h"
#include "drawing/PWShapeGroup+SymbolsSupport.h"
#include "drawing/PWStyle+CartavelExtensions.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "platform/graphics/Color.h"

namespace {

using namespace drawext_test;

// A shape kind that may not become a symbol.
class PinnedShape : public PWDrawableShape {
    PF_CLASS(PinnedShape)
};

} // namespace

// The class method returns false for every PinnedShape, which the group test uses to block symbol
// conversion.
PF_DEFINE_CLASS(PinnedShape, PWDrawableShape)
{
    b.classMethod("canBeConvertedToSymbol", [](const pf::Class&, const QVariantList&) { return QVariant(false); });
}

namespace {

TEST_F(ExtensionsTest, StyleWithObjectTakesEachKindOfValue)
{
    auto style = PWStyle::defaultStyle();
    // A style passed in comes back as the very same object.
    EXPECT_EQ(PWStyleCartavelExtensions::styleWithObject(pf::toVariant(style)), style);
    // Numbers become the style's string in their text form, so 2.5 gives "2.5".
    EXPECT_EQ(PWStyleCartavelExtensions::styleWithObject(QVariant(42))->string(), QStringLiteral("42"));
    EXPECT_EQ(PWStyleCartavelExtensions::styleWithObject(QVariant(2.5))->string(), QStringLiteral("2.5"));
    EXPECT_EQ(PWStyleCartavelExtensions::styleWithObject(QStringLiteral("Mill"))->string(), QStringLiteral("Mill"));

    // A colour gives a style with a fill renderer of that colour.
    auto red = PWStyleCartavelExtensions::styleWithObject(QVariant::fromValue(QColor(Qt::red)));
    ASSERT_FALSE(red->renderersOfClass<PWFill>().isEmpty());
    EXPECT_EQ(red->renderersOfClass<PWFill>().first()->colour(), pf::Color(QColor(Qt::red)));

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // An image is kept as the style's image component.
    EXPECT_FALSE(PWStyleCartavelExtensions::styleWithObject(image)->imageComponent().isNull());

    // Nothing to take: an empty style.
    auto empty = PWStyleCartavelExtensions::styleWithObject(QVariant());
    EXPECT_TRUE(empty->renderList().isEmpty());
    EXPECT_TRUE(empty->string().isEmpty());
}

TEST_F(ExtensionsTest, LabelsGiveSearchableTextAndIdentifiers)
{
    auto style = std::make_shared<PWStyle>();
    auto first = PWTextAdornment::textAdornmentWithString(QStringLiteral("River"));
    first->setIdentifier(QStringLiteral("name"));
    auto second = PWTextAdornment::textAdornmentWithString(QStringLiteral("Ouse"));
    second->setIdentifier(QStringLiteral("label"));
    style->addRenderer(first);
    style->addRenderer(std::make_shared<PWStroke>());
    style->addRenderer(second);
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 50, 20), style);
    // Each label's text is followed by a space and the stroke adds nothing, so the result is
    // "River Ouse " with a trailing space.
    EXPECT_EQ(PWStyleCartavelExtensions::searchableStringForObject(*style, *shape), QStringLiteral("River Ouse "));
    // Identifiers come out in the order their labels were added.
    EXPECT_EQ(PWStyleCartavelExtensions::identifiers(*style), (QStringList{"name", "label"}));
    // A style with no labels yields an empty string.
    EXPECT_EQ(PWStyleCartavelExtensions::searchableStringForObject(PWStyle(), *shape), QString());
}

TEST_F(ExtensionsTest, StylesRoundTripAsLibraryFileData)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::red(), pf::Color::black());
    style->setName(QStringLiteral("Brick"));
    // The style goes out through fileData and is read back as a library object; bytes that are not
    // an archive give no object.
    const QByteArray data = PWStyleCartavelExtensions::fileData(style);
    auto read = std::dynamic_pointer_cast<PWStyle>(PWStyleCartavelExtensions::libraryObjectWithFileData(data));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualToStyle(style.get()));
    EXPECT_EQ(read->name(), QStringLiteral("Brick"));
    EXPECT_FALSE(PWStyleCartavelExtensions::libraryObjectWithFileData(QByteArray("not an archive")));
}

TEST_F(ExtensionsTest, RenderersNameThemselvesForTheUser)
{
    EXPECT_EQ(PWStroke().displayName(), QStringLiteral("Stroke"));
    EXPECT_EQ(PWHatching().displayName(), QStringLiteral("Hatch Fill"));
    EXPECT_EQ(PWTextAdornment().displayName(), QStringLiteral("Label Adornment"));
    // The style's name is asked of its class, not an instance.
    EXPECT_EQ(PWStyle::staticClass().performClassMethod(QStringLiteral("displayName")).toString(),
              QStringLiteral("Style"));
}

TEST_F(ExtensionsTest, APathIsNearAPointAlongItsSegmentsNotOnlyAtItsPoints)
{
    pf::BezierPath line;
    line.moveTo(QPointF(0, 0));
    line.lineTo(QPointF(200, 0));
    auto path = PWDrawablePath::drawablePathWithPath(line);
    // The path and its flatness are kept so the test can show the distance checks leave the model
    // unchanged.
    const pf::Ref<pf::BezierPath> before = path->path();
    const double flatness = before->flatness();
    // The line lies on y = 0, so 4 and 5 are within 5 (the bound counts) and 6 is not; (206, 0) is
    // 6 past the end point.
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(*path, 5.0, QPointF(100, 4)));
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(*path, 5.0, QPointF(100, 5)));
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::isWithinDistance(*path, 5.0, QPointF(100, 6)));
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::isWithinDistance(*path, 5.0, QPointF(206, 0)));
    // Asked as any drawable, a path is measured as a path.
    const PWDrawableObject& drawable = *path;
    // (150, 5) is exactly on the bound, as measured through the base type.
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(drawable, 5.0, QPointF(0, 3)));
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(drawable, 5.0, QPointF(150, 5)));
    // The model's path is left as it was.
    EXPECT_EQ(path->path()->elements(), before->elements());
    EXPECT_EQ(path->path()->flatness(), flatness);

    // A curve is measured along its flattened outline (within the flatness of 8).
    pf::BezierPath curve;
    curve.moveTo(QPointF(0, 0));
    // End point first, then the control points.
    curve.curveTo(QPointF(100, 0), QPointF(0, 100), QPointF(100, 100));
    auto arch = PWDrawablePath::drawablePathWithPath(curve);
    // At t = 0.5 the curve is at (0.375·100 + 0.125·100, 0.375·100 + 0.375·100) = (50, 75); (50,
    // 40) is 35 from that point.
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(*arch, 10.0, QPointF(50, 75)));
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::isWithinDistance(*arch, 10.0, QPointF(50, 40)));
    // The stored curve still has two elements, its moveTo and curveTo; the flattening does not
    // alter the stored path.
    EXPECT_EQ(arch->path()->elementCount(), 2);
}

TEST_F(ExtensionsTest, OtherObjectsAreNearByTheirLocation)
{
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 100, 100));
    // (56, 58) is exactly 10 from the rect's centre (50, 50), while the corner (0, 0), though on
    // the rect's edge, is about 71 away.
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::isWithinDistance(*shape, 10.0, QPointF(56, 58)));
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::isWithinDistance(*shape, 10.0, QPointF(0, 0)));
}

TEST_F(ExtensionsTest, AGroupBecomesASymbolOnlyWhenEveryMemberMay)
{
    auto empty = std::make_shared<PWShapeGroup>();
    // A group with no members has nothing to block it, so it may convert.
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*empty));
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10));
    auto inner = PWShapeGroup::groupWithObjects({shape});
    auto outer = PWShapeGroup::groupWithObjects({inner, PWDrawableShape::drawableShapeWithRect(QRectF(20, 0, 10, 10))});
    EXPECT_TRUE(PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*outer));
    auto pinned = std::make_shared<PinnedShape>();
    auto withPinned = PWShapeGroup::groupWithObjects(
        {PWShapeGroup::groupWithObjects({pinned}), PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5))});
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*pinned));
    EXPECT_FALSE(PWDrawableObjectCartavelExtensions::canBeConvertedToSymbol(*withPinned));
    // Plain shapes and nested groups contain no symbols, so none are found.
    EXPECT_TRUE(PWShapeGroupSymbolsSupport::allSymbols(*outer).isEmpty());
}

} // namespace
