// Groups nested deep: building, placing and reading them costs work in proportion to their
// objects (counted, never timed), a nesting past the bound is refused with a clear error, and
// everything that goes down the levels one at a time keeps within a thread's stack at the bound.
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/editing/PWLayerEditing.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGImporter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/frameworks/penwork/drawables/ShapesTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QThread>

#include <functional>

namespace {

// Each time a group or shape is placed, told its container moved, or asked for the undo
// manager on the way up.
int g_visits = 0;

class CountingGroup : public PWShapeGroup {
    PF_CLASS(CountingGroup)
public:
    // `bounds`: the objects' logical bounds together, which the caller knows.
    static pf::Ref<CountingGroup> of(const QList<pf::Ref<PWDrawableObject>>& objects, const QRectF& bounds)
    {
        auto group = std::make_shared<CountingGroup>();
        group->takeObjects(objects, bounds);
        return group;
    }
    void setContainer(PWDrawableContainer* container) override
    {
        ++g_visits;
        PWShapeGroup::setContainer(container);
    }
    void containerDidMove() override
    {
        ++g_visits;
        PWShapeGroup::containerDidMove();
    }
    RVUndoManager* undoManager() const override
    {
        ++g_visits;
        return PWShapeGroup::undoManager();
    }
};

class CountingShape : public PWDrawableShape {
    PF_CLASS(CountingShape)
public:
    void setContainer(PWDrawableContainer* container) override
    {
        ++g_visits;
        PWDrawableShape::setContainer(container);
    }
    void containerDidMove() override
    {
        ++g_visits;
        PWDrawableShape::containerDidMove();
    }
};

} // namespace

PF_DEFINE_CLASS(CountingGroup, PWShapeGroup)
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS(CountingShape, PWDrawableShape)
{
    b.protocol(pf::kCodingProtocol);
}

namespace {

QRectF squareAt(double at)
{
    return QRectF(at, at, 10, 10);
}

pf::Ref<PWDrawableObject> square(double at)
{
    auto shape = std::make_shared<CountingShape>();
    shape->setLocation(squareAt(at).center());
    shape->setSize(QSizeF(10, 10));
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(PWFill::fillWithColour(pf::Color(QColor(Qt::black))));
    shape->setStyle(style);
    return shape;
}

// `depth` groups, each holding the one below and a square of its own.
pf::Ref<CountingGroup> chain(int depth)
{
    QRectF bounds = squareAt(0).united(squareAt(1));
    pf::Ref<CountingGroup> group = CountingGroup::of({square(0), square(1)}, bounds);
    for (int level = 1; level < depth; ++level) {
        bounds = bounds.united(squareAt(level % 50));
        group = CountingGroup::of({group, square(level % 50)}, bounds);
    }
    return group;
}

pf::Ref<PWDrawing> drawingWith(const pf::Ref<PWDrawableObject>& object)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(layer);
    layer->addObjectsFromArray({object});
    return drawing;
}

// The visits `work` makes at each of three depths: work in proportion to the levels adds the
// same from the first to the second as from the second to the third.
void expectLinear(const std::function<void(int depth)>& work)
{
    QList<int> visits;
    for (int depth : {100, 200, 300}) {
        g_visits = 0;
        work(depth);
        visits.append(g_visits);
    }
    EXPECT_GT(visits[0], 100);
    EXPECT_EQ(visits[2] - visits[1], visits[1] - visits[0]) << visits[0] << ", " << visits[1] << ", " << visits[2];
}

} // namespace

TEST(ShapeGroupNesting, BuildingPlacingAndReadingTakeWorkInProportionToTheLevels)
{
    // Groups made inside out, as a file is read.
    SCOPED_TRACE("building");
    expectLinear([](int depth) { chain(depth); });
    // The outermost placed in a container, every member then reaching its undo manager.
    SCOPED_TRACE("placing");
    expectLinear([](int depth) {
        auto group = chain(depth);
        auto container = std::make_shared<shapestest::Container>();
        g_visits = 0;
        group->setContainer(container.get());
    });
    // Read from an archive and placed.
    SCOPED_TRACE("reading");
    expectLinear([](int depth) {
        const QByteArray data = pf::KeyedArchiver::archivedData(chain(depth));
        g_visits = 0;
        auto group = std::dynamic_pointer_cast<PWShapeGroup>(pf::KeyedUnarchiver::unarchiveObject(data));
        ASSERT_TRUE(group);
        auto container = std::make_shared<shapestest::Container>();
        group->setContainer(container.get());
    });
    // A drawing read whole, as a document opens.
    SCOPED_TRACE("opening");
    expectLinear([](int depth) {
        const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawingWith(chain(depth)));
        g_visits = 0;
        pf::Error error;
        ASSERT_TRUE(PWDrawingArchiving::drawingWithData(data, &error)) << error.description().toStdString();
    });
}

