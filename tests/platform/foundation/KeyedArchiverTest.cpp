/*
 * Checks the keyed archiver and unarchiver from end to end. Small coding classes in the anonymous
 * namespace each trigger one behaviour: every typed key, replacement on awake, replacement before
 * encoding, throwing, blocking, missing protocol marks and many keys. Helpers round-trip an object
 * or build archives by hand. Most tests encode a graph, decode it and compare fields, object
 * identity and errors. Others write property lists directly so that damaged or hostile archives
 * reach the unarchiver. Some tests touch process-wide state (the global class-name tables, Item's
 * counter and Gate's semaphores) and reset the tables once done, and decoded graphs that hold
 * cycles of shared pointers are taken apart by hand so they are freed.
 */
#include <gtest/gtest.h>

#include "platform/foundation/BinaryPropertyListWriter.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <semaphore>
#include <thread>

using pf::KeyedArchiver;
using pf::KeyedUnarchiver;
using pf::PropertyListFormat;
using pf::Ref;

namespace {

// Every typed key, a child object, a conditional object and a property-list value.
class Item
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Item)
public:
    // Counts every Item built through the default constructor in the whole process, including
    // those a decode creates. It is atomic because some tests decode on a QThread or std::thread.
    // MissingAndMistypedValuesReadAsZero compares it before and after a decode to show that no
    // Item was made.
    static inline std::atomic<int> made{0};
    Item() { ++made; }

    bool flag = false;
    qint32 small = 0;
    qint64 large = 0;
    float single = 0;
    double real = 0;
    QString text;
    QByteArray data;
    QByteArray bytes;
    QPointF point;
    // Set to zero on purpose, because a default QSizeF is (-1, -1). An unset size then round-trips
    // as (0, 0), which matches what a missing size key decodes to.
    QSizeF size{0, 0};
    QRectF rect;
    // Any property-list value, which may embed objects through pf::toVariant at any depth of lists
    // and maps. It is written only when valid, so a decoded Item whose archive lacks the key keeps
    // it invalid.
    QVariant extra;
    // Always encoded unconditionally. Tests use it to build chains, shared references and
    // parent/child cycles, which must later be cleared by hand for the objects to be freed.
    Ref<pf::Object> child;
    // Encoded conditionally. It decodes to an object only if the same object is also encoded
    // unconditionally somewhere in the archive; otherwise it decodes to nil.
    Ref<pf::Object> conditional;

    // Writes each field under its own fixed key, once per object. Writing any key a second time in
    // the same object raises, so a new field needs a new key.
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        // The conditional reference comes first, so that the object may be encoded
        // unconditionally only afterwards.
        coder.encodeConditionalObject(conditional, QStringLiteral("conditional"));
        coder.encodeBool(flag, QStringLiteral("flag"));
        coder.encodeInt32(small, QStringLiteral("small"));
        coder.encodeInt64(large, QStringLiteral("large"));
        coder.encodeFloat(single, QStringLiteral("single"));
        coder.encodeDouble(real, QStringLiteral("real"));
        coder.encodeString(text, QStringLiteral("text"));
        coder.encodeData(data, QStringLiteral("data"));
        // Goes through the raw pointer and length form rather than QByteArray, so the bytes API is
        // covered too. An empty array passes a length of 0.
        coder.encodeBytes(bytes.constData(), bytes.size(), QStringLiteral("bytes"));
        coder.encodePoint(point, QStringLiteral("point"));
        coder.encodeSize(size, QStringLiteral("size"));
        coder.encodeRect(rect, QStringLiteral("rect"));
        coder.encodeObject(child, QStringLiteral("child"));
        // Leaving the key out for an invalid value means decoding finds no key and hands back an
        // invalid QVariant, not a stored null.
        if (extra.isValid())
            coder.encodePropertyListValue(extra, QStringLiteral("extra"));
    }
    // Reads the same keys in the same order as they were written. A key that is missing or holds
    // another type reads as zero or empty rather than failing.
    void initWithCoder(KeyedUnarchiver& coder) override
    {
        // Read first, so when the target is in the archive it is fully decoded here, nested inside
        // this object's decode, before any of this object's other values are read.
        conditional = coder.decodeObjectForKey(QStringLiteral("conditional"));
        flag = coder.decodeBool(QStringLiteral("flag"));
        small = coder.decodeInt32(QStringLiteral("small"));
        large = coder.decodeInt64(QStringLiteral("large"));
        single = coder.decodeFloat(QStringLiteral("single"));
        real = coder.decodeDouble(QStringLiteral("real"));
        text = coder.decodeString(QStringLiteral("text"));
        data = coder.decodeData(QStringLiteral("data"));
        bytes = coder.decodeBytes(QStringLiteral("bytes"));
        point = coder.decodePoint(QStringLiteral("point"));
        size = coder.decodeSize(QStringLiteral("size"));
        rect = coder.decodeRect(QStringLiteral("rect"));
        // For the conditional/child pair used in several tests, this answers the object already
        // decoded for the conditional key, not a second copy.
        child = coder.decodeObjectForKey(QStringLiteral("child"));
        extra = coder.decodePropertyListValue(QStringLiteral("extra"));
    }
};

// Has no fields or coding of its own. Tests use it as a narrower class: a class check must reject
// a plain Item archived as the root, and a per-unarchiver mapping can make OtherItem objects out
// of an Item archive.
class OtherItem : public Item {
    PF_CLASS(OtherItem)
};

// Registered as one shared instance: decoding answers it in place of the new one.
class Registered
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Registered)
public:
    // The instance is built on the first call; initialisation of a function-local static is
    // thread-safe in C++11, and later calls answer the same pointer.
    static Ref<Registered> canonical()
    {
        static const Ref<Registered> instance = std::make_shared<Registered>();
        return instance;
    }
    // Lets a Registered take part in a cycle with an Item, so the graph can refer back to it while
    // it is still being decoded.
    Ref<pf::Object> peer;
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeObject(peer, QStringLiteral("peer")); }
    void initWithCoder(KeyedUnarchiver& coder) override { peer = coder.decodeObjectForKey(QStringLiteral("peer")); }
    // Every decoded Registered is answered as the canonical instance. References met while the
    // object is still being decoded, before this hook runs, keep the freshly made instance
    // instead.
    Ref<pf::Object> awakeAfterUsingCoder(KeyedUnarchiver&) override { return canonical(); }
};

// Never archived: its references become nil.
class Transient
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Transient)
public:
    // Any call marks the test failed, because the null replacement must keep the object from ever
    // being encoded.
    void encodeWithCoder(KeyedArchiver&) const override { ADD_FAILURE() << "a transient object was encoded"; }
    void initWithCoder(KeyedUnarchiver&) override { }
    // A null replacement makes every reference to this object encode as nil, whether it is a
    // field, a conditional reference or an object inside a value.
    Ref<pf::Object> replacementObjectForCoder(KeyedArchiver&) override { return nullptr; }
};

// Archived as a stand-in object.
class Proxy
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Proxy)
public:
    // Each Proxy owns its own Item. Tests may also refer to that Item directly, to show that it
    // and the proxy come out as one archived object.
    Ref<Item> standIn = std::make_shared<Item>();
    void encodeWithCoder(KeyedArchiver&) const override { ADD_FAILURE() << "a proxy was encoded"; }
    void initWithCoder(KeyedUnarchiver&) override { }
    // Answers the same standIn on every call, so all references to one Proxy share one archived
    // object and one decoded object.
    Ref<pf::Object> replacementObjectForCoder(KeyedArchiver&) override { return standIn; }
};

class Thrower
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Thrower)
public:
    void encodeWithCoder(KeyedArchiver&) const override { }
    void initWithCoder(KeyedUnarchiver&) override
    {
        // Thrown from inside a decode. The unarchiver is expected to turn it into an invalid-value
        // error whose description carries this text.
        throw pf::InternalInconsistencyException(QStringLiteral("the thrower refuses"));
    }
};

// Holds a worker's decode until the test lets it go on.
class Gate
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Gate)
public:
    // Static, so all Gates share it. It starts at zero, so the test's acquire blocks until a
    // worker's decode reaches initWithCoder.
    static inline std::binary_semaphore reached{0};
    // Also starts at zero: the worker blocks on it until the test has set the unarchiver's
    // cancelled flag.
    static inline std::binary_semaphore proceed{0};
    void encodeWithCoder(KeyedArchiver&) const override { }
    void initWithCoder(KeyedUnarchiver&) override
    {
        // Signals first and then waits, so the test knows the decode is inside this object while
        // no later object has started.
        reached.release();
        proceed.acquire();
    }
};

// Adopts Coding but is not marked archivable.
class Unmarked
    : public pf::Object
    , public pf::Coding {
    // Its class definition lacks the coding protocol mark. Encoding one raises an invalid-argument
    // exception, and naming it in an archive gives an invalid-value error.
    PF_CLASS(Unmarked)
public:
    void encodeWithCoder(KeyedArchiver&) const override { }
    void initWithCoder(KeyedUnarchiver&) override { }
};

// Marked archivable but does not adopt Coding.
class MarkedOnly : public pf::Object {
    // The mirror case of Unmarked: the class definition marks it with the coding protocol, but the
    // C++ class has no Coding base to encode or decode with.
    PF_CLASS(MarkedOnly)
};

// Neither adopts Coding nor is marked, the plainest class the archiver must reject.
class NotCoding : public pf::Object {
    PF_CLASS(NotCoding)
};

// Encodes `width` keys, then the key `repeated` a second time when it is set.
class Wide
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Wide)
public:
    // Number of integer keys written, from prefix+"k0" to prefix+"k(width-1)", each holding its
    // own index.
    int width = 0;
    // Put in front of every generated key. A "$" prefix checks escaping of keys that look like the
    // archive's own, and a long prefix gives keys too long to share.
    QString prefix;
    // When set, written once more as a bool after the loop. Equal to a generated key, it makes the
    // object write that key twice, which must raise.
    QString repeated;
    // Encoded as child0, child1 and so on. Siblings using the same k keys show that repeats are
    // tracked per object, not across the archive.
    QList<Ref<pf::Object>> children;
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (int i = 0; i < width; ++i)
            coder.encodeInt32(i, prefix + QStringLiteral("k%1").arg(i));
        if (!repeated.isEmpty())
            coder.encodeBool(true, repeated);
        for (int i = 0; i < children.size(); ++i)
            coder.encodeObject(children[i], QStringLiteral("child%1").arg(i));
    }
    // Rebuilds width from the value under the plain key k1, which holds 1, so width comes back as
    // 1 + 1 = 2. When the keys carry a prefix, k1 is not found and reads 0, so width becomes 1.
    void initWithCoder(KeyedUnarchiver& coder) override { width = coder.decodeInt32(QStringLiteral("k1")) + 1; }
};

