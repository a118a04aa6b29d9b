/*
 * Tests free helpers that copy values between a model object's properties and a QVariantMap, push
 * map entries into UI controls, derive paper margins from a printable area, read and write fields
 * of point, size and rect variants, and report runtime type strings. A small Settings model,
 * registered with the class builder under its own name, gives the helpers four properties to reach
 * by key or dotted key path. Each test builds its own objects and maps, so no state passes between
 * tests, and each checks results against literal expected values.
 */
#include "app/PrintInfo+MarginsThatWork.h"
#include "app/Reflective+RuntimeEnhancements.h"
#include "app/Variant+RVKVOExtensions.h"
#include "app/VariantMap+RVUtilities.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ButtonCell.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/Matrix.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/TextField.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <gtest/gtest.h>

namespace {

using pf::Ref;

// A small model object: a title, a count, a size and a child reached by key path.
class Settings : public pf::Object {
    PF_CLASS(Settings)
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }
    Ref<Settings> child() const { return m_child; }
    void setChild(const Ref<Settings>& child) { m_child = child; }

private:
    QString m_title;
    int m_count = 0;
    QSizeF m_size;
    // Null until a caller sets it; tests that use "child." key paths set a child first so the path
    // has something to walk into.
    Ref<Settings> m_child;
};

} // namespace

// The four properties declared here are what key and key-path lookups in the tests reach, and the
// name given is what ownType and the object-typed property report instead of the C++ class name.
PF_DEFINE_CLASS_NAMED(Settings, pf::Object, "FoundationExtensionsTestSettings")
{
    b.property("title", &Settings::title, &Settings::setTitle);
    b.property("count", &Settings::count, &Settings::setCount);
    b.property("size", &Settings::size, &Settings::setSize);
    b.property("child", &Settings::child, &Settings::setChild);
}

