/*
 * Exercises VNQLSlicesLayer through SlicesFixture: adding and removing slices with their
 * notifications and undo, selection and its key-value changes, tool modes, snapping and unit
 * labels, the layer's overrides of ordinary layer behaviour, on-screen drawing, copy and paste,
 * the contextual menu, archiving, and the host object through which the layer reaches the windows.
 * The tests call endEvent after a change before reading undo action names or counts, so the undo
 * checks see the step that change made. NotificationRecorder keeps posted notification names and
 * infos in order, and clear resets it between phases of a test.
 */
#include "SlicesTestSupport.h"

#include "app/VNQLSlicesLayerWindowHost.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/VNQLSlicesLayerHost.h"

#include "frameworks/measurement/RVUnitLength.h"
#include "frameworks/penwork/layers/PWGuideLayer.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Pasteboard.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using slices_test::SlicesFixture;

namespace {

// Reduces shared references to raw pointers so a whole list can be compared for identity, order
// included, in one expectation.
QList<const PWXSlice*> raw(const QList<pf::Ref<PWXSlice>>& slices)
{
    QList<const PWXSlice*> out;
    for (const auto& slice : slices)
        out.append(slice.get());
    return out;
}

// Counts key-value notifications of one key.
class SlicesKeyObserver : public pf::Object {
    PF_CLASS(SlicesKeyObserver)
public:
    // Appends every key path it is told about, so a test can count notifications per key with
    // count().
    void observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap&, void*) override
    {
        changes.append(keyPath);
    }
    QStringList changes;
};

} // namespace

PF_DEFINE_CLASS(SlicesKeyObserver, pf::Object)
{
}

TEST(SlicesLayerList, AddAndRemoveAttachNotifyAndUndoInPlace)
{
    SlicesFixture f;
    NotificationRecorder recorder(f.layer.get());
    // A new slice gets the default title "Slice", is attached to the layer, and is announced by a
    // will/did pair whose second info carries the slice.
    auto first = f.layer->addNewSlice();
    EXPECT_EQ(first->title(), "Slice");
    EXPECT_EQ(first->slicesLayer(), f.layer.get());
    EXPECT_EQ(recorder.names, (QStringList{kVNQLSlicesLayerWillAddSlice, kVNQLSlicesLayerDidAddSlice}));
    EXPECT_EQ(pf::objectCast<PWXSlice>(recorder.infos.at(1).value(kVNQLSliceKey)), first);
    f.endEvent();
    EXPECT_EQ(f.undo().undoActionName(), "Add Slice");

    auto middle = f.addSlice(QRectF(10, 10, 20, 20));
    auto last = f.addSlice(QRectF(40, 40, 20, 20));
    f.endEvent();

    recorder.clear();
    // Removing detaches the slice and closes the gap, keeping the others' order.
    f.layer->removeSlice(middle);
    f.endEvent();
    EXPECT_EQ(middle->slicesLayer(), nullptr);
    EXPECT_EQ(raw(f.layer->slices()), (QList<const PWXSlice*>{first.get(), last.get()}));
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerWillRemoveSlice), 1);
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerDidRemoveSlice), 1);
    EXPECT_EQ(f.undo().undoActionName(), "Delete Slice");

    // Undo puts the slice back where it was, not on top.
    f.undo().undo();
    EXPECT_EQ(raw(f.layer->slices()), (QList<const PWXSlice*>{first.get(), middle.get(), last.get()}));
    EXPECT_EQ(middle->slicesLayer(), f.layer.get());
    EXPECT_EQ(middle->name(), "Slice 2");
    EXPECT_EQ(f.undo().redoActionName(), "Delete Slice");
    f.undo().redo();
    EXPECT_EQ(f.layer->countOfSlices(), 2);
}

