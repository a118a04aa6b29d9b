/*
 * Tests for the support layer. They cover observable key-path lists and how subclasses inherit,
 * extend or replace them, initial-value notifications to observers, and the undo manager's dump,
 * lookup by name and splitting of a grouped step. They also cover log lines with their kind tag,
 * silencing through an environment variable, method names taken from compiler signatures, and
 * unique key generation. The Measure classes are registered by the PF_DEFINE_CLASS blocks below,
 * and the first tests read those registrations back. The key-path registry is shared by every
 * test, so only MeasureRenderer and MeasureStroke get their lists replaced, and the drawable test
 * restores the list it replaces.
 */
#include <gtest/gtest.h>

#include "frameworks/penwork/support/PWUniqueID.h"

#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVObservableObject.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "tests/support/LogCapture.h"
#include <thread>
#include <vector>

#include <QSet>
#include <QUuid>

using pf::Ref;

namespace {

// Three generations: the first two extend their lists, the third registers none.
class MeasureShape : public RVObservableObject {
    PF_CLASS(MeasureShape)
public:
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    Ref<pf::Object> child() const { return m_child; }

private:
    // Default 3, which the initial-values test expects as the value sent for width.
    double m_width = 3;
    // Default "plot", read back as the initial value sent for name.
    QString m_name = QStringLiteral("plot");
    // Never assigned, so child is a null reference; it shows that a nil value is sent as null.
    Ref<pf::Object> m_child;
};

class MeasureFilledShape : public MeasureShape {
    PF_CLASS(MeasureFilledShape)
public:
    // Constant and registered read-only; it is sent as "red" in the initial changes.
    QString colour() const { return QStringLiteral("red"); }
};

class MeasureSpecialShape : public MeasureFilledShape {
    PF_CLASS(MeasureSpecialShape)
};

// A separate family for replacing lists, so that the shared registry stays as the other tests
// expect it.
class MeasureRenderer : public RVObservableObject {
    PF_CLASS(MeasureRenderer)
};
class MeasureStroke : public MeasureRenderer {
    PF_CLASS(MeasureStroke)
};

class MeasureObserver : public pf::Object {
    PF_CLASS(MeasureObserver)
public:
    struct Change {
        QString keyPath;
        pf::Reflective* object;
        QVariantMap change;
        void* context;
    };
    // Each observer callback is appended in arrival order, so tests can check the send order by
    // index.
    std::vector<Change> changes;
    void observeValueForKeyPath(const QString& keyPath, pf::Reflective* object, const QVariantMap& change,
                                void* context) override
    {
        changes.push_back({keyPath, object, change, context});
    }
};

class MeasureUndoTarget : public pf::Object {
    PF_CLASS(MeasureUndoTarget)
public:
    int value = 0;
    int getValue() const { return value; }
    void setValue(int v) { value = v; }
};

// A member function, so that the method log names a class.
struct MeasureLogProbe {
    int line = 0;
    void run()
    {
        // __LINE__ + 1 is the line of the log call below, and the expected log prefix embeds that
        // number.
        line = __LINE__ + 1;
        RVLogObjCMethod("moved %d objects", 3);
    }
};

} // namespace

PF_DEFINE_CLASS(MeasureShape, RVObservableObject)
{
    b.property("width", &MeasureShape::width, &MeasureShape::setWidth);
    b.property("name", &MeasureShape::name, &MeasureShape::setName);
    b.property("child", &MeasureShape::child);
    // child is a property but is left out of the list, so only an explicit request sends it.
    RVObservableObject::appendObservableKeyPaths(b.cls(), {QStringLiteral("width"), QStringLiteral("name")});
}
PF_DEFINE_CLASS(MeasureFilledShape, MeasureShape)
{
    b.property("colour", &MeasureFilledShape::colour);
    // "name" again: it stays where the superclass put it.
    RVObservableObject::appendObservableKeyPaths(b.cls(), {QStringLiteral("colour"), QStringLiteral("name")});
}
PF_DEFINE_CLASS(MeasureSpecialShape, MeasureFilledShape)
{
}
PF_DEFINE_CLASS(MeasureRenderer, RVObservableObject)
{
    // Before any replacement, stroke's list is this one plus width: enabled, colour, width.
    RVObservableObject::appendObservableKeyPaths(b.cls(), {QStringLiteral("enabled"), QStringLiteral("colour")});
}
PF_DEFINE_CLASS(MeasureStroke, MeasureRenderer)
{
    RVObservableObject::appendObservableKeyPaths(b.cls(), {QStringLiteral("width")});
}
PF_DEFINE_CLASS(MeasureObserver, pf::Object)
{
}
PF_DEFINE_CLASS(MeasureUndoTarget, pf::Object)
{
    // Exposes value as a reflective property; the undo test registers the selector name
    // "setValue:" against this target.
    b.property("value", &MeasureUndoTarget::getValue, &MeasureUndoTarget::setValue);
}