TEST(ShapeGroupNesting, MembersReachTheDrawingThroughEveryLevel)
{
    auto group = chain(50);
    auto container = std::make_shared<shapestest::Container>();
    group->setContainer(container.get());
    pf::Ref<PWDrawableObject> deepest = group;
    while (auto nested = std::dynamic_pointer_cast<PWShapeGroup>(deepest))
        deepest = nested->members().first();
    EXPECT_EQ(deepest->undoManager(), container->undo.get());
    EXPECT_EQ(deepest->style()->undoManager(), container->undo.get());
    // Taken out, the levels below lose the drawing with it.
    group->setContainer(nullptr);
    EXPECT_EQ(deepest->undoManager(), nullptr);
    // A group that held nothing before takes a group holding it no more than any other.
    auto outer = CountingGroup::of({square(0), square(5)}, QRectF(0, 0, 15, 15));
    outer->setContainer(container.get());
    auto inner = CountingGroup::of({outer, square(3)}, QRectF(0, 0, 15, 15));
    EXPECT_EQ(outer->container(), static_cast<PWDrawableContainer*>(inner.get()));
    EXPECT_EQ(inner->nestingDepth(), 2);
}

TEST(ShapeGroupNesting, ADrawingNestedPastTheBoundIsRefusedWithAClearError)
{
    const int bound = PWShapeGroup::kMaxNesting;
    EXPECT_EQ(chain(bound)->nestingDepth(), bound);
    pf::Error error;
    EXPECT_TRUE(
        PWDrawingArchiving::drawingWithData(PWDrawingArchiving::dataWithDrawing(drawingWith(chain(bound))), &error))
        << error.description().toStdString();
    // One level more, and a thousand more: refused as the level past the bound is reached.
    for (int depth : {bound + 1, bound + 1000}) {
        SCOPED_TRACE(depth);
        const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawingWith(chain(depth)));
        ASSERT_FALSE(data.isEmpty());
        g_visits = 0;
        pf::Error refused;
        EXPECT_FALSE(PWDrawingArchiving::drawingWithData(data, &refused));
        EXPECT_TRUE(refused.description().contains(QStringLiteral("groups nest more than %1 levels").arg(bound)))
            << refused.description().toStdString();
        // Nothing below the bound was built.
        EXPECT_LT(g_visits, 10);
    }
}

TEST(ShapeGroupNesting, GroupingIsNotOfferedPastTheBound)
{
    for (int depth : {PWShapeGroup::kMaxNesting - 1, PWShapeGroup::kMaxNesting}) {
        SCOPED_TRACE(depth);
        auto drawing = drawingWith(chain(depth));
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
        layer->addObjectsFromArray({square(60)});
        layer->selectAll();
        EXPECT_EQ(PWLayerEditing::canGroup(*layer), depth < PWShapeGroup::kMaxNesting);
        EXPECT_EQ(PWLayerEditing::group(*layer, QStringLiteral("Group")), depth < PWShapeGroup::kMaxNesting);
    }
}