TEST(SlicesLayerList, AddRefusesNullAndSlicesOfOtherLayers)
{
    SlicesFixture f;
    // Null is refused with a pf::Exception whose reason names -addSlice:, as is a slice already in
    // this layer or in any other; neither layer's count changes.
    try {
        f.layer->addSlice(nullptr);
        FAIL() << "adding null was accepted";
    } catch (const pf::Exception& e) {
        EXPECT_TRUE(e.reason().contains("cannot pass nil to -addSlice:"));
    }
    auto slice = f.addSlice(QRectF(0, 0, 10, 10));
    EXPECT_THROW(f.layer->addSlice(slice), pf::Exception);
    auto other = std::make_shared<VNQLSlicesLayer>();
    EXPECT_THROW(other->addSlice(slice), pf::Exception);
    EXPECT_EQ(f.layer->countOfSlices(), 1);
    EXPECT_EQ(other->countOfSlices(), 0);
}

TEST(SlicesLayerList, RemovingASliceNotInTheLayerOnlyNotifies)
{
    SlicesFixture f;
    auto stranger = std::make_shared<PWXSlice>();
    NotificationRecorder recorder(f.layer.get());
    // A slice the layer does not hold still produces the will/did pair, but no undo step.
    f.layer->removeSlice(stranger);
    f.endEvent();
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerWillRemoveSlice), 1);
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerDidRemoveSlice), 1);
    EXPECT_FALSE(f.undo().canUndo());
}

TEST(SlicesLayerList, UndoingRemoveAllGivesTheSlicesBackAttachedWithTheirColours)
{
    SlicesFixture f;
    auto a = f.addSlice(QRectF(0, 0, 50, 50));
    auto b = f.addSlice(QRectF(60, 0, 50, 50));
    b->setColour(Qt::red);
    f.layer->selectAll();
    f.endEvent();

    // Removing all slices also empties the selection; the undo below must reattach each slice to
    // the layer and its drawing, in the old order and with its colour.
    f.layer->removeAllSlices();
    f.endEvent();
    EXPECT_EQ(f.layer->countOfSlices(), 0);
    EXPECT_TRUE(f.layer->selectedSlices().isEmpty());
    EXPECT_EQ(a->slicesLayer(), nullptr);
    EXPECT_EQ(f.undo().undoActionName(), "Delete Slices");

    f.undo().undo();
    ASSERT_EQ(raw(f.layer->slices()), (QList<const PWXSlice*>{a.get(), b.get()}));
    for (const auto& slice : f.layer->slices()) {
        EXPECT_EQ(slice->slicesLayer(), f.layer.get());
        EXPECT_EQ(slice->drawing(), f.drawing.get());
    }
    EXPECT_EQ(b->colour(), QColor(Qt::red));
    EXPECT_EQ(b->name(), "Slice 2");

    f.undo().redo();
    EXPECT_EQ(f.layer->countOfSlices(), 0);
    EXPECT_EQ(b->slicesLayer(), nullptr);
}

TEST(SlicesLayerList, SliceAtPointFindsTheTopmostAndHitLayerFollowsTheMode)
{
    SlicesFixture f;
    auto lower = f.addSlice(QRectF(0, 0, 100, 100));
    auto upper = f.addSlice(QRectF(50, 50, 100, 100));
    int part = -1;
    // Both slices contain (75, 75); the one added later is on top and wins.
    EXPECT_EQ(f.layer->sliceAtPoint(QPointF(75, 75), &part), upper);
    EXPECT_EQ(part, PWXSlice::kBodyPart);
    EXPECT_EQ(f.layer->sliceAtPoint(QPointF(20, 20)), lower);
    // A miss returns null and overwrites `part` with kNoPart, which held kBodyPart from the first
    // call.
    EXPECT_EQ(f.layer->sliceAtPoint(QPointF(400, 400), &part), nullptr);
    EXPECT_EQ(part, PWXSlice::kNoPart);

    EXPECT_TRUE(f.layer->hitLayer(QPointF(400, 400))); // draw mode takes every click
    f.layer->setToolMode(VNQLSlicesLayer::SelectMode);
    // In select mode only points on a slice hit the layer.
    EXPECT_FALSE(f.layer->hitLayer(QPointF(400, 400)));
    EXPECT_TRUE(f.layer->hitLayer(QPointF(20, 20)));
}