// Registers Item under an explicit archive name with pf::Object as its superclass. The name is
// what appears as $classname, and b.protocol marks the class with the coding protocol so it may be
// archived.
PF_DEFINE_CLASS_NAMED(Item, pf::Object, "KeyedArchiverTest.Item")
{
    b.protocol(pf::kCodingProtocol);
}
// OtherItem names Item as its superclass and adds no protocol line of its own.
PF_DEFINE_CLASS_NAMED(OtherItem, Item, "KeyedArchiverTest.OtherItem")
{
}
PF_DEFINE_CLASS_NAMED(Registered, pf::Object, "KeyedArchiverTest.Registered")
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS_NAMED(Transient, pf::Object, "KeyedArchiverTest.Transient")
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS_NAMED(Proxy, pf::Object, "KeyedArchiverTest.Proxy")
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS_NAMED(Thrower, pf::Object, "KeyedArchiverTest.Thrower")
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS_NAMED(Gate, pf::Object, "KeyedArchiverTest.Gate")
{
    b.protocol(pf::kCodingProtocol);
}
// No protocol line here, which is what makes Unmarked unarchivable despite its Coding base.
PF_DEFINE_CLASS_NAMED(Unmarked, pf::Object, "KeyedArchiverTest.Unmarked")
{
}
// The protocol mark is given although MarkedOnly has no Coding base.
PF_DEFINE_CLASS_NAMED(MarkedOnly, pf::Object, "KeyedArchiverTest.MarkedOnly")
{
    b.protocol(pf::kCodingProtocol);
}
// Neither a protocol line nor a Coding base.
PF_DEFINE_CLASS_NAMED(NotCoding, pf::Object, "KeyedArchiverTest.NotCoding")
{
}
PF_DEFINE_CLASS_NAMED(Wide, pf::Object, "KeyedArchiverTest.Wide")
{
    b.protocol(pf::kCodingProtocol);
}

// Must match the name given to Item's class definition; written class names and delegate calls are
// compared against it.
const QString kItemName = QStringLiteral("KeyedArchiverTest.Item");

// Builds a fresh Item with the given child; the default nullptr gives a leaf.
Ref<Item> item(const Ref<pf::Object>& child = nullptr)
{
    auto made = std::make_shared<Item>();
    made->child = child;
    return made;
}

// Wraps an index into $objects as a property-list UID, the form archive references take. uid(0)
// stands for $null, that is, nil.
QVariant uid(quint64 value)
{
    return QVariant::fromValue(pf::PlistUID{value});
}

// Embeds an object in a QVariant so it can sit inside a property-list value such as extra; the
// archiver writes it there as an object reference.
QVariant asValue(const Ref<pf::Object>& object)
{
    return pf::toVariant(object);
}

// Lets go of every reference between the items reachable from `root`, so that a decoded graph
// holding a cycle (anywhere, as damaged archives may put one) is freed.
void breakCycles(const Ref<pf::Object>& root)
{
    // Uses an explicit work list rather than recursion, so long chains do not deepen the call
    // stack.
    QList<Ref<pf::Object>> pending{root};
    // Keyed by raw pointer, so each Item is visited once, even when it is reached along several
    // paths or around a cycle.
    QSet<pf::Object*> seen;
    while (!pending.isEmpty()) {
        const Ref<pf::Object> object = pending.takeLast();
        const auto node = std::dynamic_pointer_cast<Item>(object);
        // Only Items are walked; other classes and null references pushed below are skipped here.
        if (!node || seen.contains(node.get()))
            continue;
        seen.insert(node.get());
        // Null references are pushed as well, and the cast above turns them into skips.
        pending << node->child << node->conditional;
        // Searches extra, including nested lists and maps, so cycles that run through
        // property-list values are found too.
        QList<QVariant> values{node->extra};
        while (!values.isEmpty()) {
            const QVariant value = values.takeLast();
            if (auto inside = pf::objectFromVariant(value))
                pending << inside;
            else if (value.typeId() == QMetaType::QVariantList)
                values << value.toList();
            else if (value.typeId() == QMetaType::QVariantMap)
                values << value.toMap().values();
        }
        // Cleared only after the referenced objects were queued, so they stay alive through
        // pending until their own turn.
        node->child.reset();
        node->conditional.reset();
        node->extra.clear();
    }
}

// Answers null when the variant holds no object or holds an object of another class.
Ref<Item> asItem(const QVariant& value)
{
    return pf::objectCast<Item>(value);
}

// Decodes `data`, expecting success.
Ref<Item> roundTrip(const Ref<pf::Object>& root, PropertyListFormat format = PropertyListFormat::Binary)
{
    // One error serves both steps. Failures are recorded as non-fatal expectations, so the caller
    // still gets a result, null on failure, and decides whether to go on.
    pf::Error error;
    const QByteArray data = KeyedArchiver::archivedData(root, format, &error);
    EXPECT_FALSE(data.isEmpty()) << qPrintable(error.description());
    const Ref<pf::Object> decoded = KeyedUnarchiver::unarchiveObject(data, &error);
    EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
    // The cast answers null when the decoded root is not an Item, which lets callers ASSERT on the
    // result.
    return std::dynamic_pointer_cast<Item>(decoded);
}

// An archive made by hand: `objects` follow "$null", so the first of them has UID 1.
QByteArray handMade(const QVariantList& objects, const QVariantMap& top = {{QStringLiteral("root"), uid(1)}})
{
    // UID 0 always refers to this entry, so a reference of 0 reads as nil.
    QVariantList all{QStringLiteral("$null")};
    all += objects;
    // The same top-level keys and values a real archive has, so only the entries passed in differ
    // from a valid archive.
    const QVariantMap archive{{QStringLiteral("$archiver"), QStringLiteral("pf::KeyedArchiver")},
                              {QStringLiteral("$version"), 100000},
                              {QStringLiteral("$top"), top},
                              {QStringLiteral("$objects"), all}};
    return pf::PropertyList::data(archive, PropertyListFormat::Binary);
}

QVariantMap classEntry(const QString& name)
{
    // Lists only the class and pf::Object. A real archive's chain also has pf::Reflective, so
    // these entries are shorter than the archiver's own.
    return {{QStringLiteral("$classname"), name},
            {QStringLiteral("$classes"), QVariantList{name, QStringLiteral("pf::Object")}}};
}

// An object of class entry `classUid` with the given fields.
QVariantMap objectEntry(quint64 classUid, QVariantMap fields = {})
{
    // Written into the given fields, replacing any $class already there.
    fields.insert(QStringLiteral("$class"), uid(classUid));
    return fields;
}

// Checks the domain, the code and that a localized description exists; the full description is
// printed on a code mismatch.
void expectCoderError(const pf::Error& error, int code)
{
    EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
    EXPECT_EQ(error.code(), code) << qPrintable(error.description());
    EXPECT_FALSE(error.localizedDescription().isEmpty());
}

// Parameterised by archive format, so a round trip runs once in binary and once in XML.
class ArchivingFormat : public testing::TestWithParam<PropertyListFormat> { };

} // namespace

TEST_P(ArchivingFormat, EveryTypedKeyRoundTrips)
{
    const Ref<Item> shared = item();
    shared->text = QStringLiteral("shared");
    // Fixed seconds in UTC, so the comparison does not depend on the local time zone or the
    // current time.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    const Ref<Item> root = item(shared);
    root->flag = true;
    // The extremes of both integer widths check that no bits or sign are lost.
    root->small = std::numeric_limits<qint32>::min();
    root->large = std::numeric_limits<qint64>::max();
    // Neither value is exact in binary, and the equality checks below are exact, so they show
    // floats and doubles survive bit for bit.
    root->single = 1.0f / 3.0f;
    root->real = 0.1 + 0.2;
    root->text = QStringLiteral("Grüße, ✓ & <tags>");
    // The explicit length of 10 keeps the leading NUL and everything after it; the literal alone
    // would end at the first NUL.
    root->data = QByteArray("\0\x01\xff binary", 10);
    root->bytes = QByteArray("\0raw", 4);
    // A value near the bottom of the double range here, and one near the top in the size, check
    // that geometry keeps full precision.
    root->point = QPointF(1.0 / 3.0, -2e-300);
    root->size = QSizeF(1e300, 0.5);
    root->rect = QRectF(-0.1, 0.7, 3.25, 1.0 / 7.0);
    // Keys that look like the archive's own must not be taken for them.
    root->extra = QVariantMap{
        {QStringLiteral("list"),
         QVariantList{1, 2.5, QStringLiteral("s"), QByteArray("d"), true, date, asValue(shared), QVariant()}},
        {QStringLiteral("$class"), QStringLiteral("not a class")},
        {QStringLiteral("CF$UID"), 3},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("object"), asValue(shared)}}}};

    // GetParam() is the format this instance of the suite runs with.
    const Ref<Item> decoded = roundTrip(root, GetParam());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->flag);
    EXPECT_EQ(decoded->small, root->small);
    EXPECT_EQ(decoded->large, root->large);
    EXPECT_EQ(decoded->single, root->single);
    EXPECT_EQ(decoded->real, root->real);
    EXPECT_EQ(decoded->text, root->text);
    EXPECT_EQ(decoded->data, root->data);
    EXPECT_EQ(decoded->bytes, root->bytes);
    EXPECT_EQ(decoded->point.x(), root->point.x());
    EXPECT_EQ(decoded->point.y(), root->point.y());
    EXPECT_EQ(decoded->size.width(), root->size.width());
    EXPECT_EQ(decoded->size.height(), root->size.height());
    // The y coordinate and height are checked on their own before the whole rectangle, so a
    // failure points at the component that drifted.
    EXPECT_EQ(decoded->rect.y(), root->rect.y());
    EXPECT_EQ(decoded->rect.height(), root->rect.height());
    EXPECT_EQ(decoded->rect, root->rect);

    const auto decodedShared = std::dynamic_pointer_cast<Item>(decoded->child);
    ASSERT_TRUE(decodedShared);
    EXPECT_EQ(decodedShared->text, QStringLiteral("shared"));
    // The shared Item had no child, so nil must stay nil.
    EXPECT_FALSE(decodedShared->child);

    const QVariantMap extra = decoded->extra.toMap();
    EXPECT_EQ(extra.value(QStringLiteral("$class")).toString(), QStringLiteral("not a class"));
    EXPECT_EQ(extra.value(QStringLiteral("CF$UID")).toLongLong(), 3);
    const QVariantList list = extra.value(QStringLiteral("list")).toList();
    // Eight entries: the trailing invalid QVariant is kept as an entry rather than dropped.
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_EQ(list[1].toDouble(), 2.5);
    EXPECT_EQ(list[2].toString(), QStringLiteral("s"));
    EXPECT_EQ(list[3].toByteArray(), QByteArray("d"));
    // true must come back as a bool, not as the integer 1.
    EXPECT_EQ(list[4].typeId(), QMetaType::Bool);
    EXPECT_EQ(list[5].toDateTime(), date);
    EXPECT_EQ(asItem(list[6]), decodedShared) << "an object inside a value is the same decoded object";
    EXPECT_FALSE(list[7].isValid());
    EXPECT_EQ(asItem(extra.value(QStringLiteral("nested")).toMap().value(QStringLiteral("object"))), decodedShared);
}

