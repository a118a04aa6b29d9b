/*
 * Tests how symbol instances join a numbering sequence that their layer supplies, and how a layer
 * applies a master to a selection. CountingSequence keeps the instances in a list and numbers each
 * one as its index plus one. SequencingLayer hands that one sequence out for any non-null master,
 * so placing an instance on the layer adds it to the list and removing it takes it out. The tests
 * read the numbers through the instance, its metadata and its menu commands, and check that
 * sequence commands are enabled by position and by lock state.
 */
#include "SymbolsTestSupport.h"

#include "drawing/PWXSymbolSequence.h"
#include "platform/foundation/Markers.h"
#include "platform/ui/MenuItem.h"

#include <algorithm>

using namespace symbols_test;

namespace {

// A sequence that numbers instances in the order they were added, from 1.
class CountingSequence
    : public pf::Object
    , public PWXSymbolSequence {
public:
    void addSymbol(PWXSymbol* symbol) override
    {
        // The list never holds a symbol twice, but the symbol is pointed back at this sequence
        // even when it was already listed.
        if (!symbols.contains(symbol))
            symbols.append(symbol);
        symbol->setSequence(this);
    }
    // This removes every occurrence but does not call setSequence on the symbol.
    void removeSymbol(PWXSymbol* symbol) override { symbols.removeAll(symbol); }
    void setSymbols(const QList<PWXSymbol*>& all) override
    {
        // Clearing first makes the list exactly `all`, in its order, with duplicates dropped by
        // addSymbol.
        symbols.clear();
        for (PWXSymbol* symbol : all)
            addSymbol(symbol);
    }
    qint64 sequenceNumberForSymbol(const PWXSymbol* symbol) const override
    {
        // indexOf needs a non-const pointer, hence the cast; the list is only searched.
        const qsizetype index = symbols.indexOf(const_cast<PWXSymbol*>(symbol));
        // Numbers are one-based: index 0 gives 1, and a symbol not in the list gives
        // pf::kNotFound.
        return index < 0 ? pf::kNotFound : index + 1;
    }
    QString sequenceStringForSymbol(const PWXSymbol* symbol) const override
    {
        // For example, the second instance reads No. 2.
        return QStringLiteral("No. %1").arg(sequenceNumberForSymbol(symbol));
    }
    qint64 startingOffset() const override { return 1; }
    qint64 maxSequenceNumber() const override { return symbols.size(); }
    void moveSymbolAtIndex(qint64 from, qint64 to) override
    {
        // The target is clamped into the list, so a move past the end lands in the last slot: with
        // three symbols, to = 10 becomes 2.
        symbols.move(from, std::clamp<qint64>(to, 0, symbols.size() - 1));
    }
    // This only counts calls, so a test can see that renumbering reached the sequence.
    void renumber() override { ++renumbered; }
    bool autoRenumbers() const override { return false; }
    void setAutoRenumbers(bool) override { }
    int sequenceKind() const override { return 0; }
    void setSequenceKind(int) override { }
    void createAndInsertKeyTable() override { }

    QList<PWXSymbol*> symbols;
    int renumbered = 0;
};

// A layer that numbers the instances of every master in one sequence.
class SequencingLayer : public PWObjectDrawingLayer {
    PF_CLASS(SequencingLayer)
public:
    pf::Ref<CountingSequence> sequence = std::make_shared<CountingSequence>();
    pf::Ref<pf::Object> sequenceForSymbolMaster(const pf::Ref<pf::Object>& master) override
    {
        // Any non-null master gets the one shared sequence; a null master gets none.
        return master ? std::static_pointer_cast<pf::Object>(sequence) : nullptr;
    }
};

class SymbolSequence : public SymbolsTest { };

} // namespace

PF_DEFINE_CLASS(SequencingLayer, PWObjectDrawingLayer)
{
}

TEST_F(SymbolSequence, InstancesOnALayerThatNumbersThemCarryTheirNumber)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto layer = std::make_shared<SequencingLayer>();
    drawing->addLayer(layer);
    auto master = rectMaster("Post");
    // Two instances of one master; the order in which they are added gives them numbers 1 and 2.
    auto a = master->symbolWithLocation(QPointF(10, 10));
    auto b = master->symbolWithLocation(QPointF(20, 10));
    layer->addObject(a);
    layer->addObject(b);
    EXPECT_EQ(a->sequence(), layer->sequence.get());
    EXPECT_EQ(a->positionInSequence(), 1);
    EXPECT_EQ(b->positionInSequence(), 2);
    EXPECT_EQ(b->metadataStringForKey(kPWXSequenceNumberKey), "No. 2");
    // The card key gives the number as an integer, while the number key gives the formatted
    // string.
    EXPECT_EQ(b->metadataIntegerForKey(kPWXSequenceCardKey), 2);
    // Moving b to position 1 shifts a to 2, because the list move reorders both.
    b->setPositionInSequence(1);
    EXPECT_EQ(b->positionInSequence(), 1);
    EXPECT_EQ(a->positionInSequence(), 2);
    // Leaving the layer leaves the sequence.
    layer->removeObject(a);
    EXPECT_FALSE(a->sequence());
    EXPECT_EQ(layer->sequence->symbols, QList<PWXSymbol*>{b.get()});
    // The master's drawable reads the number through its container, the instance.
    EXPECT_EQ(b->metadataObjectForKey(kPWXSequenceNumberKey).toString(), "No. 1");
}

