/*
 * Tests RVCommonClassFinder and RVHighestCommonClass, which return the most specific class that
 * every object in a collection shares, or null when there is nothing to compare. Five small
 * classes registered with PF_CLASS and PF_DEFINE_CLASS form a known tree to test against. Each
 * table case is checked four ways: through the array method, and through RVHighestCommonClass on a
 * list, on a map keyed by index, and on an RVObjectSet, so every collection form must give the
 * same answer. Further tests cover object pairs, null inputs, the class hierarchy listing, and the
 * exception raised for values that are not supported collections.
 */
#include "app/RVCommonClassFinder.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Variant.h"

#include <gtest/gtest.h>

// Shape <- Rect <- Square, Shape <- Oval; Label stands apart.
class FinderShape : public pf::Object {
    PF_CLASS(FinderShape)
};
class FinderRect : public FinderShape {
    PF_CLASS(FinderRect)
};
class FinderSquare : public FinderRect {
    PF_CLASS(FinderSquare)
};
class FinderOval : public FinderShape {
    PF_CLASS(FinderOval)
};
class FinderLabel : public pf::Object {
    PF_CLASS(FinderLabel)
};

PF_DEFINE_CLASS(FinderShape, pf::Object)
{
}
PF_DEFINE_CLASS(FinderRect, FinderShape)
{
}
PF_DEFINE_CLASS(FinderSquare, FinderRect)
{
}
PF_DEFINE_CLASS(FinderOval, FinderShape)
{
}
PF_DEFINE_CLASS(FinderLabel, pf::Object)
{
}

namespace {

// Wraps a new shared T in a QVariant so that table cases can be written inline.
template <class T>
QVariant object()
{
    return pf::toVariant(std::make_shared<T>());
}

TEST(RVCommonClassFinder, FoldsCollectionsToTheirNearestCommonClass)
{
    // "unrelated" shares only pf::Object. "deep then shallow then deep" checks that the running
    // answer, once widened to Shape, does not narrow back to Square. "empty" yields nullptr rather
    // than a class.
    const struct {
        const char* name;
        QVariantList objects;
        const pf::Class* expected;
    } cases[] = {
        {"one object", {object<FinderSquare>()}, &FinderSquare::staticClass()},
        {"same class", {object<FinderRect>(), object<FinderRect>()}, &FinderRect::staticClass()},
        {"subclass after its superclass", {object<FinderRect>(), object<FinderSquare>()}, &FinderRect::staticClass()},
        {"superclass after its subclass", {object<FinderSquare>(), object<FinderRect>()}, &FinderRect::staticClass()},
        {"siblings", {object<FinderSquare>(), object<FinderOval>()}, &FinderShape::staticClass()},
        {"deep then shallow then deep",
         {object<FinderSquare>(), object<FinderOval>(), object<FinderSquare>()},
         &FinderShape::staticClass()},
        {"unrelated", {object<FinderSquare>(), object<FinderLabel>()}, &pf::Object::staticClass()},
        {"empty", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RVCommonClassFinder::highestCommonClassInArray(&c.objects), c.expected);
        EXPECT_EQ(RVHighestCommonClass(c.objects), c.expected);
        QVariantMap dictionary;
        // Map keys are the list indexes as strings, "0", "1" and so on; the expected class does
        // not depend on key order.
        for (qsizetype i = 0; i < c.objects.size(); ++i)
            dictionary.insert(QString::number(i), c.objects[i]);
        EXPECT_EQ(RVHighestCommonClass(dictionary), c.expected);
        RVObjectSet set;
        // The set is filled from the same objects as the list, so it must fold to the same class.
        for (const QVariant& value : c.objects)
            set.insert(pf::objectFromVariant(value).get());
        EXPECT_EQ(RVHighestCommonClass(QVariant::fromValue(set)), c.expected);
    }
}

TEST(RVCommonClassFinder, PairsAndNulls)
{
    FinderSquare square;
    FinderOval oval;
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfObject(&square, &square), &FinderSquare::staticClass());
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfObject(&square, &oval), &FinderShape::staticClass());
    // A null object on either side yields nullptr, not the class of the other object.
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfObject(&square, nullptr), nullptr);
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfObject(nullptr, &oval), nullptr);
    // The class-and-object form widens from the given class: Rect with a Square stays Rect, while
    // Rect with an Oval widens to Shape.
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfClass(&FinderRect::staticClass(), &square),
              &FinderRect::staticClass());
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfClass(&FinderRect::staticClass(), &oval),
              &FinderShape::staticClass());
    EXPECT_EQ(RVCommonClassFinder::highestCommonClassOfClass(nullptr, &oval), nullptr);
    // An invalid QVariant yields nullptr quietly, while a null array pointer throws.
    EXPECT_EQ(RVHighestCommonClass(QVariant()), nullptr);
    EXPECT_THROW(RVCommonClassFinder::highestCommonClassInArray(static_cast<const QVariantList*>(nullptr)),
                 pf::Exception);
    // The class first, then each superclass up to the root of the runtime.
    const QList<const pf::Class*> hierarchy = RV_classHierarchy(square);
    // At least four entries are required because pf::Object may have superclasses of its own. Only
    // the first four entries are compared, and the last entry must be the root.
    ASSERT_GE(hierarchy.size(), 4);
    EXPECT_EQ(hierarchy.mid(0, 4),
              (QList<const pf::Class*>{&FinderSquare::staticClass(), &FinderRect::staticClass(),
                                       &FinderShape::staticClass(), &pf::Object::staticClass()}));
    EXPECT_EQ(hierarchy.last()->superclass(), nullptr);
}

TEST(RVCommonClassFinder, OtherKindsOfValueRaise)
{
    // A string, a single object and an int all raise; a lone object is not accepted as a
    // collection.
    for (const QVariant& value : {QVariant(QStringLiteral("selection")), object<FinderSquare>(), QVariant(3)}) {
        try {
            RVHighestCommonClass(value);
            ADD_FAILURE() << "no exception for " << qPrintable(pf::describe(value));
        } catch (const pf::Exception& exception) {
            // Only the prefix of the reason is compared, because the text after "(" varies with
            // the value.
            EXPECT_EQ(exception.name(), QStringLiteral("RVUtilitiesDomainError"));
            EXPECT_TRUE(
                exception.reason().startsWith(QStringLiteral("RVHighestCommonClass - unsupported collection type (")));
        }
    }
}

} // namespace
