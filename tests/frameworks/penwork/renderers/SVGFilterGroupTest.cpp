// The SVG filter group: its chain archived byte for byte, damaged archives refused, copies,
// bounds grown to the filter region, and drawing through filter space.
#include <gtest/gtest.h>

#include <QBuffer>

#include "RenderersTestSupport.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/renderers/PWSVGFilterGroup.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

using namespace renderers_test;
using pf::svgfilter::Chain;
using pf::svgfilter::Element;

namespace {

// A blur, then a merge of it over the source: names, attributes and nested children.
Chain sampleChain()
{
    Element blur{"feGaussianBlur", {{"stdDeviation", "2 3"}, {"result", "b"}}, {}};
    Element merge{"feMerge",
                  {},
                  {Element{"feMergeNode", {{"in", "b"}}, {}}, Element{"feMergeNode", {{"in", "SourceGraphic"}}, {}}}};
    return {Element{"filter", {{"x", "-0.2"}, {"color-interpolation-filters", "sRGB"}}, {blur, merge}}};
}

pf::Ref<PWSVGFilterGroup> sampleGroup()
{
    auto group = std::make_shared<PWSVGFilterGroup>();
    group->setChain(sampleChain());
    group->setUserTransform(QTransform(2, 0, 0, 2, 10, 0));
    group->setPaints(QColor(0, 128, 0), QColor());
    QImage picture(3, 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 0, 255));
    group->setImages({{1, {picture, QRectF(1, 2, 30, 20)}}, {4, {picture, QRectF()}}, {5, {QImage(), QRectF()}}});
    group->addRenderer(std::make_shared<PWFill>(pf::Color(QColor(Qt::blue))));
    return group;
}

// Writes property list values under the group's keys, as a damaged file might hold them.
class FilterDamagedWriter
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(FilterDamagedWriter)
public:
    QVariantMap values;
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            coder.encodePropertyListValue(it.value(), it.key());
    }
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

pf::Ref<PWSVGFilterGroup> decodeDamaged(const QVariantMap& values)
{
    auto writer = std::make_shared<FilterDamagedWriter>();
    writer->values = values;
    pf::KeyedArchiver archiver;
    archiver.setClassNameForClass(QStringLiteral("PWSVGFilterGroup"), FilterDamagedWriter::staticClass());
    archiver.encodeObject(writer, pf::KeyedArchiver::kRootKey);
    return std::dynamic_pointer_cast<PWSVGFilterGroup>(pf::KeyedUnarchiver::unarchiveObject(archiver.encodedData()));
}

QVariantMap elementMap(const QString& name, const QVariantMap& attributes = {}, const QVariantList& children = {})
{
    return {{"name", name}, {"attributes", attributes}, {"children", children}};
}

} // namespace

PF_DEFINE_CLASS(FilterDamagedWriter, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

TEST(SVGFilterGroup, ArchiveKeepsEverythingByteForByte)
{
    const auto group = sampleGroup();
    const QByteArray first = pf::KeyedArchiver::archivedData(group);
    const auto back = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWSVGFilterGroup>(first);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(group.get()));
    EXPECT_EQ(back->chain()[0].children[1].children[0].attributes.value("in"), QStringLiteral("b"));
    EXPECT_EQ(back->userTransform(), QTransform(2, 0, 0, 2, 10, 0));
    EXPECT_EQ(back->fillPaint(), QColor(0, 128, 0));
    EXPECT_EQ(back->strokePaint().alpha(), 0);
    EXPECT_EQ(back->images().value(1).userRect, QRectF(1, 2, 30, 20));
    EXPECT_EQ(back->images().keys(), QList<int>({1, 4}));
    EXPECT_TRUE(back->images().value(4).userRect.isEmpty());
    EXPECT_EQ(back->countOfRenderList(), 1);
    EXPECT_EQ(pf::KeyedArchiver::archivedData(back), first);
}