// The name generator gives each format a readable suffix in test names.
INSTANTIATE_TEST_SUITE_P(KeyedArchiver, ArchivingFormat,
                         testing::Values(PropertyListFormat::Binary, PropertyListFormat::XML),
                         [](const testing::TestParamInfo<PropertyListFormat>& info) {
                             return info.param == PropertyListFormat::XML ? "XML" : "Binary";
                         });

TEST(KeyedArchiver, WritesTheDocumentedLayout)
{
    const Ref<Item> root = item();
    root->small = 7;
    // No format is given, so this is the archiver's default format, read back through the generic
    // property-list reader.
    const QVariantMap archive = pf::PropertyList::value(KeyedArchiver::archivedData(root)).toMap();
    EXPECT_EQ(archive.value(QStringLiteral("$archiver")).toString(), QStringLiteral("pf::KeyedArchiver"));
    EXPECT_EQ(archive.value(QStringLiteral("$version")).toLongLong(), 100000);
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    ASSERT_EQ(objects.size(), 3); // "$null", the item and its class
    EXPECT_EQ(objects[0].toString(), QStringLiteral("$null"));
    const auto rootUid =
        archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")).value<pf::PlistUID>();
    // The root's UID is its index in $objects.
    const QVariantMap fields = objects.value(qsizetype(rootUid.value)).toMap();
    EXPECT_EQ(fields.value(QStringLiteral("small")).toLongLong(), 7);
    EXPECT_EQ(fields.value(QStringLiteral("child")).value<pf::PlistUID>().value, 0u) << "nil is $null";
    const QVariantMap cls =
        objects.value(qsizetype(fields.value(QStringLiteral("$class")).value<pf::PlistUID>().value)).toMap();
    EXPECT_EQ(cls.value(QStringLiteral("$classname")).toString(), kItemName);
    // The chain runs from the class up to the root, with pf::Reflective last.
    EXPECT_EQ(cls.value(QStringLiteral("$classes")).toStringList(),
              (QStringList{kItemName, QStringLiteral("pf::Object"), QStringLiteral("pf::Reflective")}));
}

TEST(KeyedArchiver, SharedReferencesStaySharedAndCyclesRoundTrip)
{
    const Ref<Item> shared = item();
    const Ref<Item> other = item(shared);
    const Ref<Item> root = item();
    // shared appears twice and also as the child of other, so shared must come out as one decoded
    // object.
    root->extra = QVariantList{asValue(shared), asValue(shared), asValue(other)};
    // parent <-> child
    const Ref<Item> parent = item();
    const Ref<Item> child = item(parent);
    parent->child = child;
    root->child = parent;

    const QByteArray data = KeyedArchiver::archivedData(root);
    const QVariantList objects = pf::PropertyList::value(data).toMap().value(QStringLiteral("$objects")).toList();
    // The five items are root, shared, other, parent and child; all of them share Item's one class
    // entry.
    EXPECT_EQ(objects.size(), 7) << "five items, one class entry and $null";

    const Ref<Item> decoded = roundTrip(root);
    ASSERT_TRUE(decoded);
    const QVariantList list = decoded->extra.toList();
    ASSERT_EQ(list.size(), 3);
    ASSERT_TRUE(asItem(list[0]));
    // Identity, not equal fields: both references decode to one object.
    EXPECT_EQ(asItem(list[0]), asItem(list[1]));
    EXPECT_EQ(asItem(list[2])->child, asItem(list[0]));

    const auto decodedParent = std::dynamic_pointer_cast<Item>(decoded->child);
    ASSERT_TRUE(decodedParent);
    const auto decodedChild = std::dynamic_pointer_cast<Item>(decodedParent->child);
    ASSERT_TRUE(decodedChild);
    EXPECT_EQ(decodedChild->child, decodedParent);
    decodedChild->child.reset(); // break the cycle
    // The original parent and child hold each other too; resetting one side lets both be freed.
    parent->child.reset();
}

TEST(KeyedArchiver, ConditionalObjectsAreKeptOnlyWhenEncodedUnconditionally)
{
    const Ref<Item> target = item();
    target->text = QStringLiteral("target");

    // Encoded unconditionally after the conditional reference (Item writes "conditional" first).
    const Ref<Item> kept = item(target);
    kept->conditional = target;
    // Item encodes conditional before child, so when the conditional reference is met, target has
    // not been encoded yet.
    const Ref<Item> decodedKept = roundTrip(kept);
    ASSERT_TRUE(decodedKept && decodedKept->child);
    // Both fields must point at the one decoded target.
    EXPECT_EQ(decodedKept->conditional, decodedKept->child);

    // Encoded unconditionally elsewhere in the graph, before the conditional reference.
    const Ref<Item> root = item(target);
    root->extra = QVariantList{asValue(item())};
    asItem(root->extra.toList()[0])->conditional = target;
    const Ref<Item> decodedRoot = roundTrip(root);
    ASSERT_TRUE(decodedRoot);
    // The Item inside extra resolves its conditional to the same object as the root's child.
    EXPECT_EQ(asItem(decodedRoot->extra.toList().value(0))->conditional, decodedRoot->child);

    // Never encoded unconditionally: nil, and not in the archive at all.
    const Ref<Item> dropped = item();
    dropped->conditional = target;
    const QByteArray data = KeyedArchiver::archivedData(dropped);
    // Three entries: $null, dropped and its class. target is left out entirely, not just written
    // and ignored.
    EXPECT_EQ(pf::PropertyList::value(data).toMap().value(QStringLiteral("$objects")).toList().size(), 3);
    const Ref<Item> decodedDropped = roundTrip(dropped);
    ASSERT_TRUE(decodedDropped);
    EXPECT_FALSE(decodedDropped->conditional);

    // At the top of the archive too.
    KeyedArchiver archiver;
    archiver.encodeConditionalObject(target, QStringLiteral("maybe"));
    // dropped is never encoded unconditionally in this archiver, so its key is written but
    // resolves to nil.
    archiver.encodeConditionalObject(dropped, QStringLiteral("never"));
    archiver.encodeObject(target, QStringLiteral("root"));
    KeyedUnarchiver unarchiver(archiver.encodedData());
    const Ref<pf::Object> decodedTarget = unarchiver.decodeObjectForKey(QStringLiteral("root"));
    EXPECT_TRUE(decodedTarget);
    EXPECT_EQ(unarchiver.decodeObjectForKey(QStringLiteral("maybe")), decodedTarget);
    // The key exists in the archive even though its object does not.
    EXPECT_TRUE(unarchiver.containsValueForKey(QStringLiteral("never")));
    EXPECT_FALSE(unarchiver.decodeObjectForKey(QStringLiteral("never")));
    EXPECT_TRUE(unarchiver.error().isNull());
}

TEST(KeyedArchiver, ReplacementsBeforeEncoding)
{
    const auto proxy = std::make_shared<Proxy>();
    proxy->standIn->text = QStringLiteral("stand-in");
    // The root's child is a Transient, whose null replacement encodes as nil.
    const Ref<Item> root = item(std::make_shared<Transient>());
    // The proxy, to be replaced by its standIn, a second Transient to become nil, and the standIn
    // itself, which is the proxy's replacement.
    root->extra = QVariantList{asValue(proxy), asValue(std::make_shared<Transient>()), asValue(proxy->standIn)};
    // Each reference to the proxy, the conditional one included, is replaced by its standIn, and
    // that standIn is also encoded unconditionally.
    root->conditional = proxy; // kept: its replacement is encoded

    const Ref<Item> decoded = roundTrip(root);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->child) << "a transient object becomes nil";
    const QVariantList list = decoded->extra.toList();
    ASSERT_EQ(list.size(), 3);
    ASSERT_TRUE(asItem(list[0]));
    EXPECT_EQ(asItem(list[0])->text, QStringLiteral("stand-in"));
    // An object inside a value that encodes as nil comes back as an invalid QVariant.
    EXPECT_FALSE(list[1].isValid());
    EXPECT_EQ(asItem(list[2]), asItem(list[0])) << "the stand-in and the proxy are one object";
    EXPECT_EQ(decoded->conditional, asItem(list[0]));
}

TEST(KeyedArchiver, ProgrammingErrorsRaise)
{
    // Runs one encode on a fresh archiver and answers the name of the pf::Exception it raised, or
    // an empty string when nothing was raised.
    auto raisedName = [](const std::function<void(KeyedArchiver&)>& encode) {
        KeyedArchiver archiver;
        try {
            encode(archiver);
        } catch (const pf::Exception& exception) {
            return exception.name();
        }
        return QString();
    };
    // The same key twice in one object raises even when the second value has another type.
    EXPECT_EQ(raisedName([](KeyedArchiver& a) {
                  a.encodeInt32(1, QStringLiteral("k"));
                  a.encodeString(QStringLiteral("x"), QStringLiteral("k"));
              }),
              pf::NSInvalidArchiveOperationException);
    EXPECT_EQ(raisedName([](KeyedArchiver& a) { a.encodeObject(std::make_shared<NotCoding>(), QStringLiteral("k")); }),
              pf::NSInvalidArgumentException);
    // Unmarked has the Coding methods but lacks the mark, which is enough to be refused.
    EXPECT_EQ(raisedName([](KeyedArchiver& a) { a.encodeObject(std::make_shared<Unmarked>(), QStringLiteral("k")); }),
              pf::NSInvalidArgumentException);
    // A conditional reference is checked when it is made, not only when its object is written.
    EXPECT_EQ(raisedName([](KeyedArchiver& a) {
                  a.encodeConditionalObject(std::make_shared<NotCoding>(), QStringLiteral("k"));
              }),
              pf::NSInvalidArgumentException);
    // Objects nested inside a property-list value are checked as well.
    EXPECT_EQ(raisedName([](KeyedArchiver& a) {
                  a.encodePropertyListValue(QVariantList{asValue(std::make_shared<NotCoding>())}, QStringLiteral("k"));
              }),
              pf::NSInvalidArgumentException);
    // QPoint is not a property-list type, so the value is refused as an argument.
    EXPECT_EQ(
        raisedName([](KeyedArchiver& a) { a.encodePropertyListValue(QVariant(QPoint(1, 2)), QStringLiteral("k")); }),
        pf::NSInvalidArgumentException);
    // Once the archive is finished, any further encode raises.
    EXPECT_EQ(raisedName([](KeyedArchiver& a) {
                  a.finishEncoding();
                  a.encodeBool(true, QStringLiteral("late"));
              }),
              pf::NSInvalidArchiveOperationException);
}

