/*
 * Tests reading and writing whole drawings and object lists through PWDrawingArchiving: round
 * trips in binary and XML property-list form, archives whose class names are aliases or unknown
 * names, the dearchiving notification and helper hooks with their call order and progress
 * counters, and cancelling from an observer or from another thread. It also covers damaged,
 * truncated or non-finite input. RecordingHelper and the two scope guards install process-wide
 * state (a static event list, a notification observer and the helper class name) and remove it on
 * exit. archiveWithClassNames writes a drawing with chosen classes stored under other names.
 */
#include "ArchivingTestSupport.h"

#include "frameworks/penwork/archiving/PWClassObject.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/archiving/PWUnarchivingHelper.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

using namespace archivingtest;

namespace {

// A helper that records the order of events and maps one invented class name.
class RecordingHelper : public PWUnarchivingHelper {
    PF_CLASS(RecordingHelper)
public:
    // Static so that a helper the framework builds from the class name can still record. Tests
    // point it at a local list and reset it to null before that list goes away.
    static inline QStringList* events = nullptr;
    void unarchiverWillStart(pf::KeyedUnarchiver&) override { record(QStringLiteral("willStart")); }
    void unarchiverDidFinish(pf::KeyedUnarchiver&) override { record(QStringLiteral("didFinish")); }
    // Called for stored class names the reader cannot resolve. Only PWXMystery is mapped, to
    // PWDrawableShape; any other name gets null.
    pf::Class* cannotDecodeObjectOfClassName(pf::KeyedUnarchiver&, const QString& name, const QStringList&) override
    {
        record(QStringLiteral("cannotDecode:") + name);
        return name == QLatin1String("PWXMystery") ? &PWDrawableShape::staticClass() : nullptr;
    }

private:
    void record(const QString& event)
    {
        if (events)
            events->append(event);
    }
};

} // namespace

// Registers the class with the runtime so setDearchivingHelperClass can name it by string.
PF_DEFINE_CLASS(RecordingHelper, PWUnarchivingHelper)
{
}

namespace {

// Observes the dearchiving notification while it lives.
struct DearchivingObserver {
    explicit DearchivingObserver(std::function<void(const pf::Notification&)> handler)
    {
        // Observes only notifications tied to PWDrawing's class object. The token lets the
        // destructor remove exactly this observer.
        token = pf::NotificationCenter::defaultCenter().addObserver(
            kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()), std::move(handler));
    }
    ~DearchivingObserver() { pf::NotificationCenter::defaultCenter().removeObserver(token); }
    quint64 token = 0;
};

// Uses `helperClass` for reads while it lives.
struct HelperClassScope {
    explicit HelperClassScope(const QString& name) { PWDrawing::setDearchivingHelperClass(name); }
    // An empty name goes back to the default, so the helper class does not carry over into other
    // tests.
    ~HelperClassScope() { PWDrawing::setDearchivingHelperClass(QString()); }
};

// A drawing archive written with some classes under other names.
QByteArray archiveWithClassNames(const pf::Ref<PWDrawing>& drawing,
                                 const QList<QPair<QString, const pf::Class*>>& names)
{
    pf::KeyedArchiver archiver;
    for (const auto& [name, cls] : names)
        archiver.setClassNameForClass(name, *cls);
    // Writes the element count under the framework's count key next to the root drawing, so the
    // reader finds a total as well as the drawing.
    archiver.encodeInt64(qint64(PWDrawingArchiving::countOfElements(*drawing)), PWDrawingArchiving::kElementCountKey);
    archiver.encodeObject(drawing, pf::KeyedArchiver::kRootKey);
    return archiver.encodedData();
}

pf::Ref<PWDrawing> drawingWith(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(layer);
    layer->addObjectsFromArray(objects);
    return drawing;
}

QStringList objectClasses(const PWObjectOwnerLayer& layer)
{
    QStringList names;
    for (const auto& object : layer.objects())
        names << object->className();
    return names;
}

} // namespace

// Parameterised by property-list format so that every round-trip check runs for both binary and
// XML.
class PWOutArchivingRoundTrip : public ::testing::TestWithParam<pf::PropertyListFormat> { };