TEST(SlicesLayerSelection, OperationsPostWillAndDidWithTheirSlices)
{
    SlicesFixture f;
    auto a = f.addSlice(QRectF(0, 0, 10, 10));
    auto b = f.addSlice(QRectF(20, 0, 10, 10));
    auto c = f.addSlice(QRectF(40, 0, 10, 10));
    SlicesKeyObserver observer;
    f.layer->addObserver(&observer, QStringLiteral("selectedSlices"));
    f.layer->addObserver(&observer, QStringLiteral("auxiliaryInfoString"));
    NotificationRecorder recorder(f.layer.get());

    // The will info carries the slice being selected; the did info carries the whole selection as
    // a list, here of one.
    f.layer->selectSlice(a, false);
    EXPECT_EQ(recorder.names, (QStringList{kVNQLSliceLayerWillChangeSelection, kVNQLSlicesLayerDidChangeSelection}));
    EXPECT_EQ(pf::objectCast<PWXSlice>(recorder.infos.at(0).value(kVNQLSliceKey)), a);
    EXPECT_EQ(recorder.infos.at(1).value(kVNQLSlicesKey).toList().size(), 1);

    // With true the slices are added to the current selection; with false, as next, the selection
    // is replaced.
    f.layer->selectSlicesInArray({b, c}, true);
    EXPECT_EQ(raw(f.layer->selectedSlices()), (QList<const PWXSlice*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(f.layer->auxiliaryInfoString(), "3 slices, 3 selected");
    f.layer->selectSlice(b, false);
    EXPECT_EQ(raw(f.layer->selectedSlices()), (QList<const PWXSlice*>{b.get()}));

    recorder.clear();
    f.layer->deselectSlice(b);
    EXPECT_TRUE(f.layer->selectedSlices().isEmpty());
    EXPECT_EQ(pf::objectCast<PWXSlice>(recorder.infos.at(1).value(kVNQLSliceKey)), b);

    f.layer->selectAll();
    EXPECT_EQ(f.layer->selectedSlices().size(), 3);
    f.layer->deselectAll();
    EXPECT_TRUE(f.layer->selectedSlices().isEmpty());
    // Three selection changes since the clear: deselecting b, selecting all and deselecting all;
    // the last info is empty.
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerDidChangeSelection), 3);
    EXPECT_TRUE(recorder.infos.last().isEmpty());

    // A slice of no layer is never selected, though the notifications still go out.
    f.layer->selectSlice(std::make_shared<PWXSlice>(), true);
    EXPECT_TRUE(f.layer->selectedSlices().isEmpty());

    // Every selection change also changes the auxiliary info string, so the two keys are notified
    // equally often.
    EXPECT_GE(observer.changes.count("selectedSlices"), 6);
    EXPECT_EQ(observer.changes.count("selectedSlices"), observer.changes.count("auxiliaryInfoString"));
    // The observer lives on the stack and is destroyed before the fixture's layer, so it is
    // removed while the layer still exists.
    f.layer->removeObserver(&observer);
}