TEST(SVGFilterGroup, DamagedArchiveEntriesAreRefusedWhole)
{
    const QVariantMap blur = elementMap("feGaussianBlur", {{"stdDeviation", "2"}});
    // Elements nested `levels` deep.
    const auto nested = [&](int levels) {
        QVariantList list{blur};
        for (int i = 1; i < levels; ++i)
            list = QVariantList{elementMap("filter", {}, list)};
        return QVariant(list);
    };
    struct Case {
        const char* what;
        QVariant chain;
        int elements; // top-level elements kept
    };
    const Case cases[] = {
        {"intact", QVariantList{elementMap("filter", {}, {blur})}, 1},
        {"not a list", QString("filter"), 0},
        {"an element with no name", QVariantList{elementMap("filter", {}, {elementMap("")})}, 0},
        {"a number for an attribute", QVariantList{elementMap("filter", {{"x", 3}})}, 0},
        {"children that are no list", QVariantList{QVariantMap{{"name", "filter"}, {"children", "x"}}}, 0},
        {"nested as deep as allowed", nested(PWSVGFilterGroup::kMaxDepth), 1},
        {"nested a level too deep", nested(PWSVGFilterGroup::kMaxDepth + 1), 0},
    };
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(2, 2, QImage::Format_ARGB32).save(&buffer, "PNG");
    }
    const auto picture = [&](const QVariant& index, const QVariantList& rect) {
        return QVariantMap{{"index", index}, {"picture", png}, {"rect", rect}};
    };
    // Of these pictures only the one at index 2 is whole.
    const QVariantList images = {QVariantMap{{"index", 0}},  picture(-1, {0, 0, 1, 1}), picture(1e12, {0, 0, 1, 1}),
                                 picture(1.5, {0, 0, 1, 1}), picture(3, {0, 0, -1, 1}), picture(4, {0, 0, 1}),
                                 picture(2, {0, 0, 0, 0})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decodeDamaged({{"pw_svgFilterGroup_chain", c.chain},
                                            {"pw_svgFilterGroup_userTransform", QVariantList{1, 0, 0, 0, 5, 5}},
                                            {"pw_svgFilterGroup_images", images}});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->chain().size(), c.elements);
        // A transform that flattens everything is no user space: identity instead.
        EXPECT_EQ(decoded->userTransform(), QTransform());
        EXPECT_EQ(decoded->images().keys(), QList<int>{2});
    }
}

TEST(SVGFilterGroup, CopiesAreEqualAndIndependent)
{
    const auto group = sampleGroup();
    const auto copy = std::dynamic_pointer_cast<PWSVGFilterGroup>(group->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(group.get()));
    EXPECT_NE(copy->rendererAtIndex(0).get(), group->rendererAtIndex(0).get());
    copy->setChain({});
    EXPECT_FALSE(copy->isEqual(group.get()));
    EXPECT_EQ(group->chain().size(), 1);
    // A chain nested deeper than archives allow is refused, as a damaged archive's would be.
    Chain deep = {Element{"feGaussianBlur", {}, {}}};
    for (int i = 1; i <= PWSVGFilterGroup::kMaxDepth; ++i)
        deep = {Element{"filter", {}, deep}};
    copy->setChain(deep);
    EXPECT_TRUE(copy->chain().isEmpty());
    deep = deep.first().children;
    copy->setChain(deep);
    EXPECT_EQ(copy->chain().size(), 1);
    copy->setChain(sampleChain());
    copy->setUserTransform(QTransform(1, 0, 0, 0, 0, 0)); // refused: not invertible
    EXPECT_TRUE(copy->isEqual(group.get()));
}

TEST(SVGFilterGroup, BoundsAreTheFilterRegionInTheMembersSpace)
{
    PWSVGFilterGroup group;
    group.addRenderer(std::make_shared<PWFill>(pf::Color(QColor(Qt::blue))));
    // No filter: the members' bounds.
    const Shape square = Shape::rect(QRectF(40, 40, 120, 120));
    EXPECT_EQ(group.boundsNeededForObject(square), QRectF(40, 40, 120, 120));
    // The default region: the bounding box (20, 20, 60, 60 in user space) grown by a tenth
    // on each side, taken back through the user transform.
    group.setChain({Element{"filter", {}, {Element{"feOffset", {}, {}}}}});
    group.setUserTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(group.boundsNeededForObject(square), QRectF(28, 28, 144, 144));
}