TEST(ShapeGroupNesting, AnSVGNestedPastTheBoundIsRefused)
{
    // Six blocks of 200 nested groups, each block's innermost showing the block before by a use:
    // 1,200 levels from a document whose elements nest 200 deep.
    auto block = [](int k) {
        QString open, close;
        for (int level = 0; level < 200; ++level) {
            open += QStringLiteral("<g><rect width=\"1\" height=\"1\"/>");
            close += QStringLiteral("</g>");
        }
        const QString inner = k == 0 ? QStringLiteral("<rect width=\"2\" height=\"2\"/>")
                                     : QStringLiteral("<use xlink:href=\"#b%1\"/>").arg(k - 1);
        return QStringLiteral("<g id=\"b%1\">%2%3%4</g>").arg(k).arg(open, inner, close);
    };
    auto document = [&](int blocks) {
        QString defs;
        for (int k = 0; k < blocks; ++k)
            defs += block(k);
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "width=\"10\" height=\"10\"><defs>%1</defs><use xlink:href=\"#b%2\"/></svg>")
            .arg(defs)
            .arg(blocks - 1)
            .toUtf8();
    };
    pf::Error error;
    EXPECT_TRUE(PWSVGImporter::drawingWithSVGData(document(4), &error)) << error.description().toStdString();
    EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(document(6), &error));
    EXPECT_EQ(error.code(), kPWSVGErrorTooComplex);
    EXPECT_TRUE(error.description().contains(QString::number(PWSVGDrawingBuilder::kMaxBuildDepth)))
        << error.description().toStdString();
}

// The bound holds to the level. Elements nest at most 256 deep in the file, so the levels come
// from uses: four blocks of 200 nested groups, each showing the one before, and a last block
// of `groups` nested groups showing the fourth.
TEST(ShapeGroupNesting, SVGBuildingStopsJustPastItsBound)
{
    auto document = [](int groups) {
        auto block = [](int k, int levels, const QString& inner) {
            QString open, close;
            for (int level = 0; level < levels; ++level) {
                open += QStringLiteral("<g>");
                close += QStringLiteral("</g>");
            }
            return QStringLiteral("<g id=\"b%1\">%2%3%4</g>").arg(k).arg(open, inner, close);
        };
        QString defs = block(0, 200, QStringLiteral("<rect width=\"2\" height=\"2\"/>"));
        for (int k = 1; k <= 4; ++k)
            defs += block(k, k < 4 ? 200 : groups, QStringLiteral("<use xlink:href=\"#b%1\"/>").arg(k - 1));
        return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "width=\"10\" height=\"10\"><defs>%1</defs><use xlink:href=\"#b4\"/></svg>")
            .arg(defs)
            .toUtf8();
    };
    // The root, the first use and four blocks with their uses take the other 811 levels.
    pf::Error error;
    EXPECT_TRUE(PWSVGImporter::drawingWithSVGData(document(189), &error)) << error.description().toStdString();
    EXPECT_FALSE(PWSVGImporter::drawingWithSVGData(document(190), &error));
    EXPECT_EQ(error.code(), kPWSVGErrorTooComplex);
    EXPECT_TRUE(error.description().contains(QStringLiteral("1000"))) << error.description().toStdString();
}

// Address checking makes every frame several times larger: the same levels need a stack as
// many times larger there.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLORY_TEST_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORY_TEST_ADDRESS_CHECKS 1
#endif
#endif
#ifdef QUILLORY_TEST_ADDRESS_CHECKS
constexpr int kStackScale = 4;
#else
constexpr int kStackScale = 1;
#endif

// At the bound, on a thread with a small stack (2 MiB: what a thread gets where the stack has no
// limit set), a drawing is read, measured, drawn, copied, written and let go.
TEST(ShapeGroupNesting, WorkDownTheLevelsKeepsWithinASmallStackAtTheBound)
{
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawingWith(chain(PWShapeGroup::kMaxNesting)));
    bool done = false;
    QThread* thread = QThread::create([&] {
        pf::Error error;
        auto drawing = PWDrawingArchiving::drawingWithData(data, &error);
        if (!drawing)
            return;
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            drawing->firstLayerOfClass(PWObjectDrawingLayer::staticClass()));
        auto group = std::dynamic_pointer_cast<PWShapeGroup>(layer->objectList().first());
        if (group->bounds().isEmpty() || group->logicalBounds().isEmpty())
            return;
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            pf::GraphicsContextScope scope(painter, true, false);
            group->drawContent();
        }
        auto copied = std::dynamic_pointer_cast<PWShapeGroup>(group->copy());
        if (!copied || PWDrawingArchiving::dataWithDrawing(drawing).isEmpty())
            return;
        copied.reset();
        drawing.reset();
        done = image.pixel(5, 5) == qRgb(0, 0, 0);
    });
    thread->setStackSize(kStackScale * 2 * 1024 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    delete thread;
    EXPECT_TRUE(done);
}