TEST(KeyedArchiver, AKeyTwiceRaisesHoweverManyKeysTheObjectHas)
{
    // Answers true only for the invalid-archive-operation exception. Another pf::Exception answers
    // false, and other exception types propagate.
    auto raises = [](const Ref<pf::Object>& root) {
        try {
            KeyedArchiver::archivedData(root);
        } catch (const pf::Exception& exception) {
            return exception.name() == pf::NSInvalidArchiveOperationException;
        }
        return false;
    };
    // Key counts from small to well beyond two dozen, so the duplicate check is tried on each side
    // of 24 as well as at 24 itself.
    for (int width : {3, 23, 24, 25, 60}) {
        SCOPED_TRACE(width);
        auto wide = std::make_shared<Wide>();
        wide->width = width;
        for (int i = 0; i < 3; ++i) {
            auto sibling = std::make_shared<Wide>();
            sibling->width = width; // the same keys in other objects are no repeat
            wide->children.append(sibling);
        }
        EXPECT_FALSE(raises(wide));
        // Repeating either the first or the last generated key must raise.
        for (const QString& key : {QStringLiteral("k0"), QStringLiteral("k%1").arg(width - 1)}) {
            wide->repeated = key;
            EXPECT_TRUE(raises(wide)) << qPrintable(key);
        }
        // k(width) is one past the last generated key, so it is a new key and writing it is
        // allowed.
        wide->repeated = QStringLiteral("k%1").arg(width);
        EXPECT_FALSE(raises(wide));
    }
    // At the top of the archive too, and after objects were encoded in between.
    KeyedArchiver archiver;
    // Thirty integer keys interleaved with thirty objects, so encoding an object in between must
    // not make the top level forget the keys it already has.
    for (int i = 0; i < 30; ++i) {
        archiver.encodeInt32(i, QStringLiteral("k%1").arg(i));
        archiver.encodeObject(item(), QStringLiteral("o%1").arg(i));
    }
    EXPECT_THROW(archiver.encodeBool(true, QStringLiteral("k0")), pf::Exception);
    // Object keys count as keys too, so a bool under an object's key is a repeat.
    EXPECT_THROW(archiver.encodeBool(true, QStringLiteral("o29")), pf::Exception);
    EXPECT_NO_THROW(archiver.encodeBool(true, QStringLiteral("k30")));
}

// Another writer may repeat a key in one dictionary; the later value counts, however the
// archive is read.
TEST(KeyedArchiver, ARepeatedKeyReadsAsItsLastValue)
{
    // Built with the binary writer because a QVariantMap cannot hold one key twice.
    pf::BinaryPropertyListWriter writer(pf::kMaxPropertyListDepth);
    // A dictionary of four entries, whose references are set by index: keys at 0 to 3 and values
    // at 4 to 7, each value four places after its key.
    const quint64 root = writer.addDictionary(4);
    // The writer takes strings at the same place for the same text, so they outlive it.
    const QString rootKeys[] = {QStringLiteral("$archiver"), QStringLiteral("$objects"), QStringLiteral("$top"),
                                QStringLiteral("$version")};
    for (int i = 0; i < 4; ++i)
        writer.setReference(root, quint64(i), writer.addString(rootKeys[i]));
    writer.setReference(root, 4, writer.addString(QStringLiteral("pf::KeyedArchiver")));
    // Three entries: $null, the object and its class.
    const quint64 objects = writer.addArray(3);
    writer.setReference(root, 5, objects);
    writer.setReference(objects, 0, writer.addString(QStringLiteral("$null")));
    // Keys at 0 to 2 and values at 3 to 5: $class refers to UID 2, the first "small" holds 1 and
    // the repeat holds 2.
    const quint64 object = writer.addDictionary(3);
    writer.setReference(objects, 1, object);
    const QString keys[] = {QStringLiteral("$class"), QStringLiteral("small"), QStringLiteral("small")};
    for (int i = 0; i < 3; ++i)
        writer.setReference(object, quint64(i), writer.addString(keys[i]));
    writer.setReference(object, 3, writer.addUid(2));
    writer.setReference(object, 4, writer.addInteger(1));
    writer.setReference(object, 5, writer.addInteger(2));
    const QVariant description = classEntry(kItemName);
    writer.setReference(objects, 2, writer.addValue(description, 2));
    const quint64 top = writer.addDictionary(1);
    writer.setReference(top, 0, writer.addString(QStringLiteral("root")));
    writer.setReference(top, 1, writer.addUid(1));
    writer.setReference(root, 6, top);
    writer.setReference(root, 7, writer.addInteger(100000));
    const QByteArray data = writer.write();

    const QVariantList read = pf::PropertyList::value(data).toMap().value(QStringLiteral("$objects")).toList();
    // The generic reader keeps the later value, 2.
    EXPECT_EQ(read.value(1).toMap().value(QStringLiteral("small")).toLongLong(), 2);
    pf::Error error;
    const auto decoded = std::dynamic_pointer_cast<Item>(KeyedUnarchiver::unarchiveObject(data, &error));
    ASSERT_TRUE(decoded) << qPrintable(error.description());
    // The unarchiver must agree with the generic reader and also answer 2.
    EXPECT_EQ(decoded->small, 2);
}

// An object decoded while another is being read (its first value here) must leave every value
// of the outer object as it was, whichever of them the outer one reads afterwards.
TEST(KeyedArchiver, AnObjectReadsItsOwnValuesAfterDecodingAnother)
{
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        SCOPED_TRACE(int(format));
        auto inner = std::make_shared<Item>();
        inner->text = QStringLiteral("inner");
        inner->large = 2;
        auto outer = std::make_shared<Item>();
        outer->text = QStringLiteral("outer");
        outer->large = 1;
        outer->small = 3;
        // inner is both the conditional and the child. Item reads conditional first, so inner is
        // decoded before any of outer's own values are read.
        outer->conditional = inner;
        outer->child = inner;
        pf::Error error;
        const auto read = std::dynamic_pointer_cast<Item>(
            KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(outer, format), &error));
        ASSERT_TRUE(read) << qPrintable(error.description());
        EXPECT_EQ(read->text, QStringLiteral("outer"));
        EXPECT_EQ(read->large, 1);
        EXPECT_EQ(read->small, 3);
        const auto child = std::dynamic_pointer_cast<Item>(read->child);
        ASSERT_TRUE(child);
        // The conditional and the child resolve to the same decoded inner.
        EXPECT_EQ(read->conditional, read->child);
        EXPECT_EQ(child->text, QStringLiteral("inner"));
        EXPECT_EQ(child->large, 2);
    }
}

// Keys are looked up by the texts met so far: a key no object had when it was first asked for
// must still be found in an object read after that, and a key one object has must not be
// found in the next object, which lacks it.
TEST(KeyedArchiver, EachObjectAnswersForItsOwnKeys)
{
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        SCOPED_TRACE(int(format));
        auto first = std::make_shared<Item>();
        auto second = std::make_shared<Item>();
        // Only the middle Item carries extra, the one key that differs among the three objects.
        second->extra = QVariant(qlonglong(7));
        auto third = std::make_shared<Item>();
        KeyedArchiver archiver(format);
        archiver.encodePropertyListValue(
            QVariantList{pf::toVariant(first), pf::toVariant(second), pf::toVariant(third)}, QStringLiteral("items"));
        const QByteArray data = archiver.encodedData();
        KeyedUnarchiver unarchiver(data);
        const QVariantList items = unarchiver.decodePropertyListValue(QStringLiteral("items")).toList();
        ASSERT_EQ(items.size(), 3);
        const auto read = [&](int i) { return pf::objectCast<Item>(items[i]); };
        ASSERT_TRUE(read(0) && read(1) && read(2));
        EXPECT_FALSE(read(0)->extra.isValid());
        EXPECT_EQ(read(1)->extra.toLongLong(), 7);
        EXPECT_FALSE(read(2)->extra.isValid());
    }
}

// A list read as objects keeps its objects in order, repeats included, and leaves out what is
// not an object; anything but a list reads as no objects.
TEST(KeyedArchiver, ObjectListsKeepTheirObjectsInOrder)
{
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        SCOPED_TRACE(int(format));
        auto first = std::make_shared<Item>();
        first->small = 1;
        auto nested = std::make_shared<Item>();
        auto last = std::make_shared<Item>();
        last->small = 3;
        KeyedArchiver archiver(format);
        // Six entries: first, a string, a nested list holding an object, first again, an integer
        // and last.
        archiver.encodePropertyListValue(QVariantList{pf::toVariant(first), QStringLiteral("text"),
                                                      QVariantList{pf::toVariant(nested)}, pf::toVariant(first),
                                                      qlonglong(4), pf::toVariant(last)},
                                         QStringLiteral("items"));
        // A key holding a single object rather than a list, to check that decodeObjectList refuses
        // it.
        archiver.encodeObject(first, QStringLiteral("one"));
        archiver.encodeString(QStringLiteral("words"), QStringLiteral("text"));
        const QByteArray data = archiver.encodedData();
        KeyedUnarchiver unarchiver(data);
        const QList<Ref<pf::Object>> items = unarchiver.decodeObjectList(QStringLiteral("items"));
        // Three objects: first, first again and last. The string, the integer and the nested list
        // with its object are left out.
        ASSERT_EQ(items.size(), 3);
        const auto read = [&](int i) { return std::dynamic_pointer_cast<Item>(items[i]); };
        ASSERT_TRUE(read(0) && read(1) && read(2));
        EXPECT_EQ(read(0), read(1));
        EXPECT_EQ(read(0)->small, 1);
        EXPECT_EQ(read(2)->small, 3);
        // A single object, a string or a missing key each read as an empty list.
        EXPECT_TRUE(unarchiver.decodeObjectList(QStringLiteral("one")).isEmpty());
        EXPECT_TRUE(unarchiver.decodeObjectList(QStringLiteral("text")).isEmpty());
        EXPECT_TRUE(unarchiver.decodeObjectList(QStringLiteral("missing")).isEmpty());
        // None of these mismatches records an error.
        EXPECT_TRUE(unarchiver.error().isNull());
    }
}