TEST_F(SymbolSequence, SequenceCommandsMoveTheInstanceAndAreValidatedByPosition)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto layer = std::make_shared<SequencingLayer>();
    drawing->addLayer(layer);
    auto master = rectMaster("Post");
    // The master is marked sequenceable before any instance is placed.
    master->setSequenceable(true);
    QList<pf::Ref<PWXSymbol>> posts;
    for (int i = 0; i < 3; ++i) {
        posts.append(master->symbolWithLocation(QPointF(10 * i, 0)));
        layer->addObject(posts.last());
    }
    // This builds a menu item with an action and a tag, the form that validateMenuItem and the
    // perform senders read.
    auto item = [](const QString& action, int tag = 0) {
        auto menuItem = pf::MenuItem::make(QStringLiteral("Move"), action);
        menuItem->setTag(tag);
        return menuItem;
    };
    const pf::Ref<PWXSymbol>& first = posts.first();
    // At position 1 of 3 the instance can move forward but not backward.
    EXPECT_TRUE(first->validateMenuItem(*item("moveForwardInSequence:")));
    EXPECT_FALSE(first->validateMenuItem(*item("moveBackwardInSequence:")));
    first->perform("moveToEndOfSequence:",
                   {pf::toVariant(std::static_pointer_cast<pf::Object>(item("moveToEndOfSequence:")))});
    EXPECT_EQ(first->positionInSequence(), 3);
    EXPECT_FALSE(first->validateMenuItem(*item("moveForwardInSequence:")));
    EXPECT_TRUE(first->validateMenuItem(*item("moveBackwardInSequence:")));
    // A plain string sender is accepted for this command too.
    first->perform("moveBackwardInSequence:", {QStringLiteral("Back")});
    EXPECT_EQ(first->positionInSequence(), 2);
    EXPECT_TRUE(first->validateMenuItem(*item("renumberSequence:")));
    first->renumberSequence();
    // Renumbering through the instance reaches the sequence's renumber exactly once.
    EXPECT_EQ(layer->sequence->renumbered, 1);
    first->perform("scaleSymbolWithTagOfSender:",
                   {pf::toVariant(std::static_pointer_cast<pf::Object>(item("s:", 25)))});
    // The scale comes from the sender's tag: tag 25 gives a scale factor of 2.5.
    EXPECT_DOUBLE_EQ(first->scaleFactor(), 2.5);
    first->setLocked(true);
    // Locking disables moving within the sequence but leaves copying the master and inserting a
    // key table enabled.
    EXPECT_FALSE(first->validateMenuItem(*item("moveBackwardInSequence:")));
    EXPECT_TRUE(first->validateMenuItem(*item("copySymbolMaster:")));
    EXPECT_TRUE(first->validateMenuItem(*item("insertKeyTable:")));
    // Items the instance's own table does not name are the framework's to decide.
    EXPECT_TRUE(first->validateMenuItem(*item("copy:")));
    EXPECT_TRUE(first->validateMenuItem(*item("copyDrawingStyle:")));
    EXPECT_FALSE(first->validateMenuItem(*item("convertForDoubleClick:")));
}

TEST_F(SymbolSequence, ALayerThatAnswersNothingGivesNoSequence)
{
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    // A plain object layer answers null even for a real master, so its instances get no sequence.
    EXPECT_FALSE(layer->sequenceForSymbolMaster(rectMaster("Post")));
}

TEST_F(SymbolSequence, TheLayerAppliesAMasterToTheSelectedInstancesAsOneStep)
{
    SymbolDrawing d;
    auto master = rectMaster("Tree");
    auto other = rectMaster("Bush");
    auto instance = d.place(master, QPointF(10, 10));
    auto shape = PWDrawableShape::drawableShapeWithRect(QRectF(50, 50, 5, 5));
    d.layer->addObject(shape);
    // The selection mixes an instance with a plain shape, and only the instance can take a master.
    d.layer->exchangeSelectionWithObjectsFromArray({instance, shape});
    d.settle();
    // Reached through the class table, as the picker palette does.
    EXPECT_EQ(d.layer->perform("applySymbol:", {pf::toVariant(std::static_pointer_cast<pf::Object>(other))}).toInt(),
              1);
    // The count of 1 above is the instance alone, since the shape takes no master; processing
    // events closes the undo group, so the whole application is one Apply Symbol step.
    QCoreApplication::processEvents();
    EXPECT_EQ(instance->master(), other);
    EXPECT_EQ(d.undo().undoActionName(), "Apply Symbol");
    d.undo().undo();
    // A single undo returns the instance to its first master.
    EXPECT_EQ(instance->master(), master);
    // No selected object takes an overlay style here.
    EXPECT_EQ(d.layer->setAuxiliaryStyle(std::make_shared<PWStyle>()), 0);
}