TEST(MeasureObservable, SubclassesExtendTheirSuperclassList)
{
    const QStringList shape{QStringLiteral("width"), QStringLiteral("name")};
    const QStringList filled{QStringLiteral("width"), QStringLiteral("name"), QStringLiteral("colour")};
    // The root class registers nothing, so its list is empty.
    EXPECT_TRUE(RVObservableObject::observableKeyPaths(RVObservableObject::staticClass()).isEmpty());
    EXPECT_EQ(RVObservableObject::observableKeyPaths(MeasureShape::staticClass()), shape);
    // width and name come from the superclass and colour is appended; the repeated name adds no
    // second entry.
    EXPECT_EQ(RVObservableObject::observableKeyPaths(MeasureFilledShape::staticClass()), filled);
    // The third generation registers nothing and answers with the inherited list unchanged.
    EXPECT_EQ(MeasureSpecialShape().observableKeyPaths(), filled);
    // Through the class table, as the generic inspector asks.
    EXPECT_EQ(
        MeasureSpecialShape::staticClass().performClassMethod(QStringLiteral("observableKeyPaths")).toStringList(),
        filled);
}

TEST(MeasureObservable, AReplacedListReachesTheSubclassesThatExtendIt)
{
    const pf::Class& renderer = MeasureRenderer::staticClass();
    const pf::Class& stroke = MeasureStroke::staticClass();
    EXPECT_EQ(RVObservableObject::observableKeyPaths(stroke),
              (QStringList{QStringLiteral("enabled"), QStringLiteral("colour"), QStringLiteral("width")}));

    // Replacing the superclass list changes what stroke inherits, so its appended width now
    // follows opacity instead of enabled and colour.
    RVObservableObject::setObservableKeyPaths(renderer, {QStringLiteral("opacity")});
    EXPECT_EQ(RVObservableObject::observableKeyPaths(renderer), QStringList{QStringLiteral("opacity")});
    EXPECT_EQ(RVObservableObject::observableKeyPaths(stroke),
              (QStringList{QStringLiteral("opacity"), QStringLiteral("width")}));

    // A subclass that replaces its own list no longer inherits.
    RVObservableObject::setObservableKeyPaths(stroke, {QStringLiteral("dash")});
    EXPECT_EQ(RVObservableObject::observableKeyPaths(stroke), QStringList{QStringLiteral("dash")});

    // Extending again after a replacement starts from the superclass once more.
    RVObservableObject::appendObservableKeyPaths(stroke, {QStringLiteral("cap")});
    // cap is appended to the renderer's current list, opacity, and the earlier dash is discarded.
    EXPECT_EQ(RVObservableObject::observableKeyPaths(stroke),
              (QStringList{QStringLiteral("opacity"), QStringLiteral("cap")}));
}