TEST_P(PWOutArchivingRoundTrip, KeepsLayersObjectsAndSharedStyles)
{
    const pf::Ref<PWDrawing> original = richDrawing();
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(original, GetParam(), &error);
    ASSERT_FALSE(data.isEmpty()) << qPrintable(error.description());
    // Binary property lists start with the bplist00 magic and XML ones with an XML declaration;
    // each check holds only for its own format.
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == pf::PropertyListFormat::Binary);
    EXPECT_EQ(data.startsWith("<?xml"), GetParam() == pf::PropertyListFormat::XML);

    const pf::Ref<PWDrawing> copy = PWDrawingArchiving::drawingWithData(data, &error);
    ASSERT_TRUE(copy) << qPrintable(error.description());
    EXPECT_EQ(copy->drawingSize(), QSizeF(500, 450));
    EXPECT_EQ(layerOutline(*copy), layerOutline(*original));
    ASSERT_TRUE(copy->activeLayer());
    EXPECT_EQ(copy->activeLayer()->layerName(), QStringLiteral("Shapes"));

    const auto before = layerNamed(*original, QStringLiteral("Shapes"));
    const auto after = layerNamed(*copy, QStringLiteral("Shapes"));
    ASSERT_TRUE(after);
    EXPECT_EQ(objectClasses(*after), objectClasses(*before));
    // Compares location and size index by index, which relies on decoding keeping the stacking
    // order.
    for (size_t i = 0; i < before->objects().size(); ++i) {
        SCOPED_TRACE(before->objects()[i]->className().toStdString());
        EXPECT_EQ(after->objects()[i]->location(), before->objects()[i]->location());
        EXPECT_EQ(after->objects()[i]->size(), before->objects()[i]->size());
    }
    // The two objects that shared a style still share one, with the same look and key.
    const auto& objects = after->objects();
    ASSERT_TRUE(objects[0]->style());
    // Pointer equality: the two decoded objects share one style instance, not two equal copies.
    EXPECT_EQ(objects[0]->style(), objects[1]->style());
    EXPECT_EQ(objects[0]->style()->uniqueKey(), before->objects()[0]->style()->uniqueKey());
    EXPECT_TRUE(objects[0]->style()->isEqualToStyle(before->objects()[0]->style().get()));
    EXPECT_EQ(std::static_pointer_cast<PWTextShape>(objects[4])->text(), QStringLiteral("Hello"));
    EXPECT_EQ(std::static_pointer_cast<PWTextPath>(objects[5])->text(), QStringLiteral("Along"));
    EXPECT_EQ(std::static_pointer_cast<PWImageShape>(objects[6])->imageData(),
              std::static_pointer_cast<PWImageShape>(before->objects()[6])->imageData());
    EXPECT_EQ(std::static_pointer_cast<PWShapeGroup>(objects[3])->countOfMembers(), 2);
    EXPECT_EQ(layerNamed(*copy, QStringLiteral("Inner"))->countOfObjects(), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, PWOutArchivingRoundTrip,
                         ::testing::Values(pf::PropertyListFormat::Binary, pf::PropertyListFormat::XML));

TEST(PWOutArchiving, ReadsRetiredClassNamesThroughTheAliases)
{
    struct Case {
        QString archivedName;
        const pf::Class* archivedClass;
        QString expected;
    };
    const QList<Case> cases{
        {QStringLiteral("PWXLabelShape"), &PWDrawableShape::staticClass(), QStringLiteral("PWDrawableShape")},
        {QStringLiteral("PWXLabelledShape"), &PWDrawableShape::staticClass(), QStringLiteral("PWDrawableShape")},
        {QStringLiteral("PWXTrack"), &PWDrawablePath::staticClass(), QStringLiteral("PWDrawablePath")}};
    auto line = pf::BezierPath::path();
    line->moveTo({0, 0});
    line->lineTo({10, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archivedName.toStdString());
        // The path alias gets a path object and the shape aliases get a rectangle shape, so the
        // stored fields fit the class the alias stands for.
        auto object = c.archivedClass == &PWDrawablePath::staticClass()
            ? pf::Ref<PWDrawableObject>(PWDrawablePath::drawablePathWithPath(*line))
            : pf::Ref<PWDrawableObject>(PWDrawableShape::drawableShapeWithRect({1, 2, 3, 4}));
        const QByteArray data = archiveWithClassNames(drawingWith({object}), {{c.archivedName, c.archivedClass}});
        // Confirms the alias is really in the bytes, so the test cannot pass because the real name
        // was stored.
        ASSERT_TRUE(data.contains(c.archivedName.toUtf8()));
        pf::Error error;
        const auto drawing = PWDrawingArchiving::drawingWithData(data, &error);
        ASSERT_TRUE(drawing) << qPrintable(error.description());
        const auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->layers().front());
        // The alias decodes as the current class.
        EXPECT_EQ(objectClasses(*layer), QStringList{c.expected});
        EXPECT_EQ(layer->objects().front()->location(), object->location());
    }
}