namespace {

// Size is fixed at 3 x 4 so size entries can be compared with QSizeF(3, 4); no child is set.
Ref<Settings> settings(const QString& title, int count)
{
    auto made = std::make_shared<Settings>();
    made->setTitle(title);
    made->setCount(count);
    made->setSize(QSizeF(3, 4));
    return made;
}

TEST(DictionaryUtilities, ValuesGoIntoTheDictionaryByKeyOrKeyPath)
{
    auto object = settings(QStringLiteral("Sheet"), 7);
    object->setChild(settings(QStringLiteral("Inner"), 2));
    // The pre-existing "stale" entry is absent from the expected map, so the final call with a
    // null object must remove it rather than leave it.
    QVariantMap dictionary{{QStringLiteral("stale"), 1}};
    takeValueFromObjectForKey(dictionary, object.get(), QStringLiteral("title"));
    // A fourth argument renames the map key: the object's "count" is stored under "kCount".
    takeValueFromObjectForKey(dictionary, object.get(), QStringLiteral("count"), QStringLiteral("kCount"));
    // Without a map key, the key path itself ("child.title") becomes the entry's key.
    takeValueFromObjectForKeyPath(dictionary, object.get(), QStringLiteral("child.title"));
    takeValueFromObjectForKeyPath(dictionary, object.get(), QStringLiteral("child.count"), QStringLiteral("kInner"));
    const QStringList paths{QStringLiteral("size"), QStringLiteral("child.size")};
    // Each path in the list is stored under its own text, so "child.size" is read through the
    // child.
    takeValuesFromObject(dictionary, object.get(), &paths);
    setBoolValue(dictionary, true, QStringLiteral("b"));
    setIntValue(dictionary, -3, QStringLiteral("i"));
    setFloatValue(dictionary, 0.25, QStringLiteral("f"));
    takeValueFromObjectForKey(dictionary, nullptr, QStringLiteral("stale"));

    const QVariantMap expected{{QStringLiteral("title"), QStringLiteral("Sheet")},
                               {QStringLiteral("kCount"), 7},
                               {QStringLiteral("child.title"), QStringLiteral("Inner")},
                               {QStringLiteral("kInner"), 2},
                               {QStringLiteral("size"), QSizeF(3, 4)},
                               {QStringLiteral("child.size"), QSizeF(3, 4)},
                               {QStringLiteral("b"), true},
                               {QStringLiteral("i"), -3},
                               {QStringLiteral("f"), 0.25}};
    EXPECT_EQ(dictionary, expected) << "a missing value takes the entry out";
}

// The reverse direction: map entries are written into object properties, with the same
// key-versus-map-key rules as the reading test.
TEST(DictionaryUtilities, ValuesComeBackIntoTheObject)
{
    auto object = settings(QString(), 0);
    object->setChild(settings(QString(), 0));
    const QVariantMap dictionary{{QStringLiteral("title"), QStringLiteral("Top")},
                                 {QStringLiteral("kCount"), 9},
                                 {QStringLiteral("child.title"), QStringLiteral("Below")},
                                 {QStringLiteral("kInner"), 4}};
    setValueOfObjectForKey(dictionary, object.get(), QStringLiteral("title"));
    // Reads the map's "kCount" entry (9) and writes it to the object's "count" property.
    setValueOfObjectForKey(dictionary, object.get(), QStringLiteral("count"), QStringLiteral("kCount"));
    setValueOfObjectForKeyPath(dictionary, object.get(), QStringLiteral("child.title"));
    setValueOfObjectForKeyPath(dictionary, object.get(), QStringLiteral("child.count"), QStringLiteral("kInner"));
    EXPECT_EQ(object->title(), QStringLiteral("Top"));
    EXPECT_EQ(object->count(), 9);
    EXPECT_EQ(object->child()->title(), QStringLiteral("Below"));
    EXPECT_EQ(object->child()->count(), 4);

    auto all = settings(QString(), 0);
    all->setChild(settings(QString(), 0));
    // Each map key is used as a key path on the object, so "child.title" reaches the child's
    // title.
    setAllValuesOfObject({{QStringLiteral("count"), 5}, {QStringLiteral("child.title"), QStringLiteral("Deep")}},
                         all.get());
    EXPECT_EQ(all->count(), 5);
    EXPECT_EQ(all->child()->title(), QStringLiteral("Deep"));
    // Only checks that a null target does not throw.
    setValueOfObjectForKey(dictionary, nullptr, QStringLiteral("title")); // nothing to set
}

TEST(DictionaryUtilities, NullKeysAreProgrammingErrors)
{
    QVariantMap dictionary;
    auto object = settings(QString(), 0);
    const QString none;
    const QString key = QStringLiteral("title");
    // Each case passes the null string `none` or a null path list; the expected reason text names
    // which argument was missing.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { takeValueFromObjectForKey(dictionary, object.get(), none); }, "object key was nil"},
        {[&] { takeValueFromObjectForKey(dictionary, object.get(), key, none); }, "dictionary key was nil"},
        {[&] { takeValueFromObjectForKeyPath(dictionary, object.get(), none); }, "object key path was nil"},
        {[&] { takeValueFromObjectForKeyPath(dictionary, object.get(), key, none); }, "dictionary key was nil"},
        {[&] { takeValuesFromObject(dictionary, object.get(), nullptr); }, "array of keypaths was nil"},
        {[&] { setValueOfObjectForKey(dictionary, object.get(), none); }, "key was nil"},
        {[&] { setValueOfObjectForKey(dictionary, object.get(), key, none); }, "dictionary key was nil"},
        {[&] { setValueOfObjectForKeyPath(dictionary, object.get(), none); }, "object key path was nil"},
        {[&] { setValuesOfObject(dictionary, object.get(), nullptr); }, "array of keypaths was nil"},
    };
    // A call that returns normally records a failure; a pf::Exception passes only if its reason
    // contains the case's text. Other exception types are not caught and fail the test.
    for (const auto& [call, text] : cases) {
        try {
            call();
            ADD_FAILURE() << "no assertion: " << text;
        } catch (const pf::Exception& exception) {
            EXPECT_TRUE(exception.reason().contains(QString::fromLatin1(text))) << qPrintable(exception.reason());
        }
    }
}