// A large archive's tables are let go of apart from the objects: what was read outlives the
// unarchiver whole.
TEST(KeyedArchiver, ObjectsOfALargeArchiveOutliveTheUnarchiver)
{
    constexpr int kCount = 70000;
    QVariantList stored;
    for (int i = 0; i < kCount; ++i) {
        auto item = std::make_shared<Item>();
        item->small = i;
        item->text = QString::number(i);
        stored.append(pf::toVariant(item));
    }
    KeyedArchiver archiver(PropertyListFormat::Binary);
    archiver.encodePropertyListValue(stored, QStringLiteral("items"));
    QList<Ref<pf::Object>> items;
    {
        KeyedUnarchiver unarchiver(archiver.encodedData());
        items = unarchiver.decodeObjectList(QStringLiteral("items"));
        // An ASSERT here leaves the test early, with the unarchiver still in scope.
        ASSERT_TRUE(unarchiver.error().isNull());
    }
    ASSERT_EQ(items.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const auto item = std::dynamic_pointer_cast<Item>(items[i]);
        ASSERT_TRUE(item);
        ASSERT_EQ(item->small, i);
        ASSERT_EQ(item->text, QString::number(i));
    }
}

TEST(KeyedArchiver, KeysLikeTheArchivesOwnAreEscapedInObjectsAndAtTheTop)
{
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        auto wide = std::make_shared<Wide>();
        wide->width = 2;
        // With this prefix the object's keys are $k0 and $k1.
        wide->prefix = QStringLiteral("$");
        KeyedArchiver archiver(format);
        archiver.encodeInt32(5, QStringLiteral("$class"));
        archiver.encodeInt32(6, QStringLiteral("CF$UID"));
        archiver.encodeObject(wide, QStringLiteral("root"));
        const QByteArray data = archiver.encodedData();

        const QVariantMap archive = pf::PropertyList::value(data).toMap();
        const QVariantMap top = archive.value(QStringLiteral("$top")).toMap();
        // Top-level keys starting with "$" get one more "$" in front: $class is stored as $$class.
        EXPECT_EQ(top.value(QStringLiteral("$$class")).toLongLong(), 5);
        // CF$UID does not start with "$", yet it is escaped as well, to $CF$UID.
        EXPECT_EQ(top.value(QStringLiteral("$CF$UID")).toLongLong(), 6);
        const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
        const QVariantMap fields =
            objects.value(qsizetype(top.value(QStringLiteral("root")).value<pf::PlistUID>().value)).toMap();
        // $k1 is stored as $$k1 and holds 1.
        EXPECT_EQ(fields.value(QStringLiteral("$$k1")).toLongLong(), 1);
        EXPECT_TRUE(fields.value(QStringLiteral("$class")).canConvert<pf::PlistUID>())
            << "the class reference is intact";

        KeyedUnarchiver unarchiver(data);
        // Reading by the unescaped key finds the escaped entry.
        EXPECT_EQ(unarchiver.decodeInt32(QStringLiteral("$class")), 5);
        EXPECT_EQ(unarchiver.decodeInt32(QStringLiteral("CF$UID")), 6);
        EXPECT_TRUE(unarchiver.decodeObjectOfClass<Wide>(QStringLiteral("root")));
        EXPECT_TRUE(unarchiver.error().isNull()) << qPrintable(unarchiver.error().description());
    }
}

// The binary archive is written straight from the encoded values; the generic property-list
// path must read it as the same archive the XML form gives, and write it back to the same bytes.
TEST(KeyedArchiver, BinaryArchivesMatchTheGenericPropertyListPath)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const Ref<Item> shared = item();
    shared->text = QStringLiteral("a text long enough not to be shared by its bytes");
    const auto proxy = std::make_shared<Proxy>();
    const Ref<Item> root = item(shared);
    QVariantList members;
    // Enough objects that references and offsets take two bytes, and values that repeat.
    for (int i = 0; i < 400; ++i) {
        // Two members in three hold shared as their child, and every third has none.
        const Ref<Item> member = item(i % 3 ? shared : nullptr);
        member->flag = i % 2;
        member->small = i % 5 - 2;
        // Every seventh member holds -1. The rest hold i shifted up 40 bits, which needs more than
        // 32 bits.
        member->large = i % 7 ? qint64(i) << 40 : -1;
        member->single = float(i) / 8;
        // Every fourth member holds infinity, which both formats must carry.
        member->real = i % 4 ? 0.5 : std::numeric_limits<double>::infinity();
        member->text = i % 6 ? QStringLiteral("item %1").arg(i % 10) : QStringLiteral("Grüße %1").arg(i);
        // The data grows from 0 to 39 bytes, each byte equal to char(i).
        member->data = QByteArray(i % 40, char(i));
        member->point = QPointF(i, -i);
        member->size = QSizeF(i % 3, 2);
        member->rect = QRectF(0, i, 1.5, i % 2);
        // Odd members point conditionally at shared, which is encoded. Even members point at a
        // fresh Item that nothing encodes, so theirs decodes as nil.
        member->conditional = i % 2 ? Ref<pf::Object>(shared) : Ref<pf::Object>(item());
        // Members 1, 101, 201 and 301 embed a Wide. The map below only touches multiples of 50, so
        // the two never meet.
        if (i % 100 == 1) {
            // Keys too long to share: written again in every object that has them.
            auto wide = std::make_shared<Wide>();
            wide->width = 3;
            wide->prefix = QStringLiteral("a key long enough not to be shared, ");
            member->extra = asValue(wide);
        }
        if (i % 50 == 0)
            member->extra = QVariantMap{
                {QStringLiteral("$class"), QStringLiteral("escaped")},
                {QStringLiteral("when"), date},
                {QStringLiteral("list"), QVariantList{asValue(proxy), i, QStringList{QStringLiteral("a")}}}};
        members.append(asValue(member));
    }
    root->extra = members;
    // The conditional reference to the proxy is kept, because its replacement is encoded through
    // the members' lists.
    root->conditional = proxy;

    pf::Error error;
    const QByteArray binary = KeyedArchiver::archivedData(root, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(binary.isEmpty()) << qPrintable(error.description());
    const QVariant tree = pf::PropertyList::value(binary, nullptr, &error);
    ASSERT_TRUE(error.isNull()) << qPrintable(error.description());
    const QVariant fromXml = pf::PropertyList::value(KeyedArchiver::archivedData(root, PropertyListFormat::XML));
    // Equal trees mean the binary and the XML archive hold the same values.
    EXPECT_TRUE(tree == fromXml) << "the binary and XML forms hold different archives";
    // Writing the parsed tree again with the generic writer must give back the archiver's bytes
    // exactly.
    EXPECT_TRUE(pf::PropertyList::data(tree, PropertyListFormat::Binary) == binary)
        << "the generic writer lays the same archive out differently";

    const auto decoded = std::dynamic_pointer_cast<Item>(KeyedUnarchiver::unarchiveObject(binary, &error));
    ASSERT_TRUE(decoded) << qPrintable(error.description());
    const QVariantList list = decoded->extra.toList();
    ASSERT_EQ(list.size(), 400);
    // Member 7 has rect (0, 7, 1.5, 7 % 2 = 1).
    EXPECT_EQ(asItem(list[7])->rect, QRectF(0, 7, 1.5, 1));
    // 7 is odd, so its conditional is shared, the same object as the root's decoded child.
    EXPECT_EQ(asItem(list[7])->conditional, decoded->child);
    // 8 is even, so its conditional was a fresh Item that nothing encoded, and it decodes as nil.
    EXPECT_FALSE(asItem(list[8])->conditional);
    // 12 % 6 is 0, so member 12 took the "Grüße %1" text with i = 12.
    EXPECT_EQ(asItem(list[12])->text, QStringLiteral("Grüße 12"));
    // Clears the references between the decoded Items before they go out of scope.
    breakCycles(decoded);
}

// Enough members for the list to be written out while they are still being encoded.
QVariantList manyMembers(int count)
{
    QVariantList members;
    for (int i = 0; i < count; ++i) {
        const Ref<Item> member = item();
        // small runs through 0 to 4, so the member objects repeat values.
        member->small = i % 5;
        // Strings equal to the archive's own, which are written before any entry.
        member->text = i % 3 == 0 ? QStringLiteral("$top")
                                  : (i % 3 == 1 ? QStringLiteral("pf::KeyedArchiver") : QStringLiteral("t%1").arg(i));
        // A point unique to each member, since x is the index.
        member->point = QPointF(i, 1);
        members.append(asValue(member));
    }
    return members;
}