TEST(MeasureObservable, SendsOneInitialChangePerKeyPath)
{
    auto shape = std::make_shared<MeasureFilledShape>();
    MeasureObserver observer;
    int context = 0;
    // One change per key in MeasureFilledShape's list, sent in list order.
    shape->sendInitialValuesForAllPropertiesToObserver(&observer, &context);
    ASSERT_EQ(observer.changes.size(), 3u);
    const char* keys[] = {"width", "name", "colour"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(observer.changes[i].keyPath, QString::fromLatin1(keys[i]));
        EXPECT_EQ(observer.changes[i].object, shape.get());
        EXPECT_EQ(observer.changes[i].context, &context);
        // Every initial change has the Setting kind.
        EXPECT_EQ(observer.changes[i].change.value(pf::NSKeyValueChangeKindKey).toInt(), int(pf::ChangeKind::Setting));
    }
    // The m_width default of 3.
    EXPECT_DOUBLE_EQ(observer.changes[0].change.value(pf::NSKeyValueChangeNewKey).toDouble(), 3);
    EXPECT_EQ(observer.changes[2].change.value(pf::NSKeyValueChangeNewKey).toString(), QStringLiteral("red"));

    // A nil value and a key the object lacks both send null, and the keys after them still go.
    observer.changes.clear();
    shape->sendInitialValuesForProperties({QStringLiteral("child"), QStringLiteral("missing"), QStringLiteral("name")},
                                          &observer, nullptr);
    ASSERT_EQ(observer.changes.size(), 3u);
    EXPECT_TRUE(pf::isNull(observer.changes[0].change.value(pf::NSKeyValueChangeNewKey)));
    EXPECT_TRUE(pf::isNull(observer.changes[1].change.value(pf::NSKeyValueChangeNewKey)));
    // The m_name default.
    EXPECT_EQ(observer.changes[2].change.value(pf::NSKeyValueChangeNewKey).toString(), QStringLiteral("plot"));

    // A null observer throws instead of sending anything.
    EXPECT_THROW(shape->sendInitialValuesForAllPropertiesToObserver(nullptr, nullptr), pf::InvalidArgumentException);
}

TEST(MeasureUndoManager, DumpsItsStateAndAnswersByName)
{
    auto manager = std::make_shared<RVUndoManager>();
    EXPECT_TRUE(manager->isKindOf<pf::UndoManager>());
    auto target = std::make_shared<MeasureUndoTarget>();
    manager->beginUndoGrouping();
    // Registered inside an explicit group, so the action name set next labels this group.
    manager->registerUndo(target.get(), QStringLiteral("setValue:"), 4);
    manager->setActionName(QStringLiteral("Move Symbol"));
    manager->endUndoGrouping();

    const QString dump = manager->dumpOfUndoManagerState();
    // The dump starts with the class name, quotes the action name and names each action as
    // selector on target class.
    EXPECT_TRUE(dump.startsWith(QStringLiteral("RVUndoManager"))) << qPrintable(dump);
    EXPECT_TRUE(dump.contains(QStringLiteral("\"Move Symbol\""))) << qPrintable(dump);
    EXPECT_TRUE(dump.contains(QStringLiteral("setValue: on MeasureUndoTarget"))) << qPrintable(dump);
    // Calling the method by name returns the same text.
    EXPECT_EQ(manager->perform(QStringLiteral("dumpOfUndoManagerState")).toString(), dump);

    // Creating the class by name yields an RVUndoManager instance.
    auto made = pf::Object::create(QStringLiteral("RVUndoManager"));
    EXPECT_TRUE(std::dynamic_pointer_cast<RVUndoManager>(made));
}

TEST(MeasureLog, LinesCarryTheirKindAndCanBeSilenced)
{
    // isNull separates an unset variable from one set to empty, so the original state can be
    // restored exactly.
    const QByteArray saved = qgetenv("QUILLORY_LOG_SILENCE");
    // Unset, so every kind starts enabled.
    qunsetenv("QUILLORY_LOG_SILENCE");
    {
        quillory::test::LogCapture capture;
        RVLog(kFileEvent, "read %d objects from %s", 12, "map.qdraw");
        LogEvent(kReactiveEvent, QStringLiteral("selection changed"));
        // %% in the format becomes a single % in the line.
        RVLog(kInfoEvent, "100%% done");
        EXPECT_EQ(capture.lines(),
                  (QStringList{QStringLiteral("[file] read 12 objects from map.qdraw"),
                               QStringLiteral("[reactive] selection changed"), QStringLiteral("[info] 100% done")}));
    }
    // Kind names are matched without regard to case or surrounding spaces: file and state are
    // silenced, while life and info still print.
    qputenv("QUILLORY_LOG_SILENCE", " File ,state");
    {
        quillory::test::LogCapture capture;
        RVLog(kFileEvent, "hidden");
        LogEvent(kStateEvent, QStringLiteral("hidden"));
        RVLog(kLifeEvent, QStringLiteral("shown"));
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("[life] shown")});
        EXPECT_FALSE(isLogEventKindEnabled(kFileEvent));
        EXPECT_TRUE(isLogEventKindEnabled(kInfoEvent));
    }
    // "all" silences every kind in the loop below.
    qputenv("QUILLORY_LOG_SILENCE", "all");
    {
        quillory::test::LogCapture capture;
        for (LogEventKind kind : {kFileEvent, kInfoEvent, kStateEvent, kLifeEvent, kReactiveEvent})
            RVLog(kind, QStringLiteral("hidden"));
        EXPECT_TRUE(capture.lines().isEmpty());
    }
    // Put back the variable as it was before the test.
    if (saved.isNull())
        qunsetenv("QUILLORY_LOG_SILENCE");
    else
        qputenv("QUILLORY_LOG_SILENCE", saved);
}