TEST(SlicesLayerSelection, ToolModeNotifiesAndDrivesCursorAndMenuState)
{
    SlicesFixture f;
    NotificationRecorder recorder(f.layer.get());
    EXPECT_EQ(f.layer->toolMode(), VNQLSlicesLayer::DrawMode);
    EXPECT_EQ(f.layer->cursor().shape(), Qt::CrossCursor);

    // The action takes the new mode from the sender's tag, and validation marks the item for the
    // current mode as on.
    auto selectItem = pf::MenuItem::make(QStringLiteral("Select Slices"), QStringLiteral("setToolModeAction:"));
    selectItem->setTag(VNQLSlicesLayer::SelectMode);
    f.layer->setToolModeAction(pf::toVariant(selectItem));
    EXPECT_EQ(f.layer->toolMode(), VNQLSlicesLayer::SelectMode);
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerToolModeDidChange), 1);
    EXPECT_EQ(f.layer->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(f.layer->validateMenuItem(*selectItem));
    EXPECT_EQ(selectItem->state(), pf::ControlState::On);

    // Setting the current mode again and setting an unknown mode, 7, both change nothing and post
    // nothing.
    f.layer->setToolMode(VNQLSlicesLayer::SelectMode);
    f.layer->setToolMode(7);
    EXPECT_EQ(f.layer->toolMode(), VNQLSlicesLayer::SelectMode);
    EXPECT_EQ(recorder.count(kVNQLSlicesLayerToolModeDidChange), 1);
}

TEST(SlicesLayerGeometry, MovesSnapsAndLabelsLengths)
{
    SlicesFixture f;
    auto guides = std::make_shared<PWGuideLayer>();
    f.drawing->addLayer(guides);
    // Guide at x 100; moving the two 50-wide slices by 47 puts their right edges at 97, three
    // short of it.
    guides->addVerticalGuide(100);
    f.drawing->setSnapsToGuides(true);

    auto a = f.addSlice(QRectF(0, 0, 50, 20));
    auto b = f.addSlice(QRectF(0, 40, 50, 20));
    f.layer->selectSlicesInArray({a, b}, false);
    f.layer->moveSelectedSlicesBy(47, 5);
    EXPECT_EQ(f.bounds(), (QList<QRectF>{QRectF(47, 5, 50, 20), QRectF(47, 45, 50, 20)}));
    // Eight snapping points per slice, for two selected slices.
    EXPECT_EQ(f.layer->selectionSnappingPointsWithOffset(QSizeF(0, 0)).size(), 16);

    const QList<QPointF> points = f.layer->selectionSnappingPointsWithOffset(QSizeF(0, 0));
    // The offset that snaps the right edges onto the guide is (3, 0); with the control flag set,
    // snapping gives no offset.
    EXPECT_EQ(f.layer->snapPointsToGuidesWithControlFlag(points, false), QSizeF(3, 0));
    EXPECT_EQ(f.layer->snapPointsToGuidesWithControlFlag(points, true), QSizeF(0, 0));
    EXPECT_EQ(f.layer->snapPointToGuides(QPointF(97, 13)), QPointF(100, 13));

    // Lengths show in whole points by default, 72.4 rounding to 72; in drawing units with inches,
    // 72 points read as 1.00 and 36 as 0.50, with two decimals, and the slice follows the layer's
    // setting.
    EXPECT_EQ(f.layer->dimensionStringForLength(72.4), "72 pt");
    f.drawing->setUnits(RVUnitLength::inches());
    f.layer->setUseDrawingUnits(true);
    EXPECT_EQ(f.layer->dimensionStringForLength(72.0), "1.00 " + f.drawing->abbreviatedDrawingUnits());
    EXPECT_EQ(a->dimensionStringForLength(36.0), "0.50 " + f.drawing->abbreviatedDrawingUnits());
}

TEST(SlicesLayerOverrides, NeverPrintedDeletedRenamedAndShownOnlyWhileActive)
{
    SlicesFixture f;
    auto objects = std::make_shared<PWObjectDrawingLayer>();
    f.drawing->addLayer(objects);
    // The layer starts hidden and the undo stack is emptied, so the final check sees only what
    // activation recorded.
    f.layer->setVisible(false);
    f.endEvent();
    f.undo().removeAllActions();

    EXPECT_FALSE(f.layer->allowsRenaming());
    EXPECT_FALSE(f.layer->layerMayBeDeleted());
    EXPECT_FALSE(f.layer->shouldDrawToPrinter());
    EXPECT_FALSE(f.layer->shouldAutoActivateWithEvent(QPointF(), Qt::NoModifier));
    EXPECT_TRUE(f.layer->implementsOwnTools());
    EXPECT_EQ(f.layer->layerName(), "Slices");

    // Activating the layer shows it and activating another layer hides it again.
    f.drawing->setActiveLayer(f.layer);
    EXPECT_TRUE(f.layer->visible());
    f.drawing->setActiveLayer(objects);
    EXPECT_FALSE(f.layer->visible());
    f.endEvent();
    // Showing and hiding go with activation; they are no step of their own.
    EXPECT_FALSE(f.undo().canUndo());
}