// A large archive is written out while its objects are still being encoded; it must come out as
// the generic path writes it, with conditional references resolved whether their object was
// encoded before, is encoded later, is replaced or is never encoded, and with keys first met
// after writing began.
TEST(KeyedArchiver, ArchivesWrittenWhileEncodingMatchTheGenericPropertyListPath)
{
    // The count is large enough that the list is written out while its members are still being
    // encoded.
    const int count = 20000;
    const QVariantList members = manyMembers(count);
    const auto proxy = std::make_shared<Proxy>();
    for (int i = 0; i < count; ++i) {
        Item& member = *asItem(members[i]);
        // Member i points seven places ahead, wrapping at the end. Most targets are encoded later,
        // the last seven earlier; member 5, for example, points at member 12.
        if (i % 5 == 0) {
            member.conditional = asItem(members[(i + 7) % count]);
        } else if (i % 5 == 1) {
            member.conditional = item();
        } else if (i % 5 == 2) {
            // Reached only as the child of a member 3,000 places on (or, near the end, before).
            const Ref<Item> target = item();
            member.conditional = target;
            // For member 7 the target is member 3007's child. For member 19997 it is (19997 +
            // 3000) % 20000 = 2997.
            asItem(members[(i + 3000) % count])->child = target;
        } else if (i % 500 == 3) {
            member.conditional = proxy;
        }
    }
    // The last ten members each embed a Wide with a prefix of its own, so their keys are first met
    // after the writing began.
    for (int i = count - 10; i < count; ++i) {
        auto wide = std::make_shared<Wide>();
        wide->width = 2;
        wide->prefix = QStringLiteral("$a%1 ").arg(i);
        asItem(members[i])->extra = asValue(wide);
    }
    // The root's child is the proxy, so the standIn is encoded. Member 503's conditional, also the
    // proxy, must resolve to that same object.
    const Ref<Item> root = item(proxy);
    root->extra = members;

    pf::Error error;
    const QByteArray binary = KeyedArchiver::archivedData(root, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(binary.isEmpty()) << qPrintable(error.description());
    const QVariant tree = pf::PropertyList::value(binary, nullptr, &error);
    ASSERT_TRUE(error.isNull()) << qPrintable(error.description());
    EXPECT_TRUE(tree == pf::PropertyList::value(KeyedArchiver::archivedData(root, PropertyListFormat::XML)))
        << "the binary and XML forms hold different archives";
    EXPECT_TRUE(pf::PropertyList::data(tree, PropertyListFormat::Binary) == binary)
        << "the generic writer lays the same archive out differently";

    const auto decoded = std::dynamic_pointer_cast<Item>(KeyedUnarchiver::unarchiveObject(binary, &error));
    ASSERT_TRUE(decoded) << qPrintable(error.description());
    const QVariantList list = decoded->extra.toList();
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(asItem(list[5])->conditional, asItem(list[12]));
    EXPECT_FALSE(asItem(list[6])->conditional);
    EXPECT_TRUE(asItem(list[7])->conditional);
    EXPECT_EQ(asItem(list[7])->conditional, asItem(list[3007])->child);
    EXPECT_EQ(asItem(list[19997])->conditional, asItem(list[2997])->child);
    EXPECT_EQ(asItem(list[503])->conditional, decoded->child) << "a replaced object stands for its replacement";
    // Member 0 holds the text "$top", which must not be confused with the archive's own string.
    EXPECT_EQ(asItem(list[0])->text, QStringLiteral("$top"));
    EXPECT_EQ(asItem(list[1])->text, QStringLiteral("pf::KeyedArchiver"));
    breakCycles(decoded);
}

// An object that cannot be archived, met while the list is being written out, fails the archive
// as it does a small one; the writing stops with the archiver.
TEST(KeyedArchiver, RaisingWhileTheListIsWrittenOutFailsTheArchive)
{
    const QVariantList members = manyMembers(20000);
    // An unarchivable child far into the list, met only after the writing has started.
    asItem(members[19000])->child = std::make_shared<Unmarked>();
    const Ref<Item> root = item();
    root->extra = members;
    EXPECT_THROW(KeyedArchiver::archivedData(root), pf::Exception);
    // Finishing the archive regardless writes nothing.
    KeyedArchiver archiver;
    // Encoding the root by hand raises just as archivedData did.
    EXPECT_THROW(archiver.encodeObject(root, KeyedArchiver::kRootKey), pf::Exception);
    pf::Error error;
    // Finishing after the failed encode gives no data, and reports an error instead.
    EXPECT_TRUE(archiver.encodedData(&error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

TEST(KeyedArchiver, ValuesAPropertyListCannotHoldFailWithAnError)
{
    const Ref<Item> root = item();
    // The explicit length keeps the NUL inside the string; the text is 10 characters.
    root->text = QString::fromUtf8("nul\0inside", 10);
    pf::Error error;
    EXPECT_TRUE(KeyedArchiver::archivedData(root, PropertyListFormat::Binary, &error).isEmpty());
    expectCoderError(error, pf::kErrorCoderInvalidValue);
    // The archiver's error wraps an underlying error that describes the failure in more detail.
    EXPECT_FALSE(error.underlyingError().isNull());
}

TEST(KeyedArchiver, ClassNamesAreSubstitutedWhenWritingAndReading)
{
    const QString legacy = QStringLiteral("KeyedArchiverTest.LegacyItem");
    // A class-wide name, used by every archiver that has no name of its own for Item.
    KeyedArchiver::setClassNameForClassGlobal(QStringLiteral("KeyedArchiverTest.GlobalName"), Item::staticClass());
    KeyedArchiver archiver;
    archiver.setClassNameForClass(legacy, Item::staticClass()); // wins over the class-wide name
    archiver.encodeObject(item(), QStringLiteral("root"));
    const QByteArray data = archiver.encodedData();
    // An empty name takes the class-wide mapping back before any check, so later tests see the
    // registered name.
    KeyedArchiver::setClassNameForClassGlobal(QString(), Item::staticClass());
    EXPECT_TRUE(data.contains(legacy.toUtf8()));
    EXPECT_FALSE(data.contains("GlobalName"));
    EXPECT_FALSE(data.contains(kItemName.toUtf8() + '\0')); // only as a prefix of the legacy name

    pf::Error error;
    // Decoding fails because no class is registered under the legacy name yet.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(data, &error)) << "no class answers the legacy name";
    expectCoderError(error, pf::kErrorCoderInvalidValue);
    EXPECT_TRUE(error.localizedDescription().contains(legacy));

    // A process-wide mapping on the decoding side, from the legacy name to Item.
    KeyedUnarchiver::setClassForClassName(&Item::staticClass(), legacy);
    error = {};
    const Ref<pf::Object> global = KeyedUnarchiver::unarchiveObject(data, &error);
    EXPECT_TRUE(global && global->isMemberOf(Item::staticClass())) << qPrintable(error.description());

    KeyedUnarchiver own(data);
    own.setClass(&OtherItem::staticClass(), legacy); // consulted before the class-wide table
    EXPECT_TRUE(own.decodeObjectForKey(QStringLiteral("root"))->isMemberOf(OtherItem::staticClass()));
    // Taken back so later tests are not affected.
    KeyedUnarchiver::setClassForClassName(nullptr, legacy);
}

// Names are looked up for each object as it is encoded: a mapping made between two objects
// applies to the later one, and one taken back no longer applies.
TEST(KeyedArchiver, ClassNamesMappedWhileEncodingApplyFromTheNextObject)
{
    const QString own = QStringLiteral("KeyedArchiverTest.OwnLater");
    const QString global = QStringLiteral("KeyedArchiverTest.GlobalLater");
    KeyedArchiver archiver;
    // No mapping exists yet, so the registered name is written.
    archiver.encodeObject(item(), QStringLiteral("first"));
    KeyedArchiver::setClassNameForClassGlobal(global, Item::staticClass());
    archiver.encodeObject(item(), QStringLiteral("second"));
    archiver.setClassNameForClass(own, Item::staticClass());
    archiver.encodeObject(item(), QStringLiteral("third"));
    // An empty name takes the per-archiver mapping back, so the class-wide one applies again.
    archiver.setClassNameForClass(QString(), Item::staticClass());
    archiver.encodeObject(item(), QStringLiteral("fourth"));
    KeyedArchiver::setClassNameForClassGlobal(QString(), Item::staticClass());
    archiver.encodeObject(item(), QStringLiteral("fifth"));

    const QVariantMap archive = pf::PropertyList::value(archiver.encodedData()).toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    const QVariantMap top = archive.value(QStringLiteral("$top")).toMap();
    auto classNameOf = [&](const char* key) {
        const QVariantMap object =
            objects.value(int(top.value(QString::fromLatin1(key)).value<pf::PlistUID>().value)).toMap();
        const quint64 cls = object.value(QStringLiteral("$class")).value<pf::PlistUID>().value;
        return objects.value(int(cls)).toMap().value(QStringLiteral("$classname")).toString();
    };
    // Class names expected in order: the registered name, the global name, the own name (which
    // wins over the global one), the global name again, and finally the registered name.
    EXPECT_EQ(classNameOf("first"), kItemName);
    EXPECT_EQ(classNameOf("second"), global);
    EXPECT_EQ(classNameOf("third"), own);
    EXPECT_EQ(classNameOf("fourth"), global);
    EXPECT_EQ(classNameOf("fifth"), kItemName);
}

namespace {

class RecordingDelegate : public KeyedUnarchiver::Delegate {
public:
    // An ordered log of the hooks called, which the test compares as a whole.
    QStringList calls;
    // The class handed back for an unknown name; null by default.
    pf::Class* answer = nullptr;
    // The class chain given with the last unknown name.
    QStringList classNames;
    void unarchiverWillStart(KeyedUnarchiver&) override { calls << QStringLiteral("start"); }
    void unarchiverDidFinish(KeyedUnarchiver&) override { calls << QStringLiteral("finish"); }
    pf::Class* cannotDecodeObjectOfClassName(KeyedUnarchiver&, const QString& name, const QStringList& names) override
    {
        calls << QStringLiteral("cannot ") + name;
        classNames = names;
        return answer;
    }
    Ref<pf::Object> didDecodeObject(KeyedUnarchiver&, const Ref<pf::Object>& object) override
    {
        calls << QStringLiteral("decoded ") + object->className();
        // An Item whose text is "swap" is replaced by a new empty Item; every other object passes
        // through unchanged.
        if (auto decoded = std::dynamic_pointer_cast<Item>(object); decoded && decoded->text == QStringLiteral("swap"))
            return item();
        return object;
    }
};

} // namespace

TEST(KeyedArchiver, DelegateHooksSubstituteAndReplace)
{
    const QString unknown = QStringLiteral("KeyedArchiverTest.Unknown");
    const Ref<Item> swapped = item();
    swapped->text = QStringLiteral("swap");
    const Ref<Item> root = item(swapped);
    root->extra = QVariantList{asValue(swapped)};
    KeyedArchiver archiver;
    // Writing Item under a name no class has makes the unarchiver ask the delegate.
    archiver.setClassNameForClass(unknown, Item::staticClass());
    archiver.encodeObject(root, QStringLiteral("root"));
    const QByteArray data = archiver.encodedData();

    RecordingDelegate delegate;
    delegate.answer = &Item::staticClass();
    KeyedUnarchiver unarchiver(data);
    unarchiver.setDelegate(&delegate);
    const auto decoded = std::dynamic_pointer_cast<Item>(unarchiver.decodeObjectForKey(QStringLiteral("root")));
    // Called twice, while the expected log has a single "finish", so the second call adds nothing.
    unarchiver.finishDecoding();
    unarchiver.finishDecoding();
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(unarchiver.error().isNull()) << qPrintable(unarchiver.error().description());
    // Expected: start, one request for the unknown name (root and swapped share one class entry),
    // one "decoded" per object, and finish.
    EXPECT_EQ(delegate.calls,
              (QStringList{QStringLiteral("start"), QStringLiteral("cannot ") + unknown,
                           QStringLiteral("decoded ") + kItemName, QStringLiteral("decoded ") + kItemName,
                           QStringLiteral("finish")}));
    EXPECT_EQ(delegate.classNames,
              (QStringList{unknown, QStringLiteral("pf::Object"), QStringLiteral("pf::Reflective")}));
    ASSERT_TRUE(decoded->child);
    EXPECT_TRUE(std::dynamic_pointer_cast<Item>(decoded->child)->text.isEmpty()) << "the delegate's replacement";
    // The second reference to swapped, inside extra, gets the same replacement.
    EXPECT_EQ(asItem(decoded->extra.toList().value(0)), decoded->child);

    // A delegate that answers a class that may not be unarchived does not get it made.
    RecordingDelegate refusing;
    // Unmarked may not be unarchived, so the delegate's answer is refused and decoding fails.
    refusing.answer = &Unmarked::staticClass();
    KeyedUnarchiver refused(data);
    refused.setDelegate(&refusing);
    EXPECT_FALSE(refused.decodeObjectForKey(QStringLiteral("root")));
    expectCoderError(refused.error(), pf::kErrorCoderInvalidValue);
}

TEST(KeyedArchiver, AwakeReplacementAppliesToLaterReferences)
{
    // root.extra = [r, r, p]; r.peer = p; p.child = r, met while r is being decoded.
    const auto registered = std::make_shared<Registered>();
    const Ref<Item> peer = item(registered);
    registered->peer = peer;
    const Ref<Item> root = item();
    root->extra = QVariantList{asValue(registered), asValue(registered), asValue(peer)};

    const Ref<Item> decoded = roundTrip(root);
    // Breaks the original cycle between registered and peer.
    registered->peer.reset();
    ASSERT_TRUE(decoded);
    const QVariantList list = decoded->extra.toList();
    ASSERT_EQ(list.size(), 3);
    // Both list entries decode the same archived object, and both are answered as the canonical
    // instance.
    EXPECT_EQ(pf::objectFromVariant(list[0]), Registered::canonical());
    EXPECT_EQ(pf::objectFromVariant(list[1]), Registered::canonical());
    const Ref<Item> decodedPeer = asItem(list[2]);
    ASSERT_TRUE(decodedPeer);
    const auto factoryMade = std::dynamic_pointer_cast<Registered>(decodedPeer->child);
    ASSERT_TRUE(factoryMade);
    EXPECT_NE(factoryMade, Registered::canonical()) << "the cycle holds the partly decoded instance";
    EXPECT_EQ(factoryMade->peer, decodedPeer);
    // The canonical instance was never set up from the archive, so it has no peer.
    EXPECT_FALSE(Registered::canonical()->peer);
    // Breaks the cycle between the decoded instance and decodedPeer.
    factoryMade->peer.reset();
}

TEST(KeyedArchiver, MissingAndMistypedValuesReadAsZero)
{
    KeyedArchiver archiver;
    archiver.encodeString(QStringLiteral("text"), QStringLiteral("string"));
    archiver.encodeInt64(qint64(1) << 40, QStringLiteral("large"));
    archiver.encodeDouble(2.5, QStringLiteral("real"));
    archiver.encodePropertyListValue(QVariantList{1.0, 2.0, 3.0}, QStringLiteral("triple"));
    archiver.encodeObject(item(), QStringLiteral("object"));
    KeyedUnarchiver unarchiver(archiver.encodedData());
    ASSERT_TRUE(unarchiver.isValid());

    // Three cases: a value of another type, no value at all, and an object reference.
    for (const QString& key : {QStringLiteral("string"), QStringLiteral("missing"), QStringLiteral("object")}) {
        SCOPED_TRACE(qPrintable(key));
        EXPECT_EQ(unarchiver.decodeInt32(key), 0);
        EXPECT_EQ(unarchiver.decodeInt64(key), 0);
        EXPECT_EQ(unarchiver.decodeDouble(key), 0.0);
        EXPECT_FALSE(unarchiver.decodeBool(key));
        EXPECT_TRUE(unarchiver.decodeData(key).isEmpty());
        EXPECT_EQ(unarchiver.decodePoint(key), QPointF());
        EXPECT_EQ(unarchiver.decodeSize(key), QSizeF(0, 0));
        EXPECT_EQ(unarchiver.decodeRect(key), QRectF());
    }
    EXPECT_EQ(unarchiver.decodeInt32(QStringLiteral("large")), 0) << "does not fit";
    EXPECT_EQ(unarchiver.decodeInt64(QStringLiteral("large")), qint64(1) << 40);
    // An integer can still be read as a double.
    EXPECT_EQ(unarchiver.decodeDouble(QStringLiteral("large")), double(qint64(1) << 40));
    // A double does not read as an integer.
    EXPECT_EQ(unarchiver.decodeInt64(QStringLiteral("real")), 0);
    EXPECT_TRUE(unarchiver.decodeString(QStringLiteral("real")).isEmpty());
    EXPECT_EQ(unarchiver.decodePoint(QStringLiteral("triple")), QPointF()) << "three numbers are not a point";
    EXPECT_FALSE(unarchiver.decodeObjectForKey(QStringLiteral("string")));
    EXPECT_FALSE(unarchiver.decodeObjectForKey(QStringLiteral("missing")));
    EXPECT_FALSE(unarchiver.containsValueForKey(QStringLiteral("missing")));
    EXPECT_TRUE(unarchiver.containsValueForKey(QStringLiteral("object")));

    // Decoding by class: another class's object is not even made.
    const int before = Item::made;
    // The class is checked before any object is made.
    EXPECT_FALSE(unarchiver.decodeObjectOfClass<Registered>(QStringLiteral("object")));
    EXPECT_EQ(Item::made, before);
    EXPECT_TRUE(unarchiver.decodeObjectOfClass<Item>(QStringLiteral("object")));
    EXPECT_FALSE(unarchiver.decodeObjectOfClass<OtherItem>(QStringLiteral("object")))
        << "already decoded, still checked";
    EXPECT_TRUE(unarchiver.error().isNull()) << "mistyped values are not errors";
}

TEST(KeyedArchiver, UnarchivingByClassRefusesAnotherRoot)
{
    const QByteArray data = KeyedArchiver::archivedData(item());
    pf::Error error;
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectOfClass<Item>(data, &error));
    EXPECT_TRUE(error.isNull());
    // The root is a plain Item, not the OtherItem subclass, so the class check fails with an
    // error.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<OtherItem>(data, &error));
    expectCoderError(error, pf::kErrorCoderInvalidValue);

    error = {};
    // Archiving a null root gives an archive whose root is $null.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(nullptr), &error));
    EXPECT_TRUE(error.isNull()) << "a nil root is not an error";
}

TEST(KeyedArchiver, ClassesThatMayNotBeUnarchivedGiveErrors)
{
    struct Case {
        const char* name;
        QString className;
    } cases[] = {
        {"unregistered", QStringLiteral("KeyedArchiverTest.NoSuchClass")},
        {"the root class", QStringLiteral("pf::Object")},
        {"registered, adopts Coding, not marked", QStringLiteral("KeyedArchiverTest.Unmarked")},
        {"registered and marked, does not adopt Coding", QStringLiteral("KeyedArchiverTest.MarkedOnly")},
        {"registered, neither", QStringLiteral("KeyedArchiverTest.NotCoding")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        // The object at UID 1 uses the class entry at UID 2, which names the class under test.
        const QByteArray data = handMade({objectEntry(2), classEntry(c.className)});
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(data, &error));
        expectCoderError(error, pf::kErrorCoderInvalidValue);
        EXPECT_TRUE(error.localizedDescription().contains(c.className)) << qPrintable(error.localizedDescription());

        // Nested inside an archivable object: nil there, and the whole decode fails.
        const QByteArray nested = handMade({objectEntry(2, {{QStringLiteral("child"), uid(3)}}), classEntry(kItemName),
                                            objectEntry(4), classEntry(c.className)});
        KeyedUnarchiver unarchiver(nested);
        const auto decoded = std::dynamic_pointer_cast<Item>(unarchiver.decodeObjectForKey(QStringLiteral("root")));
        ASSERT_TRUE(decoded);
        // The object under the bad class is nil, while its parent is still answered.
        EXPECT_FALSE(decoded->child);
        expectCoderError(unarchiver.error(), pf::kErrorCoderInvalidValue);
        // The error makes the static call answer no root at all.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(nested));
    }
}

TEST(KeyedArchiver, HostileArchivesGiveErrors)
{
    const QString root = QStringLiteral("root");
    const QVariantMap item = objectEntry(2);
    const QVariantMap itemClass = classEntry(kItemName);
    auto plist = [](const QVariant& value) { return pf::PropertyList::data(value, PropertyListFormat::Binary); };
    const QVariantMap goodShape{{QStringLiteral("$archiver"), QStringLiteral("pf::KeyedArchiver")},
                                {QStringLiteral("$version"), 100000},
                                {QStringLiteral("$top"), QVariantMap{{root, uid(1)}}},
                                {QStringLiteral("$objects"), QVariantList{QStringLiteral("$null"), item, itemClass}}};
    // An invalid value removes the key instead of setting it, which gives the "no archiver", "no
    // top" and similar cases.
    auto reshaped = [&](const QString& key, const QVariant& value) {
        QVariantMap shape = goodShape;
        if (value.isValid())
            shape.insert(key, value);
        else
            shape.remove(key);
        return plist(shape);
    };
    // The untouched shape decodes, so each case below fails only because of its one change.
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObject(plist(goodShape)));

    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty data", QByteArray()},
        {"not a property list", QByteArray("certainly not an archive")},
        {"a list at the top", plist(QVariantList{1, 2})},
        {"another archiver", reshaped(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"))},
        {"no archiver", reshaped(QStringLiteral("$archiver"), QVariant())},
        {"another version", reshaped(QStringLiteral("$version"), 99)},
        {"version as text", reshaped(QStringLiteral("$version"), QStringLiteral("100000"))},
        {"no top", reshaped(QStringLiteral("$top"), QVariant())},
        {"top is a list", reshaped(QStringLiteral("$top"), QVariantList{uid(1)})},
        {"objects are a dictionary", reshaped(QStringLiteral("$objects"), QVariantMap{})},
        {"no objects", reshaped(QStringLiteral("$objects"), QVariantList{})},
        {"objects without $null", reshaped(QStringLiteral("$objects"), QVariantList{item, itemClass})},
        {"no root", handMade({item, itemClass}, {{QStringLiteral("other"), uid(1)}})},
        {"root is text", handMade({item, itemClass}, {{root, QStringLiteral("1")}})},
        {"root beyond the objects", handMade({item, itemClass}, {{root, uid(3)}})},
        {"root far beyond the objects", handMade({item, itemClass}, {{root, uid(4000000000u)}})},
        {"root is a string", handMade({QStringLiteral("an object?"), itemClass})},
        {"root is a list", handMade({QVariantList{uid(2)}, itemClass})},
        {"root is a class entry", handMade({itemClass})},
        {"no $class", handMade({QVariantMap{{QStringLiteral("small"), 1}}})},
        {"$class is text", handMade({QVariantMap{{QStringLiteral("$class"), kItemName}}})},
        {"$class is $null", handMade({objectEntry(0)})},
        {"$class beyond the objects", handMade({objectEntry(9)})},
        {"object is its own class", handMade({objectEntry(1)})},
        {"classes point at each other", handMade({objectEntry(2), objectEntry(3), objectEntry(2)})},
        {"class entry is a string", handMade({item, kItemName})},
        {"class name missing", handMade({item, QVariantMap{{QStringLiteral("$classes"), QVariantList{kItemName}}}})},
        {"class name not text",
         handMade(
             {item, QVariantMap{{QStringLiteral("$classname"), 7}, {QStringLiteral("$classes"), QVariantList{}}}})},
        {"class name empty", handMade({item, classEntry(QString(""))})},
        {"classes missing", handMade({item, QVariantMap{{QStringLiteral("$classname"), kItemName}}})},
        {"classes hold a reference",
         handMade({item,
                   QVariantMap{{QStringLiteral("$classname"), kItemName},
                               {QStringLiteral("$classes"), QVariantList{uid(2)}}}})},
        {"child beyond the objects", handMade({objectEntry(2, {{QStringLiteral("child"), uid(77)}}), itemClass})},
        {"child is a string",
         handMade({objectEntry(2, {{QStringLiteral("child"), uid(3)}}), itemClass, QStringLiteral("x")})},
        {"object inside a value beyond the objects",
         handMade(
             {objectEntry(2, {{QStringLiteral("extra"), QVariantList{QVariantMap{{QStringLiteral("k"), uid(50)}}}}}),
              itemClass})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(c.data, &error));
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
        // Either a read error or an invalid value is accepted for every case.
        EXPECT_TRUE(error.code() == pf::kErrorCoderRead || error.code() == pf::kErrorCoderInvalidValue) << error.code();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST(KeyedArchiver, DamagedArchivesNeverCrash)
{
    const Ref<Item> shared = item();
    const Ref<Item> root = item(shared);
    root->text = QStringLiteral("text");
    root->rect = QRectF(1, 2, 3, 4);
    root->conditional = shared;
    // extra holds shared, an Item whose child is root (a cycle back to root), and a map.
    root->extra = QVariantList{asValue(shared), asValue(item(root)), QVariantMap{{QStringLiteral("k"), 1.5}}};

    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::XML}) {
        const QByteArray data = KeyedArchiver::archivedData(root, format);
        const Ref<pf::Object> decodedRoot = KeyedUnarchiver::unarchiveObject(data);
        ASSERT_TRUE(decodedRoot);
        // The root's cycle through extra is broken so the decoded graph is freed.
        breakCycles(decodedRoot);
        // XML read leniently may survive losing its closing tags, not more.
        const qsizetype complete = format == PropertyListFormat::XML ? data.lastIndexOf("</dict>") : data.size();
        // Every proper prefix must fail with an error.
        for (qsizetype length = 0; length < complete; ++length) {
            pf::Error error;
            EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(data.left(length), &error)) << "truncated to " << length;
            EXPECT_FALSE(error.isNull());
        }
        // Each byte is XORed in turn with 0x01, 0x80 and 0xff. The decode may succeed or fail, but
        // an error must always come with a nil result.
        for (qsizetype at = 0; at < data.size(); ++at) {
            for (char flip : {char(0x01), char(0x80), char(0xff)}) {
                QByteArray damaged = data;
                damaged[at] = char(damaged[at] ^ flip);
                pf::Error error;
                const Ref<pf::Object> decoded = KeyedUnarchiver::unarchiveObject(damaged, &error);
                // Even a damaged decode that succeeds may hold cycles, so they are cleared too.
                breakCycles(decoded);
                if (!error.isNull()) {
                    EXPECT_FALSE(decoded);
                    EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
                } else if (!decoded) {
                    // Only a root turned into $null decodes to nil without an error.
                    const QVariant root = pf::PropertyList::value(damaged)
                                              .toMap()
                                              .value(QStringLiteral("$top"))
                                              .toMap()
                                              .value(QStringLiteral("root"));
                    EXPECT_EQ(root.value<pf::PlistUID>().value, 0u) << "byte " << at;
                }
            }
        }
    }
    root->extra.clear(); // break the cycle through the list
}

TEST(KeyedArchiver, AFailedDecodeFreesTheCyclesItBuilt)
{
    // Keeps a weak reference to every object decoded, to see what outlives the unarchiver.
    struct Watcher : KeyedUnarchiver::Delegate {
        // Weak references, so the watcher itself keeps nothing alive.
        QList<std::weak_ptr<pf::Object>> decoded;
        Ref<pf::Object> didDecodeObject(KeyedUnarchiver&, const Ref<pf::Object>& object) override
        {
            decoded << object;
            return object;
        }
    };
    // The root and its child hold each other; then the root's list fails, by an object that
    // raises or by one of a class no one knows.
    const Ref<Item> child = item();
    const Ref<Item> root = item(child);
    // A cycle between root and child.
    child->child = root;
    // Item decodes extra last, so the failure comes after the cycle is already built.
    root->extra = QVariantList{asValue(std::make_shared<Thrower>())};
    const QByteArray raising = KeyedArchiver::archivedData(root);
    QByteArray unknown = KeyedArchiver::archivedData(root, PropertyListFormat::XML);
    // The XML form holds the class name as plain text, so replacing it gives an archive with an
    // unknown class.
    unknown.replace("KeyedArchiverTest.Thrower", "KeyedArchiverTest.Unknown");
    // Breaks the original cycle now that both archives are written.
    child->child.reset();

    for (const QByteArray& data : {raising, unknown}) {
        Watcher watcher;
        {
            // The scope ends the unarchiver, so the checks below see only what outlived it.
            KeyedUnarchiver unarchiver(data);
            unarchiver.setDelegate(&watcher);
            unarchiver.decodeObjectForKey(QStringLiteral("root"));
            unarchiver.finishDecoding();
            EXPECT_FALSE(unarchiver.error().isNull());
        }
        // Guards against a decode that failed before making anything, which would pass the loop
        // below trivially.
        ASSERT_FALSE(watcher.decoded.isEmpty());
        for (const auto& object : watcher.decoded)
            EXPECT_TRUE(object.expired()) << "an object of the failed decode outlived it";
    }
}

TEST(KeyedArchiver, NestingIsBoundedByDepthAndStack)
{
    auto release = [](Ref<Item> head) { // iteratively, not through a deep chain of destructors
        while (head) {
            auto next = std::dynamic_pointer_cast<Item>(head->child);
            head->child.reset();
            head = next;
        }
    };
    // Encoding works from a queue, so chains deeper than decoding allows still encode.
    auto chainArchive = [&](int length) {
        Ref<Item> head;
        for (int i = 0; i < length; ++i)
            head = item(head);
        // XML: libplist writes long binary lists in quadratic time.
        const QByteArray data = KeyedArchiver::archivedData(head, PropertyListFormat::XML);
        // Freed before decoding, so only the decoded chain is alive during the decode.
        release(head);
        return data;
    };
    // The deepest nesting the unarchiver accepts.
    const int bound = KeyedUnarchiver::kMaxDepth;
    struct Case {
        uint stackSize; // 0: the test's own thread
        int length;
        bool decodes;
    } cases[] = {
        // What a level takes depends on the compiler and grows several times under the
        // sanitizers: the chains that must decode leave room for some 12 KB a level.
        {256u << 20, bound, true},
        {256u << 20, bound + 1, false}, // the depth bound
        {0, 500, true},
        {0, bound + 1, false}, // the main thread's stack
        {512u << 10, 20, true},
        {512u << 10, 2000, false}, // a small worker stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stack " << c.stackSize << ", length " << c.length);
        const QByteArray data = chainArchive(c.length);
        bool decoded = false;
        pf::Error error;
        // Captures error and decoded by reference. On a worker thread they are read only after
        // wait() returns.
        auto decode = [&] {
            Ref<Item> head = std::dynamic_pointer_cast<Item>(KeyedUnarchiver::unarchiveObject(data, &error));
            // Taken before release, because release clears the chain.
            decoded = bool(head);
            release(head);
        };
        if (c.stackSize == 0) {
            decode();
        } else {
            // The QThread runs the decode with the stack size set below.
            std::unique_ptr<QThread> thread(QThread::create(decode));
            // Must be set before start() to take effect.
            thread->setStackSize(c.stackSize);
            thread->start();
            thread->wait();
        }
        EXPECT_EQ(decoded, c.decodes) << qPrintable(error.description());
        // Both the depth bound and a short stack must fail as a read error, not as a crash.
        if (!c.decodes)
            expectCoderError(error, pf::kErrorCoderRead);
    }
}

TEST(KeyedArchiver, ExceptionsWhileDecodingBecomeErrors)
{
    // root, then an Item, then a Thrower: the throw comes two levels down.
    const Ref<Item> root = item(item(std::make_shared<Thrower>()));
    root->small = 5;
    const QByteArray data = KeyedArchiver::archivedData(root);

    pf::Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(data, &error));
    expectCoderError(error, pf::kErrorCoderInvalidValue);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("the thrower refuses")));

    // The unarchiver stays usable, and the interrupted objects are not answered half made.
    KeyedArchiver archiver;
    archiver.encodeObject(root, QStringLiteral("root"));
    // A key after the object, to show that reading goes on after the failure.
    archiver.encodeInt32(3, QStringLiteral("count"));
    KeyedUnarchiver unarchiver(archiver.encodedData());
    EXPECT_FALSE(unarchiver.decodeObjectForKey(QStringLiteral("root")));
    // The second read of the same key fails again rather than answering the partly decoded
    // objects.
    EXPECT_FALSE(unarchiver.decodeObjectForKey(QStringLiteral("root")));
    // Values outside the failed object still read normally.
    EXPECT_EQ(unarchiver.decodeInt32(QStringLiteral("count")), 3);
    expectCoderError(unarchiver.error(), pf::kErrorCoderInvalidValue);
}