TEST(PWOutArchiving, OldGradientFillNameReadsAsTheGradientFillWhenThereIsOne)
{
    auto style = PWStyle::styleWithFillColour(pf::Color::blue(), pf::Color());
    const QByteArray data =
        archiveWithClassNames(drawingWith({PWDrawableShape::drawableShapeWithRect({0, 0, 5, 5}, style)}),
                              {{QStringLiteral("PWXGradientFill"), &PWFill::staticClass()}});
    pf::Error error;
    const auto drawing = PWDrawingArchiving::drawingWithData(data, &error);
    // The expected outcome depends on whether a class named PWGradientFill is registered.
    if (pf::Class::named(QStringLiteral("PWGradientFill"))) {
        ASSERT_TRUE(drawing) << qPrintable(error.description());
    } else {
        // Without the class the name stands for nothing: a clear failure, not a fill of another kind.
        EXPECT_FALSE(drawing);
        EXPECT_EQ(error.domain(), kPWErrorDomain);
        EXPECT_EQ(error.code(), kPWErrorDrawingUnreadable);
    }
}

TEST(PWOutArchiving, NotificationHooksAndCountersComeInOrder)
{
    const pf::Ref<PWDrawing> original = richDrawing();
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(original);
    const quint64 elements = PWDrawingArchiving::countOfElements(*original);
    // 1 drawing + 5 layers (Grid, Shapes, Group, Inner, Guides) + 11 objects from everyObjectKind
    // + 2 group members + 1 object in Inner = 20.
    EXPECT_EQ(elements, 1u + 5u + 11u + 2u + 1u); // drawing, layers, objects, group members, inner object

    QStringList events;
    RecordingHelper::events = &events;
    // Makes the framework build a RecordingHelper by class name for this read.
    HelperClassScope scope(QStringLiteral("RecordingHelper"));
    pf::Ref<PWUnarchivingHelper> seenHelper;
    DearchivingObserver observer([&](const pf::Notification& n) {
        events << QStringLiteral("notification");
        // The notification carries the helper in userInfo. Its decoded count must still be 0,
        // which shows the notification comes before decoding.
        seenHelper = pf::objectCast<PWUnarchivingHelper>(n.userInfo.value(QStringLiteral("Helper")));
        // Compares data pointers, so the notification must share the caller's buffer and not hold
        // a deep copy.
        EXPECT_EQ(n.userInfo.value(QStringLiteral("Data")).toByteArray().constData(), data.constData());
        EXPECT_EQ(n.userInfo.value(QStringLiteral("NumberOfObjects")).toULongLong(), elements);
        ASSERT_TRUE(seenHelper);
        EXPECT_EQ(seenHelper->numberOfObjectsDecoded(), 0u);
    });
    pf::Error error;
    const auto copy = PWDrawingArchiving::drawingWithData(data, &error);
    // Cleared before any assertion can return early, so no pointer to the local list outlives it.
    RecordingHelper::events = nullptr;
    ASSERT_TRUE(copy) << qPrintable(error.description());
    // The notification comes first, then the helper's willStart and didFinish around decoding.
    EXPECT_EQ(events, (QStringList{"notification", "willStart", "didFinish"}));
    ASSERT_TRUE(seenHelper);
    EXPECT_TRUE(seenHelper->isKindOf(RecordingHelper::staticClass()));
    EXPECT_EQ(seenHelper->totalNumberOfObjects(), elements);
    // After a full read, the decoded and total counts both equal countOfElements.
    EXPECT_EQ(seenHelper->numberOfObjectsDecoded(), elements);
}