TEST(SlicesLayerOverrides, DrawsItsSlicesOnScreenOnly)
{
    SlicesFixture f;
    auto slice = f.addSlice(QRectF(20, 20, 40, 40));
    slice->setColour(Qt::red);
    slice->setShowsTitle(false);
    f.layer->selectSlice(slice, false);

    // Draws the layer into a white 100 by 100 image; the third GraphicsContext argument says
    // whether the target is the screen.
    const auto render = [&](bool toScreen) {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        pf::GraphicsContext context(painter, true, toScreen);
        f.layer->drawInContext(context, QRectF(0, 0, 100, 100), false);
        painter.end();
        return image;
    };
    // The far corner is (60, 60), so pixel (58, 58) lies inside the 4 by 4 handle.
    const QImage screen = render(true);
    // The resize handle is filled in the slice colour at the (maxX, maxY) corner.
    EXPECT_EQ(QColor(screen.pixel(58, 58)), QColor(Qt::red));
    const QImage printed = render(false);
    // Drawing for print leaves the pixel white, as does a hidden slice on screen.
    EXPECT_EQ(QColor(printed.pixel(58, 58)), QColor(Qt::white));

    slice->setVisible(false);
    EXPECT_EQ(QColor(render(true).pixel(58, 58)), QColor(Qt::white));
}

TEST(SlicesLayerOverrides, TheDrawingFindsItsSlicesLayerInNestedGroups)
{
    auto drawing = std::make_shared<PWDrawing>();
    // A drawing with no slices layer gives null; one nested in a group is still found.
    EXPECT_EQ(slicesLayer(*drawing), nullptr);
    auto group = std::make_shared<PWLayerGroup>();
    drawing->addLayer(group);
    auto layer = std::make_shared<VNQLSlicesLayer>();
    group->addLayer(layer);
    EXPECT_EQ(slicesLayer(*drawing), layer);
}

