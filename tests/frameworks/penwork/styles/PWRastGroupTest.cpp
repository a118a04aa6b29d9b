// Renderer groups: the observable render list, membership, relaying, search, drawing order.
#include <gtest/gtest.h>

#include "StylesTestSupport.h"

#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWStroke.h"

#include "platform/foundation/Exception.h"

namespace {

using styles_test::PathShape;
using styles_test::RecordingObserver;

// Keeps every change dictionary of "renderList".
class GroupListObserver : public pf::Object {
    // Declares the class with the reflection macros so that PF_DEFINE_CLASS below can register it
    // as a pf::Object subclass.
    PF_CLASS(GroupListObserver)
public:
    // Every change dictionary in the order it arrived; kind() and indexes() read entries from it
    // by position.
    QList<QVariantMap> changes;
    // Ignores the key path and the sender, because the tests register this observer for the single
    // "renderList" key.
    void observeValueForKeyPath(const QString&, pf::Reflective*, const QVariantMap& change, void*) override
    {
        changes.append(change);
    }
    // The change kind is stored as an int under NSKeyValueChangeKindKey. i must be below
    // changes.size().
    pf::ChangeKind kind(int i) const
    {
        return pf::ChangeKind(changes.at(i).value(pf::NSKeyValueChangeKindKey).toInt());
    }
    // Turns the IndexSet stored under NSKeyValueChangeIndexesKey into a plain list, so it can be
    // compared with a literal.
    QList<qint64> indexes(int i) const
    {
        return changes.at(i).value(pf::NSKeyValueChangeIndexesKey).value<pf::IndexSet>().toList();
    }
};

} // namespace

PF_DEFINE_CLASS(GroupListObserver, pf::Object)
{
}