TEST(PWOutArchiving, HelperSubstitutesClassesTheAliasesDoNotKnow)
{
    const QByteArray data = archiveWithClassNames(drawingWith({PWDrawableShape::drawableShapeWithRect({0, 0, 5, 5})}),
                                                  {{QStringLiteral("PWXMystery"), &PWDrawableShape::staticClass()}});
    pf::Error error;
    // The default helper has no mapping for PWXMystery, so this read fails.
    EXPECT_FALSE(PWDrawingArchiving::drawingWithData(data, &error)) << "the framework's helper maps nothing";
    EXPECT_EQ(error.code(), kPWErrorDrawingUnreadable);

    QStringList events;
    RecordingHelper::events = &events;
    // A helper instance passed in directly is used for this read.
    const auto drawing = PWDrawingArchiving::drawingWithData(data, std::make_shared<RecordingHelper>(), &error);
    RecordingHelper::events = nullptr;
    ASSERT_TRUE(drawing) << qPrintable(error.description());
    EXPECT_TRUE(events.contains(QStringLiteral("cannotDecode:PWXMystery")));
    const auto layer = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->layers().front());
    EXPECT_EQ(objectClasses(*layer), QStringList{QStringLiteral("PWDrawableShape")});
}

TEST(PWOutArchiving, HelperClassThatIsNoHelperFallsBackToTheFrameworksOwn)
{
    // PWDrawableShape is registered but is not a helper, so makeHelperForRead must ignore it.
    // isMemberOf requires exactly the base helper class, not a subclass.
    HelperClassScope scope(QStringLiteral("PWDrawableShape"));
    EXPECT_TRUE(PWUnarchivingHelper::makeHelperForRead()->isMemberOf(PWUnarchivingHelper::staticClass()));
    EXPECT_TRUE(PWDrawingArchiving::drawingWithData(PWDrawingArchiving::dataWithDrawing(richDrawing())));
}

TEST(PWOutArchiving, CancellingFromTheNotificationFailsTheRead)
{
    DearchivingObserver observer([](const pf::Notification& n) {
        // Cancelling through the helper before decoding starts makes the read fail with the
        // cancelled code.
        pf::objectCast<PWUnarchivingHelper>(n.userInfo.value(QStringLiteral("Helper")))->setCancelled(true);
    });
    pf::Error error;
    EXPECT_FALSE(PWDrawingArchiving::drawingWithData(PWDrawingArchiving::dataWithDrawing(richDrawing()), &error));
    EXPECT_EQ(error.domain(), kPWErrorDomain);
    EXPECT_EQ(error.code(), kPWErrorDrawingReadCancelled);
}

TEST(PWOutArchiving, CancellingFromAnotherThreadStopsADecodeUnderWay)
{
    // A drawing large enough that decoding is still running when the watcher sees progress.
    QList<pf::Ref<PWDrawableObject>> objects;
    // Places 20000 small shapes 500 to a row, so decoding takes long enough to be cancelled
    // partway.
    for (int i = 0; i < 20000; ++i)
        objects << PWDrawableShape::drawableShapeWithRect({double(i % 500), double(i / 500), 3, 3});
    const QByteArray data = PWDrawingArchiving::dataWithDrawing(drawingWith(objects));

    auto helper = std::make_shared<PWUnarchivingHelper>();
    std::atomic<bool> notifiedOnWorker{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    DearchivingObserver observer(
        [&](const pf::Notification&) { notifiedOnWorker = std::this_thread::get_id() != mainThread; });
    pf::Ref<PWDrawing> result;
    pf::Error error;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        result = PWDrawingArchiving::drawingWithData(data, helper, &error);
        done = true;
    });
    // Spins until the first object is decoded. The done flag ends the wait if the reader finishes
    // without decoding any object.
    while (!done && helper->numberOfObjectsDecoded() == 0)
        std::this_thread::yield();
    // Sets the flag from this thread while the reader is still running.
    helper->setCancelled(true);
    reader.join();
    EXPECT_TRUE(notifiedOnWorker);
    EXPECT_FALSE(result);
    EXPECT_EQ(error.code(), kPWErrorDrawingReadCancelled);
    // Fewer than all objects decoded shows the read stopped partway, not that it finished and then
    // reported cancellation.
    EXPECT_LT(helper->numberOfObjectsDecoded(), 20000u);
}