TEST(SlicesLayerEditing, CopyPasteDeleteAndSelectAllWithUndo)
{
    SlicesFixture f;
    auto pasteboard = pf::Pasteboard::withName(QStringLiteral("slices-layer-test"));
    auto a = f.addSlice(QRectF(10, 10, 30, 30), QStringLiteral("North"));
    auto b = f.addSlice(QRectF(50, 10, 30, 30));
    a->setColour(Qt::blue);
    f.endEvent();

    // Copying with nothing selected is refused.
    EXPECT_FALSE(f.layer->copySelectionToPasteboard(*pasteboard));
    f.layer->selectSlice(a, false);
    ASSERT_TRUE(f.layer->copySelectionToPasteboard(*pasteboard));
    EXPECT_TRUE(PWXSlice::canInitWithPasteboard(*pasteboard));

    // Paste adds a copy at the end with the original's bounds, title and colour, attaches it and
    // makes it the only selection, all as one "Paste Slices" step.
    ASSERT_TRUE(f.layer->pasteFromPasteboard(*pasteboard));
    f.endEvent();
    ASSERT_EQ(f.layer->countOfSlices(), 3);
    const pf::Ref<PWXSlice> pasted = f.layer->slices().last();
    EXPECT_NE(pasted, a); // a copy, never the slice that is still in the layer
    EXPECT_EQ(pasted->bounds(), a->bounds());
    EXPECT_EQ(pasted->title(), "North");
    EXPECT_EQ(pasted->colour(), QColor(Qt::blue));
    EXPECT_EQ(pasted->slicesLayer(), f.layer.get());
    EXPECT_EQ(raw(f.layer->selectedSlices()), (QList<const PWXSlice*>{pasted.get()}));
    EXPECT_EQ(f.undo().undoActionName(), "Paste Slices");
    f.undo().undo();
    EXPECT_EQ(f.layer->countOfSlices(), 2);
    f.undo().redo();
    EXPECT_EQ(f.layer->countOfSlices(), 3);

    EXPECT_TRUE(f.layer->editSelectAll({}));
    f.endEvent();
    EXPECT_EQ(f.layer->selectedSlices().size(), 3);
    // Deleting all three is named in the plural; a second delete with nothing left selected is
    // refused.
    EXPECT_TRUE(f.layer->editDelete({}));
    f.endEvent();
    EXPECT_EQ(f.layer->countOfSlices(), 0);
    EXPECT_EQ(f.undo().undoActionName(), "Delete Slices");
    EXPECT_FALSE(f.layer->editDelete({}));
    EXPECT_TRUE(f.undo().isCoalescing());

    // Undo restores all three in their old order, the pasted copy last.
    f.undo().undo();
    EXPECT_EQ(raw(f.layer->slices()), (QList<const PWXSlice*>{a.get(), b.get(), pasted.get()}));

    // One slice keeps its own name; an empty pasteboard pastes nothing.
    f.layer->selectSlice(b, false);
    f.layer->deleteSelectedSlices();
    f.endEvent();
    EXPECT_EQ(f.undo().undoActionName(), "Delete Slice");
    pasteboard->clearContents();
    EXPECT_FALSE(f.layer->pasteFromPasteboard(*pasteboard));
}

TEST(SlicesLayerEditing, ContextualMenuOffersWhatApplies)
{
    SlicesFixture f;
    // The general pasteboard is emptied first so that no Paste item appears, and again at the end
    // so the copied slice does not reach other tests.
    pf::Pasteboard::general()->clearContents();
    auto slice = f.addSlice(QRectF(10, 10, 30, 30));

    const auto titles = [](const pf::Ref<pf::Menu>& menu) {
        QStringList out;
        for (const auto& item : menu->items())
            out.append(item->title());
        return out;
    };
    // On empty canvas the menu offers the modes, export, a separator (the empty title) and help;
    // on a slice, items for that one slice.
    EXPECT_EQ(titles(f.layer->menuForEvent(QPointF(200, 200), nullptr)),
              (QStringList{"Draw Slices", "Select Slices", "Export Slices...", "", "Slices Help..."}));
    EXPECT_EQ(titles(f.layer->menuForEvent(QPointF(20, 20), nullptr)),
              (QStringList{"Copy Slice", "Delete Slice", "Zoom To Slice"}));

    f.layer->selectSlice(slice, false);
    ASSERT_TRUE(f.layer->editCopy());
    const pf::Ref<pf::Menu> menu = f.layer->menuForEvent(QPointF(200, 200), nullptr);
    // Once a slice is selected and copied, Copy Slices and Paste Slices join the list before the
    // separator.
    EXPECT_EQ(titles(menu),
              (QStringList{"Draw Slices", "Select Slices", "Export Slices...", "Copy Slices", "Paste Slices", "",
                           "Slices Help..."}));
    EXPECT_EQ(menu->itemAtIndex(6)->target(), f.layer.get());
    EXPECT_EQ(menu->itemAtIndex(6)->action(), QStringLiteral("slicesHelpAction:"));
    EXPECT_EQ(menu->itemAtIndex(0)->tag(), VNQLSlicesLayer::DrawMode);
    EXPECT_EQ(menu->itemAtIndex(0)->target(), f.layer.get());
    // Export carries no target, unlike the mode and help items, which target the layer.
    EXPECT_EQ(menu->itemAtIndex(2)->target(), nullptr);
    EXPECT_TRUE(f.layer->validateMenuItem(*menu->itemAtIndex(4)));

    // The slice's own delete item removes it.
    f.layer->menuForEvent(QPointF(20, 20), nullptr)->itemAtIndex(1)->target()->perform("delete:", {QVariant()});
    EXPECT_EQ(f.layer->countOfSlices(), 0);
    pf::Pasteboard::general()->clearContents();
}