TEST(SVGFilterGroup, DrawsTheMembersThroughTheRegionAtTheOutputsScale)
{
    PWSVGFilterGroup group;
    group.addRenderer(std::make_shared<PWFill>(pf::Color(QColor(Qt::blue))));
    group.setChain({Element{"filter", {}, {Element{"feOffset", {}, {}}}}});
    // The members are drawn as they stand (an offset of nothing) within the region.
    const Shape square = Shape::rect(QRectF(20, 20, 60, 60));
    const QImage image = draw(group, square);
    EXPECT_EQ(inkedArea(image), QRect(20, 20, 60, 60));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::blue));
    // A region of half the bounding box cuts the members off there.
    group.setChain({Element{
        "filter", {{"x", "0"}, {"y", "0"}, {"width", "0.5"}, {"height", "0.5"}}, {Element{"feOffset", {}, {}}}}});
    EXPECT_EQ(inkedArea(draw(group, square)), QRect(20, 20, 30, 30));
    // A chain with an empty region draws nothing at all.
    group.setChain({Element{"filter", {{"width", "0"}}, {Element{"feOffset", {}, {}}}}});
    EXPECT_TRUE(inkedArea(draw(group, square)).isNull());
}

TEST(SVGFilterGroup, ClippingGroupCarriesTheFilterThroughSaveAndCopy)
{
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(std::make_shared<PWFill>(pf::Color(QColor(Qt::red))));
    auto shape = PWDrawableShape::drawableShapeWithPath(*pf::BezierPath::pathWithRect(QRectF(20, 20, 60, 60)), style);
    auto group = PWClippingGroup::clippingGroupWithObjects({shape}, nullptr, PWClippingGroup::ClipCoverage);
    auto filter = std::make_shared<PWSVGFilterGroup>();
    filter->setChain({Element{"filter", {}, {Element{"feOffset", {}, {}}}}});
    group->setFilter(filter);
    EXPECT_TRUE(group->isComposited());
    EXPECT_EQ(group->bounds(), QRectF(14, 14, 72, 72));
    const auto back =
        pf::KeyedUnarchiver::unarchiveObjectOfClass<PWClippingGroup>(pf::KeyedArchiver::archivedData(group));
    ASSERT_TRUE(back && back->filter());
    EXPECT_TRUE(back->filter()->isEqual(filter.get()));
    const auto copy = std::dynamic_pointer_cast<PWClippingGroup>(group->copy());
    ASSERT_TRUE(copy && copy->filter());
    EXPECT_NE(copy->filter().get(), filter.get());
    EXPECT_EQ(copy->bounds(), QRectF(14, 14, 72, 72));
}

TEST(SVGFilterGroup, AHugeRegionIsCutToWhatShowsAndStillFilters)
{
    PWSVGFilterGroup group;
    group.addRenderer(std::make_shared<PWFill>(pf::Color(QColor(Qt::blue))));
    // A region a thousand million points wide, drawn a hundred times enlarged: far beyond the
    // pixel limit, so only the visible part and a margin round it are made, and an offset
    // still brings in what lies just out of view.
    group.setChain(
        {Element{"filter",
                 {{"filterUnits", "userSpaceOnUse"}, {"x", "-1e9"}, {"y", "-1e9"}, {"width", "2e9"}, {"height", "2e9"}},
                 {Element{"feOffset", {{"dx", "0.5"}}, {}}}}});
    const Shape square = Shape::rect(QRectF(-0.4, 0.1, 0.6, 0.8));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(100, 100);
        pf::GraphicsContextScope scope(painter, false);
        group.render(square);
    }
    // The square reaches from -40 to 20 pixels; moved by 50 it shows from 10 to 70.
    EXPECT_EQ(inkedArea(image), QRect(10, 10, 60, 80));
}