TEST(MeasureLog, MethodLinesNameTheCaller)
{
    quillory::test::LogCapture capture;
    MeasureLogProbe probe;
    probe.run();
    ASSERT_EQ(capture.lines().size(), 1);
    // Expected shape: [Class::method:line] message.
    EXPECT_EQ(capture.lines().first(), QStringLiteral("[MeasureLogProbe::run:%1] moved 3 objects").arg(probe.line));

    // Each row pairs a compiler signature with the name methodName must extract. The return type,
    // parameters, qualifiers and anonymous-namespace prefixes are dropped, and the last of these
    // is dropped inside template arguments too. A name with no parameter list, and an operator(),
    // keep their text.
    const struct {
        const char* signature;
        const char* name;
    } rows[] = {
        {"void PWDrawing::setUnits(const pf::Ref<RVUnitLength>&)", "PWDrawing::setUnits"},
        {"QList<std::pair<int, int> > PWLayer::pairs() const", "PWLayer::pairs"},
        {"const char* PWStyle::name() const", "PWStyle::name"},
        {"PWKnob::PWKnob()", "PWKnob::PWKnob"},
        {"main", "main"},
        // g++ and clang spell an anonymous namespace differently; the names read the same.
        {"void {anonymous}::Probe::run()", "Probe::run"},
        {"void (anonymous namespace)::Probe::run()", "Probe::run"},
        {"int (anonymous namespace)::Outer<(anonymous namespace)::Inner>::count(int) const", "Outer<Inner>::count"},
        {"void PWTool::operator()(const QPointF&)", "PWTool::operator()"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(rvlog::methodName(row.signature), QString::fromLatin1(row.name)) << row.signature;
}

TEST(MeasureUniqueID, EveryKeyIsNewAndWellFormed)
{
    QSet<QString> keys;
    for (int i = 0; i < 1000; ++i) {
        const QString key = PWUniqueID::uniqueKey();
        // 36 characters is a UUID written without braces: 32 hex digits and 4 hyphens.
        EXPECT_EQ(key.size(), 36);
        EXPECT_FALSE(QUuid::fromString(key).isNull()) << qPrintable(key);
        // Written as QUuid writes it, so that keys read back compare as they were made.
        EXPECT_EQ(key, QUuid::fromString(key).toString(QUuid::WithoutBraces));
        keys.insert(key);
    }
    // All 1000 keys are distinct.
    EXPECT_EQ(keys.size(), 1000);
}

// Keys are random (version 4, RFC 4122 variant) UUIDs, and threads draw different ones: each
// seeds its own generator.
TEST(MeasureUniqueID, KeysAreRandomUuidsDifferentOnEveryThread)
{
    const QString key = PWUniqueID::uniqueKey();
    const QUuid uuid = QUuid::fromString(key);
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(uuid.variant(), QUuid::DCE);
    // Written in lower case.
    EXPECT_EQ(key, key.toLower());

    // Four threads of 500 keys each; all 2000 are expected to be distinct.
    QStringList fromThreads[4];
    std::vector<std::thread> threads;
    for (QStringList& list : fromThreads)
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i)
                list << PWUniqueID::uniqueKey();
        });
    for (std::thread& thread : threads)
        thread.join();
    QSet<QString> all;
    for (const QStringList& list : fromThreads)
        for (const QString& k : list)
            all.insert(k);
    EXPECT_EQ(all.size(), 2000);
}