TEST(SlicesLayerArchive, RoundTripKeepsSlicesAndStartsInTheRightMode)
{
    auto layer = std::make_shared<VNQLSlicesLayer>();
    auto drawing = std::make_shared<PWDrawing>();
    drawing->addLayer(layer);
    auto slice = std::make_shared<PWXSlice>();
    slice->setTitle(QStringLiteral("Hidden"));
    slice->setBounds(QRectF(5, 6, 70, 80));
    slice->setColour(Qt::green);
    slice->setVisible(false);
    slice->setShowsDimensions(false);
    layer->addSlice(slice);
    layer->addNewSlice()->setBounds(QRectF(100, 100, 10, 10));
    layer->selectAll();
    layer->setSelectionColour(Qt::yellow);
    ASSERT_EQ(layer->toolMode(), VNQLSlicesLayer::DrawMode);

    pf::Error error;
    const QByteArray data = pf::KeyedArchiver::archivedData(layer, pf::PropertyListFormat::Binary, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    auto read = pf::KeyedUnarchiver::unarchiveObjectOfClass<VNQLSlicesLayer>(data, &error);
    ASSERT_TRUE(read) << error.description().toStdString();

    ASSERT_EQ(read->countOfSlices(), 2);
    // A layer read back with slices starts in select mode, while the empty layer below starts in
    // draw mode; the selection and the yellow selection colour are not kept, black coming back.
    EXPECT_EQ(read->toolMode(), VNQLSlicesLayer::SelectMode);
    EXPECT_TRUE(read->selectedSlices().isEmpty());
    EXPECT_EQ(read->selectionColour(), QColor(Qt::black));
    const pf::Ref<PWXSlice> first = read->slices().first();
    EXPECT_EQ(first->slicesLayer(), read.get());
    EXPECT_EQ(first->title(), "Hidden");
    EXPECT_EQ(first->bounds(), QRectF(5, 6, 70, 80));
    EXPECT_EQ(first->colour(), QColor(Qt::green));
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->showsDimensions());
    // showsTitle was never changed and reads back true.
    EXPECT_TRUE(first->showsTitle());
    EXPECT_EQ(read->slices().last()->name(), "Slice 2");

    // An empty layer opens ready to draw.
    auto empty = pf::KeyedUnarchiver::unarchiveObjectOfClass<VNQLSlicesLayer>(
        pf::KeyedArchiver::archivedData(std::make_shared<VNQLSlicesLayer>()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->toolMode(), VNQLSlicesLayer::DrawMode);
}

TEST(SlicesLayerArchive, DamagedSliceListsAreSkippedNotTrusted)
{
    // A list holding a non-slice, a slice twice and nothing else usable.
    auto slice = std::make_shared<PWXSlice>();
    slice->setBounds(QRectF(1, 2, 3, 4));
    pf::KeyedArchiver archiver;
    // A slice, a string and the same slice again, under the key the layer reads, at the top level
    // of a plain archive.
    archiver.encodePropertyListValue(QVariantList{pf::toVariant(slice), QStringLiteral("junk"), pf::toVariant(slice)},
                                     QStringLiteral("VNQLSlicesLayer_slices"));
    // The layer's keys at the top of an archive stand in for a damaged layer entry.
    const QByteArray data = archiver.encodedData();
    pf::KeyedUnarchiver unarchiver(data);
    ASSERT_TRUE(unarchiver.isValid());
    auto layer = std::make_shared<VNQLSlicesLayer>();
    layer->initWithCoder(unarchiver);
    // Only one slice survives: the string is skipped and the repeat of the same slice is not added
    // twice; the survivor is attached to the layer.
    ASSERT_EQ(layer->countOfSlices(), 1);
    EXPECT_EQ(layer->slices().first()->bounds(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(layer->slices().first()->slicesLayer(), layer.get());
}

namespace {

// Keeps what a slices layer asks of the windows around it.
class RecordingSlicesHost : public VNQLSlicesLayerHost {
public:
    // Each call is kept as text, the mode as its number, for comparison in order.
    QStringList calls;
    void showToolPalette(VNQLSlicesLayer& layer) override { calls << QStringLiteral("show %1").arg(layer.toolMode()); }
    void closeToolPalette() override { calls << QStringLiteral("close"); }
    void toolModeDidChange(int mode) override { calls << QStringLiteral("mode %1").arg(mode); }
    // Records whether a source drawing came and the bounds' width, and returns false, as if no
    // document opened.
    bool openExtractedDrawing(const pf::Ref<PWDrawing>&, PWDrawing* source, const QRectF& bounds) override
    {
        calls << QStringLiteral("open %1 %2").arg(source ? 1 : 0).arg(bounds.width());
        return false;
    }
};

// Puts the program's host back when the test ends.
struct SlicesHostSwap {
    // Raw pointer to the installed host, kept for reading its calls; ownership passes to the
    // shared slot.
    VNQLSlicesLayerHost* recording = nullptr;
    explicit SlicesHostSwap(std::unique_ptr<VNQLSlicesLayerHost> host) : recording(host.get())
    {
        VNQLSlicesLayerHost::setShared(std::move(host));
    }
    // The window host is installed when the swap ends, whatever the test did to the shared host.
    ~SlicesHostSwap() { VNQLSlicesLayerHost::setShared(std::make_unique<VNQLSlicesLayerWindowHost>()); }
};

} // namespace

TEST(SlicesLayerHost, TheLayerTellsItsHostAndWorksAloneWithoutOne)
{
    SlicesFixture f;
    // Select mode is set before the recording host arrives, so the switch to draw mode below is a
    // real change and reaches the host.
    f.layer->setToolMode(VNQLSlicesLayer::SelectMode);
    // Owned by the shared slot once the swap takes it; read only inside the block, while it is
    // still installed.
    auto* host = new RecordingSlicesHost;
    {
        SlicesHostSwap swap{std::unique_ptr<VNQLSlicesLayerHost>(host)};
        f.layer->setToolMode(VNQLSlicesLayer::DrawMode);
        f.layer->showToolPalette(true);
        f.layer->showToolPalette(false);
        auto slice = std::make_shared<PWXSlice>();
        slice->setBounds(QRectF(0, 0, 40, 30));
        f.layer->addSlice(slice);
        f.layer->selectSlice(slice, false);
        // The host opened no document: nothing was extracted.
        EXPECT_EQ(f.layer->extractDrawingAction({}), nullptr);
        // showToolPalette(true) reached the host as show and false as close, and the extraction
        // came with a source drawing and the selected slice's width of 40.
        EXPECT_EQ(host->calls,
                  (QStringList{QStringLiteral("mode %1").arg(int(VNQLSlicesLayer::DrawMode)),
                               QStringLiteral("show %1").arg(int(VNQLSlicesLayer::DrawMode)), QStringLiteral("close"),
                               QStringLiteral("open 1 40")}));
    }
    // With no host at all, the mode change, the palette request and the extraction still run;
    // extraction gives null.
    VNQLSlicesLayerHost::setShared(nullptr);
    f.layer->setToolMode(VNQLSlicesLayer::SelectMode);
    f.layer->selectSlice(f.layer->slices().first(), false);
    f.layer->showToolPalette(true);
    EXPECT_EQ(f.layer->toolMode(), int(VNQLSlicesLayer::SelectMode));
    EXPECT_EQ(f.layer->extractDrawingAction({}), nullptr);
    // The window host goes back by hand, since the swap object's block has already ended.
    VNQLSlicesLayerHost::setShared(std::make_unique<VNQLSlicesLayerWindowHost>());
}