namespace {

// Flattens the render list into raw pointers in list order, so that EXPECT_EQ compares the members
// by identity.
QList<PWRasterizer*> members(const PWRastGroup& group)
{
    QList<PWRasterizer*> list;
    for (const auto& renderer : group.renderList())
        list.append(renderer.get());
    return list;
}

// Traces the list through five edits: [a], then [a,b], then c is inserted at 0 giving [c,a,b],
// then the move gives [a,b,c], then removing index 1 drops b and gives [a,c].
TEST(StylesRastGroup, ToManyChangesReachObserversWithIndexes)
{
    auto group = std::make_shared<PWRastGroup>();
    GroupListObserver kvo;
    group->addObserver(&kvo, PWRastGroup::kRenderListKey);
    RecordingObserver observer;
    group->setRastObserver(&observer);

    auto a = std::make_shared<PWFill>();
    auto b = std::make_shared<PWStroke>();
    auto c = std::make_shared<PWStroke>();
    group->addRenderer(a);
    group->addRenderer(b);
    group->insertObjectInRenderListAtIndex(c, 0);
    EXPECT_EQ(members(*group), (QList<PWRasterizer*>{c.get(), a.get(), b.get()}));
    // Moving c from 0 to 2 shifts a and b down by one, so three slots change. Notification 3
    // reports this as one Replacement of indexes 0, 1 and 2, not as a removal plus an insertion.
    group->moveRendererAtIndex(0, 2);
    EXPECT_EQ(members(*group), (QList<PWRasterizer*>{a.get(), b.get(), c.get()}));
    group->removeObjectFromRenderListAtIndex(1);
    EXPECT_EQ(members(*group), (QList<PWRasterizer*>{a.get(), c.get()}));

    // Five changes: three insertions, one move and one removal. The rast observer also gets one
    // "will:renderList" for each of them.
    ASSERT_EQ(kvo.changes.size(), 5);
    EXPECT_EQ(kvo.kind(0), pf::ChangeKind::Insertion);
    EXPECT_EQ(kvo.indexes(0), (QList<qint64>{0}));
    EXPECT_EQ(kvo.indexes(1), (QList<qint64>{1}));
    EXPECT_EQ(kvo.indexes(2), (QList<qint64>{0}));
    EXPECT_EQ(kvo.kind(3), pf::ChangeKind::Replacement);
    EXPECT_EQ(kvo.indexes(3), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(kvo.kind(4), pf::ChangeKind::Removal);
    EXPECT_EQ(kvo.indexes(4), (QList<qint64>{1}));
    EXPECT_EQ(observer.messages.count("will:renderList"), 5);

    // A removed renderer loses both its container and its rast observer.
    EXPECT_EQ(b->container(), nullptr);
    EXPECT_EQ(b->rastObserver(), nullptr);
    EXPECT_EQ(a->container(), group.get());
    // c was at index 2 before b was removed, so it is now at 1. -1 means the renderer is not a
    // member.
    EXPECT_EQ(group->indexOfRenderer(c.get()), 1);
    EXPECT_EQ(group->indexOfRenderer(b.get()), -1);
    // kvo is declared after group and so is destroyed first; it is removed here while both still
    // exist.
    group->removeObserver(&kvo);
}

// inner already sits inside outer, so adding outer to inner, or inner to itself, would close a
// cycle. outer has one child, so index 3 is past its end, and index 1 is past the last valid
// index.
TEST(StylesRastGroup, BadIndexesAndCyclesRaise)
{
    auto outer = std::make_shared<PWRastGroup>();
    auto inner = std::make_shared<PWRastGroup>();
    outer->addRenderer(inner);
    EXPECT_THROW(inner->addRenderer(outer), pf::InvalidArgumentException);
    EXPECT_THROW(inner->addRenderer(inner), pf::InvalidArgumentException);
    EXPECT_THROW(outer->addRenderer(nullptr), pf::InvalidArgumentException);
    EXPECT_THROW(outer->insertObjectInRenderListAtIndex(std::make_shared<PWFill>(), 3), pf::Exception);
    EXPECT_THROW(outer->removeObjectFromRenderListAtIndex(1), pf::Exception);
    EXPECT_THROW(outer->moveRendererAtIndex(0, -1), pf::Exception);
    EXPECT_THROW(outer->objectInRenderListAtIndex(1), pf::Exception);
    // The failed calls left both groups unchanged.
    EXPECT_EQ(outer->count(), 1);
    EXPECT_EQ(inner->count(), 0);
}

TEST(StylesRastGroup, RendererMovesBetweenGroupsAndChangesRelayUpward)
{
    auto root = std::make_shared<PWRastGroup>();
    auto first = std::make_shared<PWRastGroup>();
    auto second = std::make_shared<PWRastGroup>();
    root->addRenderer(first);
    root->addRenderer(second);
    auto stroke = std::make_shared<PWStroke>();
    first->addRenderer(stroke);
    RecordingObserver observer;
    root->setRastObserver(&observer);

    // The stroke's change passes through first and then root before it reaches root's observer.
    stroke->setWidth(5.0);
    EXPECT_EQ(observer.messages, (QStringList{"will:width", "did:width"}));
    EXPECT_EQ(observer.senders.first(), stroke.get()); // the renderer that changed, not the group
    // root() follows the containers up from stroke to root.
    EXPECT_EQ(stroke->root(), root.get());

    observer.messages.clear();
    // Adding the stroke to second takes it out of first. That gives one renderList will/did pair
    // for the removal and one for the insertion.
    second->addRenderer(stroke);
    EXPECT_EQ(first->count(), 0);
    EXPECT_EQ(stroke->container(), second.get());
    EXPECT_EQ(observer.messages,
              (QStringList{"will:renderList", "did:renderList", "will:renderList", "did:renderList"}));

    stroke->removeFromContainer();
    EXPECT_EQ(stroke->container(), nullptr);
    // With no container, root() returns the renderer itself.
    EXPECT_EQ(stroke->root(), stroke.get());

    // A group that goes away lets go of its children, so it observes them without a liveness
    // token (which would give every style a side table).
    auto orphan = std::make_shared<PWFill>();
    {
        auto temporary = std::make_shared<PWRastGroup>();
        temporary->addRenderer(orphan);
        EXPECT_EQ(orphan->rastObserver(), temporary.get());
        EXPECT_EQ(temporary->sideTable(), nullptr);
    }
    // Destroying temporary cleared the fill's container and observer.
    EXPECT_EQ(orphan->container(), nullptr);
    EXPECT_EQ(orphan->rastObserver(), nullptr);
    orphan->setColour(pf::Color::red()); // reaches no group
}

TEST(StylesRastGroup, RenderersOfClassSearchesTheWholeTree)
{
    PWRastGroup root;
    auto fill = std::make_shared<PWFill>();
    auto inner = std::make_shared<PWRastGroup>();
    auto deepStroke = std::make_shared<PWStroke>();
    auto topStroke = std::make_shared<PWStroke>();
    root.addRenderer(fill);
    root.addRenderer(inner);
    inner->addRenderer(deepStroke);
    root.addRenderer(topStroke);

    // The search goes depth first in list order. deepStroke, inside inner at index 1, comes before
    // topStroke at index 2.
    const auto strokes = root.renderersOfClass<PWStroke>();
    ASSERT_EQ(strokes.size(), 2);
    EXPECT_EQ(strokes.at(0), deepStroke);
    EXPECT_EQ(strokes.at(1), topStroke);
    // Four: fill, inner, deepStroke and topStroke. Inner groups count, because they are
    // rasterizers too; root itself is not included.
    EXPECT_EQ(root.renderersOfClass(PWRasterizer::staticClass()).size(), 4);
}

TEST(StylesRastGroup, DrawsEnabledChildrenInOrderAndUnitesTheirBounds)
{
    PWRastGroup group;
    auto bottom = std::make_shared<PWFill>(pf::Color::red());
    auto top = std::make_shared<PWFill>(pf::Color::blue());
    auto wide = std::make_shared<PWStroke>(10.0, pf::Color::green());
    group.addRenderer(bottom);
    group.addRenderer(top);
    group.addRenderer(wide);
    wide->setEnabled(false);
    const PathShape shape = PathShape::rect(QRectF(10, 10, 20, 20));

    QImage image = styles_test::renderToImage([&] { group.render(shape); });
    // top was added after bottom, so it is drawn later and covers the red at the centre of the
    // shape.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(8, 20), QColor(Qt::white)); // the disabled wide stroke drew nothing
    // The disabled stroke adds nothing to the bounds, so they stay the shape's own rect.
    EXPECT_EQ(group.boundsNeededForObject(shape), QRectF(10, 10, 20, 20));

    wide->setEnabled(true);
    // Half of the 10 px width reaches 5 px outside the rect on each side: 10-5 = 5 for the origin,
    // and 20+10 = 30 for the size.
    EXPECT_EQ(group.boundsNeededForObject(shape), QRectF(5, 5, 30, 30));
    image = styles_test::renderToImage([&] { group.render(shape); });
    // x = 8 lies inside the stroke band, which runs from 5 to 15.
    EXPECT_EQ(image.pixelColor(8, 20), QColor(Qt::green));
}

TEST(StylesRastGroup, CopiesOwnCopiedChildren)
{
    PWRastGroup group;
    auto stroke = std::make_shared<PWStroke>(2.0, pf::Color::red());
    group.addRenderer(stroke);
    // copy() returns a base pointer; it is cast back to reach the group API.
    auto copied = std::static_pointer_cast<PWRastGroup>(group.copy());
    ASSERT_EQ(copied->count(), 1);
    // The copy holds a child of its own, and that child's container is the copied group.
    EXPECT_NE(copied->rendererAtIndex(0), stroke);
    EXPECT_EQ(copied->rendererAtIndex(0)->container(), copied.get());
    EXPECT_TRUE(copied->isEqual(&group));
    // Changing the original's child makes the two groups unequal, so the copy's child is
    // independent of it.
    stroke->setWidth(3.0);
    EXPECT_FALSE(copied->isEqual(&group));
}

} // namespace