TEST(MeasureUndoManager, ExplodesTheTopStepIntoOneStepPerAction)
{
    auto manager = std::make_shared<RVUndoManager>();
    // The assertion below shows that with this limit the exploded stack still holds 4 actions, the
    // older step included.
    manager->setLevelsOfUndo(2);
    QStringList ran;
    auto target = std::make_shared<MeasureUndoTarget>();
    manager->beginUndoGrouping();
    manager->registerUndo(target.get(), [&] { ran << "older"; });
    manager->setActionName(QStringLiteral("Older"));
    manager->endUndoGrouping();
    manager->beginUndoGrouping();
    for (const char* name : {"a", "b", "c"})
        manager->registerUndo(target.get(), [&ran, name] { ran << name; });
    manager->setActionName(QStringLiteral("Move"));
    manager->endUndoGrouping();

    // The Move group of three actions becomes three steps on top of Older, each named Move: 1 + 3
    // = 4 actions.
    EXPECT_TRUE(manager->explodeTopUndoAction());
    ASSERT_EQ(manager->numberOfUndoActions(), 4) << "the older step is kept";
    EXPECT_EQ(manager->undoActionName(), "Move");
    for (int i = 0; i < 3; ++i)
        manager->undo();
    // Undoing runs the actions in reverse order of registration.
    EXPECT_EQ(ran, (QStringList{"c", "b", "a"})) << "the same order as undoing the whole step";
    EXPECT_EQ(manager->undoActionName(), "Older");
    // Older holds one action, so there is nothing to split and the call returns false.
    EXPECT_FALSE(manager->explodeTopUndoAction()) << "a step of one action stays";

    auto empty = std::make_shared<RVUndoManager>();
    // An empty stack also returns false.
    EXPECT_FALSE(empty->explodeTopUndoAction());
}

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"

namespace {

// Records each key path an observer is sent and whether a value came with it.
class InitialValuesRecorder : public pf::Object {
    PF_CLASS(InitialValuesRecorder)
public:
    void observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap& change, void*) override
    {
        keys.append(keyPath);
        // Keeps the new value per key; if a key is sent twice, the last value wins.
        values.insert(keyPath, change.value(pf::NSKeyValueChangeNewKey));
    }
    QStringList keys;
    QVariantMap values;
};

} // namespace

PF_DEFINE_CLASS(InitialValuesRecorder, pf::Object)
{
}

TEST(SupportObservable, DrawablesAreObservableObjectsAndTheirListsFollowTheTable)
{
    auto arc = std::make_shared<PWArcPath>();
    EXPECT_TRUE(arc->isKindOf(RVObservableObject::staticClass()));

    // The instance answer is the class operation, with the subclass's own keys on top.
    const QStringList arcKeys = arc->RVObservableObject::observableKeyPaths();
    EXPECT_TRUE(arcKeys.contains("radius") && arcKeys.contains("path") && arcKeys.contains("location"));
    InitialValuesRecorder recorder;
    arc->sendInitialValuesForAllPropertiesToObserver(&recorder, nullptr);
    // Sent in the same order as the list.
    EXPECT_EQ(recorder.keys, arcKeys);
    EXPECT_TRUE(recorder.values.value("radius").isValid());

    // An extension replacing the drawable list reaches the subclasses that extend it.
    const QStringList base = PWDrawableObject::observableKeyPaths();
    RVObservableObject::setObservableKeyPaths(PWDrawableObject::staticClass(), {"location", "extensionKey"});
    const QStringList shapeKeys = PWDrawableObject::observableKeyPathsForClass(PWDrawableShape::staticClass());
    const QStringList replacedArcKeys = PWDrawableObject::observableKeyPathsForClass(PWArcPath::staticClass());
    // Restored before any check, so the shared drawable list holds its original keys again for
    // later tests.
    RVObservableObject::setObservableKeyPaths(PWDrawableObject::staticClass(), base);
    EXPECT_EQ(shapeKeys, (QStringList{"location", "extensionKey"}));
    EXPECT_TRUE(replacedArcKeys.contains("extensionKey") && replacedArcKeys.contains("radius"));
    // angle is absent once the drawable list is replaced, so it is not among the arc's own added
    // keys.
    EXPECT_FALSE(replacedArcKeys.contains("angle"));
    // After the restore, the shape's list is the original one again.
    EXPECT_EQ(PWDrawableObject::observableKeyPathsForClass(PWDrawableShape::staticClass()), base);
}