TEST(DictionaryUtilities, ControlsTakeTheirValuesWhenTheyAnswer)
{
    const QVariantMap dictionary{
        {QStringLiteral("text"), QStringLiteral("12 pt")},
        {QStringLiteral("colour"), pf::toVariant(std::make_shared<pf::Color>(QColor(Qt::red)))},
        {QStringLiteral("tag"), 7},
        {QStringLiteral("index"), 1},
        {QStringLiteral("unit"), QStringLiteral("cm")}};
    pf::TextField field;
    setObjectValueOfObject(dictionary, &field, QStringLiteral("text"));
    EXPECT_EQ(field.stringValue(), QStringLiteral("12 pt"));
    // A null control must be tolerated without throwing.
    setObjectValueOfObject(dictionary, nullptr, QStringLiteral("text"));

    pf::ColorWell well;
    setColourOfObject(dictionary, &well, QStringLiteral("colour"));
    EXPECT_EQ(well.color().qColor(), QColor(Qt::red));

    pf::PopUpButton popUp;
    for (const char* title : {"in", "cm", "mm"}) {
        pf::MenuItem* item = popUp.addItemWithTitle(QString::fromLatin1(title));
        item->setRepresentedObject(QString::fromLatin1(title));
        // numberOfItems() is read after the add, so it is 3 only for "mm": that item, at index 2,
        // alone gets tag 7.
        item->setTag(popUp.numberOfItems() == 3 ? 7 : 0);
    }
    // Selects the item whose tag equals the "tag" entry (7), which is "mm".
    selectTaggedItemOfObject(dictionary, &popUp, QStringLiteral("tag"));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
    // "cm" is the represented object of the item at index 1.
    selectItemOfObjectWithRepresentedObjectForKey(dictionary, &popUp, QStringLiteral("unit"));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    // "ft" matches no item, so the earlier selection at index 1 must stay.
    selectItemOfObjectWithRepresentedObjectForKey({{QStringLiteral("unit"), QStringLiteral("ft")}}, &popUp,
                                                  QStringLiteral("unit"));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1) << "no item has it";
    // The "index" entry is used as a plain item index, here 1.
    selectIndexedItemOfObject(dictionary, &popUp, QStringLiteral("index"));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    selectIndexedItemOfObject({{QStringLiteral("index"), 0}}, &popUp, QStringLiteral("index"));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    // A matrix has no items: its cell with the tag is selected.
    pf::Matrix matrix(1, 3);
    // Cells get tags 5, 6, 7, so tag 7 picks column 2.
    for (int i = 0; i < 3; ++i)
        matrix.cellAtRow(0, i)->setTag(5 + i);
    selectTaggedItemOfObject(dictionary, &matrix, QStringLiteral("tag"));
    EXPECT_EQ(matrix.selectedColumn(), 2);
}

TEST(PaperMargins, ThePrintableAreaGivesTheMargins)
{
    // Paper 612 x 792 with a printable area 18 points in on every side.
    const QRectF paper(0, 0, 612, 792);
    // Each margin is the gap between a printable edge and the same paper edge. For the second
    // case, rect (10, 20, 572, 732) gives top 20, left 10, bottom 792 - 752 = 40 and right 612 -
    // 582 = 30.
    EXPECT_EQ(paperMarginsBetween(paper.adjusted(18, 18, -18, -18), paper), (QList<double>{18, 18, 18, 18}));
    // Top, left, bottom, right, each from its own edge.
    EXPECT_EQ(paperMarginsBetween(QRectF(10, 20, 612 - 10 - 30, 792 - 20 - 40), paper),
              (QList<double>{20, 10, 40, 30}));
    // Without a printer the whole paper prints.
    pf::PrintInfo info;
    // A default PrintInfo yields four zero margins.
    EXPECT_EQ(paperMargins(info), (QList<double>{0, 0, 0, 0}));
    // The single-side accessors must agree with the list form.
    EXPECT_EQ(topPaperMargin(info) + leftPaperMargin(info) + bottomPaperMargin(info) + rightPaperMargin(info), 0);
    // The string pairs top with left, then bottom with right, each printed with six decimals.
    EXPECT_EQ(StringFromPaperMargins(1, 2.5, 3, 4), QStringLiteral("{T:1.000000,L:2.500000},{B:3.000000,R:4.000000}"));
}

