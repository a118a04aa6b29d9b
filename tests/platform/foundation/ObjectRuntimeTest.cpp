/*
 * Exercises the runtime class layer of pf::Object. Classes are declared with PF_CLASS inside the
 * type and registered with PF_DEFINE_CLASS, whose builder body lists properties, selector-named
 * methods, protocols and a one-time initializer. The tests look classes up by name, make instances
 * through them, query and invoke operations by selector, extend a class at run time, and carry
 * objects inside QVariant. Further tests cover the value helpers for markers, numeric equality and
 * the truth of stored texts, the merging IndexSet, and the assertion macros that raise pf
 * exceptions carrying file and line.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"

namespace {

// Registers a name property, a width property, two methods and a protocol; Circle inherits all of
// these without registering any of its own.
class Shape : public pf::Object {
    PF_CLASS(Shape)
public:
    QString name() const { return m_name; }
    // Assigns through setObservedValue with the key "name" rather than writing m_name directly,
    // whereas width's setter below writes its field plainly.
    void setName(const QString& name) { setObservedValue(m_name, name, QStringLiteral("name")); }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    int area(int factor) const { return int(m_width) * factor; }
    QString greet(const QString& who, int times) { return QString(who).repeated(times); }
    Shape* m_self = nullptr;

private:
    QString m_name;
    double m_width = 0;
};

class Circle : public Shape {
    PF_CLASS(Circle)
};

// Pure virtual, so its class reports it cannot be created and creation by name yields null.
class Abstract : public pf::Object {
    PF_CLASS(Abstract)
public:
    virtual void draw() = 0;
};

// Counts runs of Shape's initializer across the whole test program, so its value in one test
// includes any run caused by earlier tests.
int initializerRuns = 0;

} // namespace

PF_DEFINE_CLASS(Shape, pf::Object)
{
    // Selectors take one colon per argument: "area:" binds the one-int method and "greet:times:"
    // the two-argument one. Each property also answers a setter selector, so "setName:" and
    // "setWidth:" respond although only "name" and "width" are listed.
    b.property(QStringLiteral("name"), &Shape::name, &Shape::setName)
        .property(QStringLiteral("width"), &Shape::width, &Shape::setWidth)
        .method(QStringLiteral("area:"), &Shape::area)
        .method(QStringLiteral("greet:times:"), &Shape::greet)
        .protocol(QStringLiteral("PWXSymbolMasterClient"))
        .initializer([] { ++initializerRuns; });
}

PF_DEFINE_CLASS(Circle, Shape)
{
}
PF_DEFINE_CLASS(Abstract, pf::Object)
{
}

TEST(ObjectRuntime, ClassesAreFoundByNameWithTheirSuperclassChain)
{
    pf::Class* circle = pf::classNamed(QStringLiteral("Circle"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle, &Circle::staticClass());
    // The chain runs from the class up through its registered superclasses and ends at
    // pf::Reflective, above pf::Object.
    EXPECT_EQ(circle->hierarchyNames(), (QStringList{"Circle", "Shape", "pf::Object", "pf::Reflective"}));
    EXPECT_TRUE(circle->isSubclassOf(Shape::staticClass()));
    EXPECT_FALSE(Shape::staticClass().isSubclassOf(Circle::staticClass()));
    EXPECT_EQ(pf::classNamed(QStringLiteral("NoSuchClass")), nullptr);
}

TEST(ObjectRuntime, FactoriesMakeInstancesOfTheRuntimeClass)
{
    pf::Ref<pf::Object> made = pf::Object::create(QStringLiteral("Circle"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), QStringLiteral("Circle"));
    EXPECT_TRUE(made->isKindOf<Shape>());
    EXPECT_TRUE(made->isMemberOf(Circle::staticClass()));
    // isMemberOf checks the exact class, unlike isKindOf, which also accepts subclasses.
    EXPECT_FALSE(made->isMemberOf(Shape::staticClass()));
    // An abstract class cannot be made by name.
    EXPECT_FALSE(Abstract::staticClass().canCreate());
    EXPECT_EQ(pf::Object::create(QStringLiteral("Abstract")), nullptr);
}

TEST(ObjectRuntime, InitializerRunsOnceBeforeFirstUse)
{
    pf::Object::create(QStringLiteral("Circle"));
    pf::Object::create(QStringLiteral("Shape"));
    // Making a Circle and then a Shape still leaves the counter at 1, because the superclass
    // initializer runs at most once, whichever class is used first.
    EXPECT_EQ(initializerRuns, 1);
}

TEST(ObjectRuntime, ProtocolConformanceIsInherited)
{
    auto circle = std::make_shared<Circle>();
    // Circle declares no protocols, so its conformance comes from Shape's registration.
    EXPECT_TRUE(circle->conformsTo(QStringLiteral("PWXSymbolMasterClient")));
    EXPECT_FALSE(circle->conformsTo(QStringLiteral("RVProgressDelegate")));
}

TEST(ObjectRuntime, RespondsToAndPerformBySelector)
{
    auto shape = std::make_shared<Circle>();
    struct Case {
        const char* selector;
        bool responds;
    };
    for (const Case& c :
         {Case{"area:", true}, Case{"greet:times:", true}, Case{"name", true}, Case{"setName:", true},
          Case{"setWidth:", true}, Case{"setArea:", false}, Case{"draw", false}, Case{"setNothing:", false}}) {
        EXPECT_EQ(shape->respondsTo(QString::fromLatin1(c.selector)), c.responds) << c.selector;
    }
    shape->perform(QStringLiteral("setWidth:"), {QVariant(3.0)});
    EXPECT_EQ(shape->width(), 3.0);
    // With width set to 3 through the setter selector, area(4) is int(3.0) * 4 = 12.
    EXPECT_EQ(shape->perform(QStringLiteral("area:"), {QVariant(4)}).toInt(), 12);
    EXPECT_EQ(shape->perform(QStringLiteral("greet:times:"), {QStringLiteral("ab"), 2}).toString(),
              QStringLiteral("abab"));
    // Performing an unknown selector raises InvalidArgumentException rather than returning an
    // invalid value.
    EXPECT_THROW(shape->perform(QStringLiteral("draw")), pf::InvalidArgumentException);
}

TEST(ObjectRuntime, ExtensionsAddOperationsToExistingClasses)
{
    // The block is added to Shape after registration yet is reached from a Circle, so lookups walk
    // the superclass chain at call time. The cast assumes the receiver is a Shape.
    Shape::staticClass().addMethod(QStringLiteral("displayName"), [](pf::Reflective& self, const QVariantList&) {
        return QVariant(QStringLiteral("Shape ") + static_cast<Shape&>(self).name());
    });
    auto circle = std::make_shared<Circle>();
    circle->setName(QStringLiteral("one"));
    EXPECT_TRUE(circle->respondsTo(QStringLiteral("displayName")));
    EXPECT_EQ(circle->perform(QStringLiteral("displayName")).toString(), QStringLiteral("Shape one"));
    // Reached by key as well, as an operation named like the key.
    EXPECT_EQ(circle->valueForKey(QStringLiteral("displayName")).toString(), QStringLiteral("Shape one"));
}

// A property registered under a key that was not yet made (an empty text) could never be found;
// registering it fails at once instead.
TEST(ObjectRuntime, APropertyWithoutANameIsRefused)
{
    pf::Class::Property property;
    property.get = [](const pf::Reflective&) { return QVariant(1); };
    // A property with a getter but an empty key is rejected with InternalInconsistencyException.
    // Once a key is set, the same property is accepted.
    EXPECT_THROW(Shape::staticClass().addProperty(property), pf::InternalInconsistencyException);
    property.key = QStringLiteral("answer");
    EXPECT_NO_THROW(Shape::staticClass().addProperty(property));
}

TEST(ObjectRuntime, ObjectsTravelInVariantsAndCastBack)
{
    pf::Ref<Circle> circle = std::make_shared<Circle>();
    const QVariant v = pf::toVariant(circle);
    // objectCast succeeds for any class in the object's chain and yields null for an unrelated
    // class.
    EXPECT_EQ(pf::objectCast<Shape>(v), circle);
    EXPECT_EQ(pf::objectCast<Abstract>(v), nullptr);
    // A null Ref becomes an invalid QVariant, not a variant holding a null pointer.
    EXPECT_FALSE(pf::toVariant(pf::Ref<Circle>()).isValid());
    EXPECT_TRUE(pf::isEqual(v, pf::toVariant(circle)));
    // Object variants compare by identity: the same Circle matches, but a second new Circle does
    // not.
    EXPECT_FALSE(pf::isEqual(v, pf::toVariant(std::make_shared<Circle>())));
}

TEST(ObjectRuntime, LivenessTokenExpiresWithTheObject)
{
    std::weak_ptr<void> token;
    {
        auto circle = std::make_shared<Circle>();
        // The token is a weak pointer tied to the object's lifetime, so a holder can tell the
        // object is gone without keeping it alive.
        token = circle->livenessToken();
        EXPECT_FALSE(token.expired());
    }
    EXPECT_TRUE(token.expired());
}

TEST(Values, MarkersAreDistinctAndEqualToThemselves)
{
    // The three markers and pf::null() each count as a marker, and every pair of distinct ones
    // compares unequal.
    const QList<QVariant> markers{pf::multipleValuesMarker(), pf::notApplicableMarker(), pf::noSelectionMarker(),
                                  pf::null()};
    for (qsizetype i = 0; i < markers.size(); ++i) {
        EXPECT_TRUE(pf::isMarker(markers[i]));
        for (qsizetype j = 0; j < markers.size(); ++j)
            EXPECT_EQ(pf::isEqual(markers[i], markers[j]), i == j) << i << " " << j;
    }
    EXPECT_TRUE(pf::isMultipleValuesMarker(pf::multipleValuesMarker()));
    EXPECT_FALSE(pf::isMarker(QVariant(0)));
    EXPECT_FALSE(pf::isMarker(QVariant()));
}

TEST(Values, NumbersCompareByValueAcrossWidths)
{
    struct Case {
        QVariant a, b;
        bool equal;
    };
    // Numbers compare by value whatever their type, and true equals 1; lists and maps compare
    // element by element under the same rule. The unsigned maximum and -1 differ even though they
    // share a bit pattern. A number never equals its text, and an invalid variant equals only
    // another invalid one, not pf::null().
    const Case cases[] = {
        {QVariant(1), QVariant(qlonglong(1)), true},
        {QVariant(1), QVariant(1.0), true},
        {QVariant(1.5f), QVariant(1.5), true},
        {QVariant(true), QVariant(1), true},
        {QVariant(qulonglong(std::numeric_limits<qulonglong>::max())), QVariant(qlonglong(-1)), false},
        {QVariant(2), QVariant(QStringLiteral("2")), false},
        {QVariant(QVariantList{1, 2}), QVariant(QVariantList{1.0, 2.0}), true},
        {QVariant(QVariantMap{{"a", 1}}), QVariant(QVariantMap{{"a", 1.0}}), true},
        {QVariant(), QVariant(), true},
        {QVariant(), pf::null(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::isEqual(c.a, c.b), c.equal)
            << qPrintable(pf::describe(c.a)) << " vs " << qPrintable(pf::describe(c.b));
}

TEST(Values, BooleansReadFromStoredTexts)
{
    struct Case {
        QVariant value;
        bool expected;
    };
    // The texts YES, yes, true and 1 read as true, while NO, 0 and the empty text read as false.
    // Numbers are true when nonzero, and both invalid and null read as false.
    for (const Case& c :
         {Case{QStringLiteral("YES"), true}, Case{QStringLiteral("yes"), true}, Case{QStringLiteral("true"), true},
          Case{QStringLiteral("1"), true}, Case{QStringLiteral("NO"), false}, Case{QStringLiteral("0"), false},
          Case{QString(), false}, Case{QVariant(2), true}, Case{QVariant(0.1), true}, Case{QVariant(0.0), false},
          Case{QVariant(), false}, Case{pf::null(), false}}) {
        EXPECT_EQ(pf::variantToBool(c.value), c.expected) << qPrintable(pf::describe(c.value));
    }
}

TEST(Values, IndexSetsMergeAndSplitRanges)
{
    pf::IndexSet set;
    set.addRange(5, 3); // 5 6 7
    set.addRange(1, 2); // 1 2
    set.add(3); // joins 1..3
    set.add(4); // joins everything 1..7
    EXPECT_EQ(set.ranges().size(), 1);
    EXPECT_EQ(set.count(), 7);
    // Removing 4 splits the single range 1..7 back into 1..3 and 5..7.
    set.remove(4);
    EXPECT_EQ(set.toList(), (QList<qint64>{1, 2, 3, 5, 6, 7}));
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(4));
    EXPECT_EQ(set.firstIndex(), 1);
    EXPECT_EQ(set.lastIndex(), 7);
    EXPECT_EQ(pf::IndexSet().firstIndex(), pf::kNotFound);
}

TEST(Values, IndexSetsGrowInOrderAsTheyMerge)
{
    pf::IndexSet set(0);
    set.add(1); // touches the last range: extends it
    set.addRange(5, 2); // past the end: a range of its own
    set.add(8); // past the end again
    set.add(7); // between the last two: joins them
    set.addRange(2, 1); // touches the first range
    const pf::IndexSet before = set;
    set.add(20);
    // Ranges are start and length. Tracing the steps: 0 gives {0,1}; adding 1 makes {0,2}; 5..6 is
    // {5,2}; 8 is {8,1}; 7 bridges those into {5,4}; 2 makes {0,3}; 20 starts {20,1}.
    EXPECT_EQ(set.ranges(), (QList<pf::IndexSet::Range>{{0, 3}, {5, 4}, {20, 1}}));
    // A copy is not changed by growing the set it was taken from.
    EXPECT_EQ(before.ranges(), (QList<pf::IndexSet::Range>{{0, 3}, {5, 4}}));
}

TEST(Assertions, RaiseWithFileAndLine)
{
    try {
        // The message is formatted printf-style from the format and its arguments into the
        // exception's reason.
        PF_ASSERT(1 + 1 == 3, "arithmetic is %s", "broken");
        FAIL() << "did not raise";
    } catch (const pf::InternalInconsistencyException& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("arithmetic is broken"));
        // The file key holds only the file's base name, not its path.
        EXPECT_EQ(e.userInfo().value(pf::kPFExceptionFileKey).toString(), QStringLiteral("ObjectRuntimeTest.cpp"));
        EXPECT_GT(e.userInfo().value(pf::kPFExceptionLineKey).toInt(), 0);
    }
    int* pointer = nullptr;
    // PF_PARAMETER_ASSERT raises InvalidArgumentException rather than
    // InternalInconsistencyException.
    EXPECT_THROW(PF_PARAMETER_ASSERT(pointer != nullptr), pf::InvalidArgumentException);
}