TEST(KeyedArchiver, CountsDecodedObjectsAndCancelsFromAnotherThread)
{
    const Ref<Item> shared = item();
    QVariantList nodes;
    for (int i = 0; i < 50; ++i)
        nodes.append(asValue(item(shared)));
    const Ref<Item> list = item();
    list->extra = nodes;
    KeyedUnarchiver counting(KeyedArchiver::archivedData(list));
    EXPECT_EQ(counting.numberOfObjectsDecoded(), 0);
    EXPECT_TRUE(counting.decodeObjectForKey(QStringLiteral("root")));
    // 52 counts the list, its 50 nodes and shared once, although every node refers to shared.
    EXPECT_EQ(counting.numberOfObjectsDecoded(), 52) << "the list, its nodes and the shared object once";

    // A worker decodes [gate, node, node...]; the test cancels while the gate holds it.
    nodes.prepend(asValue(std::make_shared<Gate>()));
    list->extra = nodes;
    const QByteArray data = KeyedArchiver::archivedData(list);
    KeyedUnarchiver unarchiver(data);
    Ref<pf::Object> decoded;
    // The decode runs on a worker thread, which the gate will hold.
    std::thread worker([&] { decoded = unarchiver.decodeObjectForKey(QStringLiteral("root")); });
    // Blocks until the worker is inside Gate's initWithCoder.
    Gate::reached.acquire();
    // Nothing has finished yet: the list is still open and the Gate is still running.
    EXPECT_EQ(unarchiver.numberOfObjectsDecoded(), 0);
    // The flag is set while the worker is held, and only then is the worker let go.
    unarchiver.setCancelled(true);
    Gate::proceed.release();
    worker.join();
    expectCoderError(unarchiver.error(), pf::kErrorCancelled);
    EXPECT_EQ(unarchiver.numberOfObjectsDecoded(), 2) << "the gate and the list finish; no node starts";
    EXPECT_FALSE(decoded) << "the list is decoded, but cancelling fails the decode that began";
}