TEST(StructValues, FieldsByKeyCaseInsensitively)
{
    const QVariant point = QPointF(3, 4);
    const QVariant size = QSizeF(5, 6);
    const QVariant rect = QRectF(1, 2, 3, 4);
    struct Read {
        QVariant value;
        const char* key;
        double expected;
    };
    // Key matching ignores case. Rect fields need a dotted "origin." or "size." prefix, so a bare
    // "width" on a rect reads 0. A field the type lacks ("y" on a size), or a variant that is not
    // a point, size or rect, also reads 0.
    for (const Read& r :
         {Read{point, "y", 4}, Read{point, "X", 3}, Read{size, "y", 0}, Read{size, "Width", 5}, Read{size, "height", 6},
          Read{rect, "origin.x", 1}, Read{rect, "Origin.Y", 2}, Read{rect, "size.width", 3},
          Read{rect, "SIZE.HEIGHT", 4}, Read{rect, "width", 0}, Read{QVariant(7), "x", 0}})
        EXPECT_EQ(structValueForKey(r.value, QString::fromLatin1(r.key)), r.expected) << r.key;

    struct Write {
        QVariant value;
        const char* key;
        QVariant expected;
    };
    const QVariant five = 5;
    // Returns a copy with the named field replaced by five, e.g. "origin.y" on (1, 2, 3, 4) gives
    // (1, 5, 3, 4). An unknown field, or a variant that is not a struct, comes back unchanged.
    for (const Write& w :
         {Write{rect, "Size.Width", QRectF(1, 2, 5, 4)}, Write{rect, "origin.y", QRectF(1, 5, 3, 4)},
          Write{point, "x", QPointF(5, 4)}, Write{size, "HEIGHT", QSizeF(5, 5)}, Write{point, "width", point},
          Write{QVariant(QStringLiteral("text")), "x", QStringLiteral("text")}})
        EXPECT_EQ(valueWithStructValue(w.value, five, QString::fromLatin1(w.key)), w.expected) << w.key;

    EXPECT_EQ(typeAsString(point), QStringLiteral("{CGPoint=dd}"));
    EXPECT_EQ(typeAsString(size), QStringLiteral("{CGSize=dd}"));
    EXPECT_EQ(typeAsString(rect), QStringLiteral("{CGRect={CGPoint=dd}{CGSize=dd}}"));
    EXPECT_EQ(typeAsString(QVariant(2.0)), QStringLiteral("d"));
    EXPECT_EQ(typeAsString(QVariant(2)), QStringLiteral("i"));
    EXPECT_TRUE(isTypeCompoundStruct(rect));
    EXPECT_FALSE(isTypeCompoundStruct(QVariant(2.0)));
}

TEST(RuntimeEnhancements, TypesOfOperations)
{
    auto object = settings(QStringLiteral("t"), 1);
    object->setChild(settings(QString(), 0));
    // Reports the name registered at the class definition, not the C++ identifier.
    EXPECT_EQ(ownType(*object), QStringLiteral("FoundationExtensionsTestSettings"));
    // Property types use the same encodings as typeAsString: "i" for int and a struct encoding for
    // the size. An object-typed property reports its class's registered name.
    EXPECT_EQ(returnTypeOfPropertyNamed(*object, QStringLiteral("count")), QStringLiteral("i"));
    EXPECT_EQ(returnTypeOfPropertyNamed(*object, QStringLiteral("size")), QStringLiteral("{CGSize=dd}"));
    EXPECT_EQ(returnTypeOfPropertyNamed(*object, QStringLiteral("child")),
              QStringLiteral("FoundationExtensionsTestSettings"));
    // An unknown property gives a null string, not an empty one.
    EXPECT_TRUE(returnTypeOfPropertyNamed(*object, QStringLiteral("nothing")).isNull());
    // Argument 0 is the receiver ("@"), 1 the selector (":"), and 2 the first declared argument,
    // an int for "setCount:". Index 3 is past the end, and an unknown selector gives null for any
    // index.
    EXPECT_EQ(typeOfArgumentAtIndex(*object, 0, QStringLiteral("setCount:")), QStringLiteral("@"));
    EXPECT_EQ(typeOfArgumentAtIndex(*object, 1, QStringLiteral("setCount:")), QStringLiteral(":"));
    EXPECT_EQ(typeOfArgumentAtIndex(*object, 2, QStringLiteral("setCount:")), QStringLiteral("i"));
    EXPECT_TRUE(typeOfArgumentAtIndex(*object, 3, QStringLiteral("setCount:")).isNull());
    EXPECT_TRUE(typeOfArgumentAtIndex(*object, 0, QStringLiteral("missing:")).isNull());
    // True only when the property's type matches the given class; the string-typed title does not.
    EXPECT_TRUE(propertyNamedReturnsObjectOfClass(*object, QStringLiteral("child"), Settings::staticClass()));
    EXPECT_FALSE(propertyNamedReturnsObjectOfClass(*object, QStringLiteral("title"), Settings::staticClass()));
}

} // namespace