TEST(PWOutArchiving, DamagedDataGivesAnErrorAndNoDrawing)
{
    const QByteArray good = PWDrawingArchiving::dataWithDrawing(richDrawing());
    const QByteArray styleArchive = pf::KeyedArchiver::archivedData(redStyle());
    const QByteArray plainList = pf::PropertyList::data(QVariantList{1, 2, 3}, pf::PropertyListFormat::Binary);
    // Each case must fail with an error in the framework's domain and a non-empty message. The
    // cases are: empty data, data cut at half or 10 bytes short, plain text, half an XML archive,
    // an archive whose root is a style, and a valid property list that is not a keyed archive.
    const QList<QPair<const char*, QByteArray>> cases{
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"garbage", QByteArray("not an archive at all, just words")},
        {"trailer cut off", good.left(good.size() - 10)},
        {"truncated XML",
         [] {
             const QByteArray xml = PWDrawingArchiving::dataWithDrawing(richDrawing(), pf::PropertyListFormat::XML);
             return xml.left(xml.size() / 2);
         }()},
        {"wrong root class", styleArchive},
        {"property list that is no archive", plainList},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        pf::Error error;
        EXPECT_FALSE(PWDrawingArchiving::drawingWithData(data, &error));
        EXPECT_EQ(error.domain(), kPWErrorDomain);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST(PWOutArchiving, NonFiniteSizesReadAsSafeValues)
{
    const QByteArray good =
        PWDrawingArchiving::dataWithDrawing(drawingWith({PWDrawableShape::drawableShapeWithRect({1, 1, 5, 5})}));
    // Reads the binary archive as a plain property list so it can be edited; the keyed archive
    // keeps its objects in the $objects array.
    QVariantMap plist = pf::PropertyList::value(good).toMap();
    QVariantList objects = plist.value(QStringLiteral("$objects")).toList();
    const double nan = std::nan("");
    int replaced = 0;
    for (QVariant& entry : objects) {
        QVariantMap fields = entry.toMap();
        // The drawing's size and the shape's size and location are each overwritten with NaN and
        // infinity.
        for (const QString key : {QStringLiteral("pw_drawing_size"), QStringLiteral("pw_drawable_size"),
                                  QStringLiteral("pw_drawable_location")})
            if (fields.contains(key)) {
                fields.insert(key, QVariantList{nan, std::numeric_limits<double>::infinity()});
                ++replaced;
            }
        // Only dictionary entries are written back; the others convert to an empty map and are
        // left as they were.
        if (!fields.isEmpty())
            entry = fields;
    }
    // Exactly three replacements confirm that all three keys were found: one in the drawing and
    // two in the shape.
    ASSERT_EQ(replaced, 3);
    plist.insert(QStringLiteral("$objects"), objects);
    const QByteArray damaged = pf::PropertyList::data(plist, pf::PropertyListFormat::Binary);
    ASSERT_FALSE(damaged.isEmpty());

    pf::Error error;
    const auto drawing = PWDrawingArchiving::drawingWithData(damaged, &error);
    ASSERT_TRUE(drawing) << qPrintable(error.description());
    // Non-finite stored sizes are expected to read back as finite values, so the bounds worked out
    // from them stay finite too.
    EXPECT_TRUE(std::isfinite(drawing->drawingSize().width()) && std::isfinite(drawing->drawingSize().height()));
    const auto& object = std::dynamic_pointer_cast<PWObjectOwnerLayer>(drawing->layers().front())->objects().front();
    EXPECT_TRUE(std::isfinite(object->size().width()) && std::isfinite(object->location().x()));
    EXPECT_TRUE(std::isfinite(object->bounds().width()));
}

TEST(PWOutArchiving, ObjectListsRoundTripAndFilterByClass)
{
    const QByteArray data =
        PWDrawingArchiving::dataWithObjects({PWDrawableShape::drawableShapeWithRect({0, 0, 4, 4}), redStyle(),
                                             PWDrawableShape::drawableShapeWithRect({9, 9, 1, 1})});
    ASSERT_FALSE(data.isEmpty());
    const auto shapes = PWDrawingArchiving::objectsWithData(data, PWDrawableObject::staticClass());
    ASSERT_EQ(shapes.size(), 2);
    // location is the rectangle's centre: {9,9,1,1} gives (9.5, 9.5), and {0,0,4,4} below gives
    // (2,2).
    EXPECT_EQ(std::static_pointer_cast<PWDrawableObject>(shapes[1])->location(), QPointF(9.5, 9.5));
    pf::Error error;
    // The first 30 bytes are not a readable archive, so the result is an empty list and an error
    // in the framework's domain.
    EXPECT_TRUE(PWDrawingArchiving::objectsWithData(data.left(30), PWDrawableObject::staticClass(), &error).isEmpty());
    EXPECT_EQ(error.domain(), kPWErrorDomain);

    // A list of drawables reads back the same, the null among them left out.
    const QList<pf::Ref<PWDrawableObject>> drawables{PWDrawableShape::drawableShapeWithRect({0, 0, 4, 4}), nullptr,
                                                     PWDrawableShape::drawableShapeWithRect({9, 9, 1, 3})};
    const auto read = PWDrawingArchiving::objectsWithData(PWDrawingArchiving::dataWithObjects(drawables),
                                                          PWDrawableObject::staticClass());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(std::static_pointer_cast<PWDrawableObject>(read[0])->location(), QPointF(2, 2));
    EXPECT_EQ(std::static_pointer_cast<PWDrawableObject>(read[1])->location(), QPointF(9.5, 10.5));
}

// The fixture was saved (after a first save and open, so that it is what an opened drawing
// saves) before reading and writing were made faster, and saved again once the shared image
// data came to be written from the drawing's images rather than from live counts (an opened
// drawing had written none): it must read as it was written and save again to the very same
// bytes, so that files move freely between versions.
TEST(PWOutArchiving, DrawingSavedByTheEarlierCodeReadsAndSavesToTheSameBytes)
{
    // Reads a stored drawing file from the test data directory.
    QFile file(quillory::test::fixturePath(QStringLiteral("drawings/rich-drawing.quillory")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    pf::Error error;
    const pf::Ref<PWDrawing> drawing = PWDrawingArchiving::drawingWithData(saved, &error);
    ASSERT_TRUE(drawing) << qPrintable(error.description());

    const auto layer = layerNamed(*drawing, QStringLiteral("Shapes"));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->objects().size(), everyObjectKind().size());
    // Object 2's user info holds values of many property-list types: non-ASCII text, a key that
    // begins with $ like the archive's own keys, a wide integer, a mixed list with raw bytes, and
    // a date.
    const QVariantMap info = layer->objects()[2]->userInfo();
    EXPECT_EQ(info.value(QStringLiteral("note")).toString(), QStringLiteral("Grüße, 東京 🚲"));
    EXPECT_EQ(info.value(QStringLiteral("$dollar")).toLongLong(), -42);
    // 1 << 40 needs more than 32 bits, so this checks that wide integers survive.
    EXPECT_EQ(info.value(QStringLiteral("big")).toLongLong(), qlonglong(1) << 40);
    EXPECT_EQ(info.value(QStringLiteral("list")).toList(), (QVariantList{1.5, true, QByteArray("\x01\x02", 2)}));
    EXPECT_EQ(info.value(QStringLiteral("when")).toDateTime(), QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC));
    EXPECT_EQ(layer->objects()[0]->metadata().value(QStringLiteral("nested")).toMap().value(QStringLiteral("a")), 1);

    // Byte-for-byte equality: saving the opened drawing must reproduce the stored file exactly.
    EXPECT_EQ(PWDrawingArchiving::dataWithDrawing(drawing), saved);
}
