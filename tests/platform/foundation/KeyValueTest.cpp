/*
 * Exercises key-value coding and observing on pf::Object subclasses registered with
 * PF_DEFINE_CLASS, whose builder declares properties, dependent keys and validators. Setters go
 * through setObservedValue or a willChange/didChange pair, so observers added with addObserver,
 * addObserverForKeys or a KeysObservation are told of each change. Recorder is the observer in
 * every test: it stores each notification so the test can check the key path, object, context and
 * change dictionary. Each test builds its own objects with makePerson or make_shared, and most
 * remove their observers before those objects go out of scope. Classes are also fetched by name
 * through pf::Class::named, to check that properties and dependencies added later reach classes
 * that were already asked.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"

#include <vector>

namespace {

// Has one observable string property, city, and serves as the intermediate object of the
// address.city key path.
class Address : public pf::Object {
    PF_CLASS(Address)
public:
    QString city() const { return m_city; }
    // setObservedValue takes the field, the new value and the key name; the tests show that
    // observers of city, and of address.city on a Person, are told through it.
    void setCity(const QString& city) { setObservedValue(m_city, city, QStringLiteral("city")); }

private:
    QString m_city;
};

class Person : public pf::Object {
    PF_CLASS(Person)
public:
    QString name() const { return m_name; }
    void setName(const QString& name) { setObservedValue(m_name, name, QStringLiteral("name")); }
    int age() const { return m_age; }
    void setAge(int age) { setObservedValue(m_age, age, QStringLiteral("age")); }
    pf::Ref<Address> address() const { return m_address; }
    void setAddress(const pf::Ref<Address>& a) { setObservedValue(m_address, a, QStringLiteral("address")); }
    // Read-only and derived: it has no setter, and keyPathsAffecting ties it to name and age. For
    // example, setting age from 36 to 40 announces summary changing from "Ada (36)" to "Ada (40)".
    QString summary() const { return QStringLiteral("%1 (%2)").arg(m_name).arg(m_age); }
    QVariantList tags() const { return m_tags; }
    // willChange runs before the insert and didChange after it, with the same kind, index set and
    // key. This lets an observer with the New option receive the inserted items, for example ["b"]
    // for index 1, and no Old entry.
    void insertTag(const QString& tag, int index)
    {
        willChange(pf::ChangeKind::Insertion, pf::IndexSet(index), QStringLiteral("tags"));
        m_tags.insert(index, tag);
        didChange(pf::ChangeKind::Insertion, pf::IndexSet(index), QStringLiteral("tags"));
    }
    // Uses the same bracketing as insertTag; an observer asking for Old receives the removed items
    // and gets no New entry for a removal.
    void removeTag(int index)
    {
        willChange(pf::ChangeKind::Removal, pf::IndexSet(index), QStringLiteral("tags"));
        m_tags.removeAt(index);
        didChange(pf::ChangeKind::Removal, pf::IndexSet(index), QStringLiteral("tags"));
    }

    // Answers the not-applicable marker for the key "lenient" instead of failing. Every other
    // unknown key falls through to the base class, which the tests show throws
    // UndefinedKeyException.
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        if (key == QStringLiteral("lenient"))
            return pf::notApplicableMarker();
        return pf::Object::valueForUndefinedKey(key);
    }

private:
    QString m_name;
    int m_age = 0;
    pf::Ref<Address> m_address;
    QVariantList m_tags;
};

// Records every change it is told of.
class Recorder : public pf::Object {
    PF_CLASS(Recorder)
public:
    // A single notification as it was delivered. object and context are raw pointers, so they are
    // meaningful only while the observed object and the context variable are alive.
    struct Seen {
        QString keyPath;
        pf::Reflective* object;
        QVariantMap change;
        void* context;
    };
    // Notifications in the order they were delivered; tests read it by index and clear it between
    // phases.
    std::vector<Seen> seen;
    // An optional hook run after each record is appended, so a test can read state or remove
    // observers from inside a notification.
    std::function<void(const Seen&)> onChange;

    void observeValueForKeyPath(const QString& keyPath, pf::Reflective* object, const QVariantMap& change,
                                void* context) override
    {
        seen.push_back({keyPath, object, change, context});
        if (onChange)
            onChange(seen.back());
    }
    QVariant lastNew() const
    {
        // QVariantMap::value gives an invalid QVariant when the key is absent, so an empty record
        // list and a change without a New entry both answer invalid.
        return seen.empty() ? QVariant() : seen.back().change.value(pf::NSKeyValueChangeNewKey);
    }
    QVariant lastOld() const
    {
        return seen.empty() ? QVariant() : seen.back().change.value(pf::NSKeyValueChangeOldKey);
    }
};

// Only the addresses of these two matter: they tell apart two registrations of one observer on one
// key path.
int contextA = 0;
int contextB = 0;

} // namespace

PF_DEFINE_CLASS(Address, pf::Object)
{
    b.property(QStringLiteral("city"), &Address::city, &Address::setCity);
}

PF_DEFINE_CLASS(Person, pf::Object)
{
    // name, age and address get a getter and a setter, so they can be set by key; summary and tags
    // get only a getter and are read-only by key.
    b.property(QStringLiteral("name"), &Person::name, &Person::setName)
        .property(QStringLiteral("age"), &Person::age, &Person::setAge)
        .property(QStringLiteral("address"), &Person::address, &Person::setAddress)
        .property(QStringLiteral("summary"), &Person::summary)
        .property(QStringLiteral("tags"), &Person::tags)
        .keyPathsAffecting(QStringLiteral("summary"), {QStringLiteral("name"), QStringLiteral("age")})
        .validator(QStringLiteral("age"), [](Person&, QVariant* value, pf::Error* error) {
            // A negative age is refused: pf::fail fills the error with code 55. An age above 150
            // is replaced in place and accepted, so 200 becomes 150.
            if (value->toInt() < 0)
                return pf::fail(
                    error,
                    pf::Error::make(QStringLiteral("Cartavel Error"), 55, QStringLiteral("Age cannot be negative")));
            if (value->toInt() > 150)
                *value = 150;
            return true;
        });
}

// Registers no properties; the class exists only so that a Recorder is a pf::Object able to
// observe.
PF_DEFINE_CLASS(Recorder, pf::Object)
{
}

namespace {

// The setters run before any observer exists, so building the person announces nothing; every test
// starts from Ada, 36, living in London.
pf::Ref<Person> makePerson()
{
    auto p = std::make_shared<Person>();
    p->setName(QStringLiteral("Ada"));
    p->setAge(36);
    auto a = std::make_shared<Address>();
    a->setCity(QStringLiteral("London"));
    p->setAddress(a);
    return p;
}

} // namespace

TEST(KeyValueCoding, GetsAndSetsByKeyAndKeyPath)
{
    auto p = makePerson();
    EXPECT_EQ(p->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(p->valueForKeyPath(QStringLiteral("address.city")).toString(), QStringLiteral("London"));
    p->setValueForKeyPath(QStringLiteral("Paris"), QStringLiteral("address.city"));
    EXPECT_EQ(p->address()->city(), QStringLiteral("Paris"));
    // Numbers arrive converted to the property's type.
    p->setValueForKey(QVariant(41.0), QStringLiteral("age"));
    EXPECT_EQ(p->age(), 41);
    // A string holding digits is converted to the int property as well.
    p->setValueForKey(QStringLiteral("42"), QStringLiteral("age"));
    EXPECT_EQ(p->age(), 42);
}

TEST(KeyValueCoding, MissingIntermediatesAnswerNoValue)
{
    auto p = std::make_shared<Person>();
    // address is null, so the path stops at its first step and answers an invalid QVariant instead
    // of throwing.
    EXPECT_FALSE(p->valueForKeyPath(QStringLiteral("address.city")).isValid());
    p->setValueForKeyPath(QStringLiteral("Rome"), QStringLiteral("address.city")); // does nothing
    EXPECT_EQ(p->address(), nullptr);
}

TEST(KeyValueCoding, UndefinedKeysRaiseUnlessTheClassAnswers)
{
    auto p = makePerson();
    EXPECT_THROW(p->valueForKey(QStringLiteral("height")), pf::UndefinedKeyException);
    EXPECT_THROW(p->setValueForKey(1, QStringLiteral("height")), pf::UndefinedKeyException);
    // A read-only property counts as undefined when set by key.
    EXPECT_THROW(p->setValueForKey(1, QStringLiteral("summary")), pf::UndefinedKeyException); // read-only
    EXPECT_TRUE(pf::isNotApplicableMarker(p->valueForKey(QStringLiteral("lenient"))));
}

TEST(KeyValueCoding, NoValueForAScalarGoesToSetNilValue)
{
    auto p = makePerson();
    // Both an invalid QVariant and pf::null() count as no value for a scalar; both throw, and age
    // stays at 36.
    EXPECT_THROW(p->setValueForKey(QVariant(), QStringLiteral("age")), pf::InvalidArgumentException);
    EXPECT_THROW(p->setValueForKey(pf::null(), QStringLiteral("age")), pf::InvalidArgumentException);
    EXPECT_EQ(p->age(), 36);
    // For an object property, null is accepted and clears the reference.
    p->setValueForKey(pf::null(), QStringLiteral("address"));
    EXPECT_EQ(p->address(), nullptr);
}

TEST(KeyValueCoding, CollectionsAndDictionariesAnswerByKey)
{
    auto a = makePerson();
    auto b = makePerson();
    b->setName(QStringLiteral("Grace"));
    b->setAddress(nullptr);
    // A key path applied to a list maps over its elements and answers a list of results.
    const QVariant people = QVariantList{pf::toVariant(a), pf::toVariant(b)};
    EXPECT_EQ(pf::valueForKeyPath(people, QStringLiteral("name")).toList(), (QVariantList{"Ada", "Grace"}));
    const QVariantList cities = pf::valueForKeyPath(people, QStringLiteral("address.city")).toList();
    ASSERT_EQ(cities.size(), 2);
    EXPECT_EQ(cities[0].toString(), QStringLiteral("London"));
    // Grace has no address, so her slot holds the null marker instead of being dropped, and the
    // list keeps both entries.
    EXPECT_TRUE(pf::isNull(cities[1]));
    // Map keys are followed like properties, one path step per nesting level.
    const QVariant settings = QVariantMap{{"size", QVariantMap{{"width", 10}}}};
    EXPECT_EQ(pf::valueForKeyPath(settings, QStringLiteral("size.width")).toInt(), 10);
    // A plain number has no keys, so asking it for one throws.
    EXPECT_THROW(pf::valueForKey(QVariant(5), QStringLiteral("x")), pf::UndefinedKeyException);
}

TEST(KeyValueCoding, ValidationMayReplaceOrRefuse)
{
    auto p = makePerson();
    QVariant value = 200;
    // A null error pointer is accepted when the value passes, and the replaced value is written
    // back through the pointer.
    EXPECT_TRUE(p->validateValue(&value, QStringLiteral("age"), nullptr));
    EXPECT_EQ(value.toInt(), 150);
    value = -1;
    pf::Error error;
    EXPECT_FALSE(p->validateValue(&value, QStringLiteral("age"), &error));
    EXPECT_EQ(error.code(), 55);
    EXPECT_TRUE(p->validateValue(&value, QStringLiteral("name"), nullptr)); // no validator
}

TEST(KeyValueObserving, OptionsShapeTheChange)
{
    struct Case {
        pf::ObservingOptions options;
        bool hasNew, hasOld;
        size_t initialCount;
    };
    // Each row gives options, then whether New and Old appear, then how many notifications
    // addObserver itself sends. Initial sends one notification at registration, which carries New
    // when that option is set but never Old. Options 0 still deliver notifications, only without
    // values.
    const Case cases[] = {
        {0, false, false, 0},
        {pf::ObservingNew, true, false, 0},
        {pf::ObservingOld, false, true, 0},
        {pf::ObservingNew | pf::ObservingOld | pf::ObservingInitial, true, true, 1},
        {pf::ObservingNew | pf::ObservingInitial, true, false, 1},
    };
    for (const Case& c : cases) {
        auto p = makePerson();
        Recorder r;
        p->addObserver(&r, QStringLiteral("name"), c.options, &contextA);
        ASSERT_EQ(r.seen.size(), c.initialCount);
        if (c.initialCount) {
            EXPECT_EQ(r.seen[0].change.contains(pf::NSKeyValueChangeNewKey), c.hasNew);
            EXPECT_FALSE(r.seen[0].change.contains(pf::NSKeyValueChangeOldKey));
        }
        p->setName(QStringLiteral("Grace"));
        ASSERT_EQ(r.seen.size(), c.initialCount + 1);
        const auto& seen = r.seen.back();
        EXPECT_EQ(seen.object, p.get());
        EXPECT_EQ(seen.context, &contextA);
        EXPECT_EQ(seen.change.value(pf::NSKeyValueChangeKindKey).toInt(), int(pf::ChangeKind::Setting));
        EXPECT_EQ(seen.change.contains(pf::NSKeyValueChangeNewKey), c.hasNew);
        EXPECT_EQ(seen.change.contains(pf::NSKeyValueChangeOldKey), c.hasOld);
        if (c.hasNew)
            EXPECT_EQ(r.lastNew().toString(), QStringLiteral("Grace"));
        if (c.hasOld)
            EXPECT_EQ(r.lastOld().toString(), QStringLiteral("Ada"));
        p->removeObserver(&r, QStringLiteral("name"), &contextA);
    }
}

TEST(KeyValueObserving, AChangeBegunBeforeObservingBeganIsNotAnnounced)
{
    // Nested changes of one key pair up innermost first, whether or not anyone observed the
    // outer one when it began.
    auto p = makePerson();
    const auto keepsTable = p->livenessToken();
    Recorder r;
    // The outer will begins before anyone observes. setName's own will/did pair is the innermost,
    // so it closes first and announces old "Ada". The outer didChange then pairs with the
    // unobserved will, so the count stays at 1.
    p->willChangeValueForKey(QStringLiteral("name"));
    p->addObserver(&r, QStringLiteral("name"), pf::ObservingOld | pf::ObservingNew);
    p->setName(QStringLiteral("Grace"));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.lastOld().toString(), QStringLiteral("Ada"));
    p->didChangeValueForKey(QStringLiteral("name"));
    EXPECT_EQ(r.seen.size(), 1u);
    p->setName(QStringLiteral("Ada"));
    EXPECT_EQ(r.seen.size(), 2u);
    p->removeObserver(&r);
}

TEST(KeyValueObserving, PriorNotificationComesBeforeTheChange)
{
    auto p = makePerson();
    Recorder r;
    p->addObserver(&r, QStringLiteral("age"), pf::ObservingOld | pf::ObservingNew | pf::ObservingPrior);
    QList<int> agesSeen;
    // The hook reads age during each notification: the prior one sees 36 before the assignment,
    // and the final one sees 37.
    r.onChange = [&](const Recorder::Seen&) { agesSeen.append(p->age()); };
    p->setAge(37);
    ASSERT_EQ(r.seen.size(), 2u);
    // The prior notification is flagged and carries Old but not New; the final one has no prior
    // flag.
    EXPECT_TRUE(r.seen[0].change.value(pf::NSKeyValueChangeNotificationIsPriorKey).toBool());
    EXPECT_EQ(r.seen[0].change.value(pf::NSKeyValueChangeOldKey).toInt(), 36);
    EXPECT_FALSE(r.seen[0].change.contains(pf::NSKeyValueChangeNewKey));
    EXPECT_FALSE(r.seen[1].change.contains(pf::NSKeyValueChangeNotificationIsPriorKey));
    EXPECT_EQ(agesSeen, (QList<int>{36, 37}));
    p->removeObserver(&r);
}

TEST(KeyValueObserving, NoValueIsReportedAsTheNullMarker)
{
    auto p = makePerson();
    Recorder r;
    p->addObserver(&r, QStringLiteral("address"), pf::ObservingNew | pf::ObservingOld);
    p->setAddress(nullptr);
    // A null object reference is reported as the null marker, not as an invalid QVariant.
    EXPECT_TRUE(pf::isNull(r.lastNew()));
    EXPECT_TRUE(pf::holdsObject(r.lastOld()));
    p->removeObserver(&r);
}

TEST(KeyValueObserving, ContextsSeparateObservationsOfOneObserver)
{
    auto p = makePerson();
    Recorder r;
    p->addObserver(&r, QStringLiteral("name"), 0, &contextA);
    p->addObserver(&r, QStringLiteral("name"), 0, &contextB);
    p->setName(QStringLiteral("x"));
    ASSERT_EQ(r.seen.size(), 2u);
    p->removeObserver(&r, QStringLiteral("name"), &contextA);
    p->setName(QStringLiteral("y"));
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen.back().context, &contextB);
    p->removeObserver(&r, QStringLiteral("name"), &contextB);
    // Removing a registration that is already gone throws pf::Exception. Removing both contexts
    // leaves no observers.
    EXPECT_THROW(p->removeObserver(&r, QStringLiteral("name"), &contextB), pf::Exception);
    EXPECT_FALSE(p->hasObservers());
}

TEST(KeyValueObserving, KeyPathsRebindWhenAnIntermediateIsReplaced)
{
    auto p = makePerson();
    pf::Ref<Address> first = p->address();
    Recorder r;
    // Observing a path also registers on the current intermediate, so a change to that Address
    // reaches this observer.
    p->addObserver(&r, QStringLiteral("address.city"), pf::ObservingNew | pf::ObservingOld);

    first->setCity(QStringLiteral("Bath"));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].keyPath, QStringLiteral("address.city"));
    EXPECT_EQ(r.seen[0].object, p.get()); // told of the root, not the intermediate
    EXPECT_EQ(r.lastOld().toString(), QStringLiteral("London"));
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("Bath"));

    auto second = std::make_shared<Address>();
    second->setCity(QStringLiteral("York"));
    // Replacing the intermediate announces the path, with the old city from the previous Address
    // and the new city from its replacement, and moves the registration to second.
    p->setAddress(second);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.lastOld().toString(), QStringLiteral("Bath"));
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("York"));

    first->setCity(QStringLiteral("Leeds")); // no longer on the path
    EXPECT_EQ(r.seen.size(), 2u);
    second->setCity(QStringLiteral("Hull"));
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("Hull"));

    // Clearing the intermediate announces the null marker as New and stops watching second.
    p->setAddress(nullptr);
    ASSERT_EQ(r.seen.size(), 4u);
    EXPECT_TRUE(pf::isNull(r.lastNew()));
    second->setCity(QStringLiteral("Wells"));
    EXPECT_EQ(r.seen.size(), 4u);

    p->removeObserver(&r, QStringLiteral("address.city"));
    // Removing the path at the root also takes the registrations off every intermediate it passed
    // through.
    EXPECT_FALSE(first->hasObservers());
    EXPECT_FALSE(second->hasObservers());
}

TEST(KeyValueObserving, DependentKeysAreAnnounced)
{
    auto p = makePerson();
    Recorder r;
    p->addObserver(&r, QStringLiteral("summary"), pf::ObservingNew | pf::ObservingOld);
    p->setAge(40);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.lastOld().toString(), QStringLiteral("Ada (36)"));
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("Ada (40)"));
    p->setName(QStringLiteral("Grace"));
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("Grace (40)"));
    p->removeObserver(&r);
}

namespace {
class Gauge : public pf::Object {
    PF_CLASS(Gauge)
public:
    int reading() const { return m_reading; }
    void setReading(int reading) { setObservedValue(m_reading, reading, QStringLiteral("reading")); }
    // label is derived from reading, but the class definition declares no dependency between them.
    QString label() const { return QString::number(m_reading); }

private:
    int m_reading = 0;
};
} // namespace

PF_DEFINE_CLASS(Gauge, pf::Object)
{
    b.property(QStringLiteral("reading"), &Gauge::reading, &Gauge::setReading)
        .property(QStringLiteral("label"), &Gauge::label);
}

TEST(KeyValueObserving, DependenciesAddedLaterAreSeenByEarlierAskedClasses)
{
    // The affected keys are remembered per class; a dependency registered afterwards (as an
    // extension does) must still be announced.
    auto gauge = std::make_shared<Gauge>();
    Recorder r;
    gauge->addObserver(&r, QStringLiteral("label"), pf::ObservingNew);
    gauge->setReading(1);
    // With no dependency declared yet, a change to reading does not announce label.
    EXPECT_TRUE(r.seen.empty());
    // The dependency is added after Gauge has already been consulted, and the next change must
    // still honour it.
    pf::Class::named(QStringLiteral("Gauge"))
        ->setKeyPathsForValuesAffecting(QStringLiteral("label"), {QStringLiteral("reading")});
    gauge->setReading(2);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.lastNew().toString(), QStringLiteral("2"));
    gauge->removeObserver(&r);
}

TEST(KeyValueObserving, ToManyChangesCarryKindAndIndexes)
{
    auto p = makePerson();
    p->insertTag(QStringLiteral("a"), 0);
    p->insertTag(QStringLiteral("c"), 1);
    Recorder r;
    p->addObserver(&r, QStringLiteral("tags"), pf::ObservingNew | pf::ObservingOld);
    p->insertTag(QStringLiteral("b"), 1);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].change.value(pf::NSKeyValueChangeKindKey).toInt(), int(pf::ChangeKind::Insertion));
    // The indexes entry holds the slot of the insertion, matching the IndexSet passed to
    // willChange and didChange.
    EXPECT_EQ(r.seen[0].change.value(pf::NSKeyValueChangeIndexesKey).value<pf::IndexSet>(), pf::IndexSet(1));
    EXPECT_EQ(r.lastNew().toList(), (QVariantList{"b"}));
    EXPECT_FALSE(r.seen[0].change.contains(pf::NSKeyValueChangeOldKey));
    p->removeTag(0);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[1].change.value(pf::NSKeyValueChangeKindKey).toInt(), int(pf::ChangeKind::Removal));
    EXPECT_EQ(r.lastOld().toList(), (QVariantList{"a"}));
    EXPECT_FALSE(r.seen[1].change.contains(pf::NSKeyValueChangeNewKey));
    p->removeObserver(&r);
}

TEST(KeyValueObserving, ObserversMayRemoveThemselvesAndOthersWhileNotified)
{
    auto p = makePerson();
    Recorder first, second;
    // Both removals run during the first delivery, including the removal of the recorder that is
    // still waiting for its turn.
    first.onChange = [&](const Recorder::Seen&) {
        p->removeObserver(&first, QStringLiteral("name"));
        p->removeObserver(&second, QStringLiteral("name"));
    };
    p->addObserver(&first, QStringLiteral("name"));
    p->addObserver(&second, QStringLiteral("name"));
    p->setName(QStringLiteral("x"));
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(second.seen.size(), 0u); // removed before its turn
    p->setName(QStringLiteral("y"));
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_FALSE(p->hasObservers());
}

TEST(KeyValueObserving, AGoneObserverIsSkipped)
{
    auto p = makePerson();
    {
        // r is destroyed while still registered, with no call to removeObserver; the test passes
        // only if the next change does not call into it.
        auto r = std::make_shared<Recorder>();
        p->addObserver(r.get(), QStringLiteral("name"));
    }
    p->setName(QStringLiteral("no one listens")); // must not touch the destroyed observer
    SUCCEED();
}

TEST(KeyValueObserving, AnUnknownKeyPathRaisesAndRegistersNothing)
{
    auto p = makePerson();
    Recorder r;
    // address.planet names nothing on Address; the failed registration must leave nothing behind
    // on the root or on the intermediate.
    EXPECT_THROW(p->addObserver(&r, QStringLiteral("address.planet")), pf::UndefinedKeyException);
    EXPECT_FALSE(p->hasObservers());
    EXPECT_FALSE(p->address()->hasObservers());
}

TEST(KeyValueObserving, DestroyingTheObservedRootReleasesItsPath)
{
    auto address = std::make_shared<Address>();
    Recorder r;
    {
        // p is destroyed while observed, and its registration on address must be released along
        // with it.
        auto p = std::make_shared<Person>();
        p->setAddress(address);
        p->addObserver(&r, QStringLiteral("address.city"));
        EXPECT_TRUE(address->hasObservers());
    }
    EXPECT_FALSE(address->hasObservers());
    address->setCity(QStringLiteral("nowhere"));
    EXPECT_TRUE(r.seen.empty());
}

TEST(KeyValueObserving, SeveralKeysThroughOneRegistration)
{
    auto ada = makePerson();
    auto bob = makePerson();
    Recorder r;
    // The key set is shared by pointer. A copy with the same contents is treated as a different
    // set and cannot remove this registration.
    const auto keys =
        std::make_shared<const QStringList>(QStringList{QStringLiteral("age"), QStringLiteral("summary")});
    ada->addObserverForKeys(&r, keys, &contextA);
    bob->addObserverForKeys(&r, keys, &contextA);

    // Each key of the set is told by its own name, a dependent key too; a key outside it is not.
    ada->setAge(41);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].keyPath, QStringLiteral("age"));
    EXPECT_EQ(r.seen[1].keyPath, QStringLiteral("summary"));
    EXPECT_EQ(r.seen[0].object, ada.get());
    EXPECT_EQ(r.seen[0].context, &contextA);
    EXPECT_FALSE(r.seen[0].change.contains(pf::NSKeyValueChangeNewKey));
    r.seen.clear();
    // name is outside the set, but summary depends on it, so only summary is announced.
    bob->setName(QStringLiteral("Bob"));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].keyPath, QStringLiteral("summary"));
    EXPECT_EQ(r.seen[0].object, bob.get());

    // Removing one object's observation leaves the other's; a set never added cannot be removed,
    // nor can a key of the set be removed as a key path of its own.
    r.seen.clear();
    const auto otherKeys = std::make_shared<const QStringList>(*keys);
    EXPECT_THROW(ada->removeObserverForKeys(&r, otherKeys, &contextA), pf::Exception);
    // A key from a set registration cannot be removed as a key path on its own.
    EXPECT_THROW(ada->removeObserver(&r, QStringLiteral("age"), &contextA), pf::Exception);
    ada->removeObserverForKeys(&r, keys, &contextA);
    EXPECT_FALSE(ada->hasObservers());
    ada->setAge(50);
    bob->setAge(50);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].object, bob.get());
    bob->removeObserverForKeys(&r, keys, &contextA);
    EXPECT_FALSE(bob->hasObservers());
}

TEST(KeyValueObserving, OneObservationOfKeysSharedByManyObjects)
{
    auto ada = makePerson();
    auto bob = makePerson();
    auto cy = makePerson();
    Recorder r;
    // One observation holds the observer, the key set and the context, and can be put on any
    // number of objects.
    const pf::KeysObservation observation(
        &r, std::make_shared<const QStringList>(QStringList{QStringLiteral("age"), QStringLiteral("summary")}),
        &contextA);
    for (const auto& person : {ada, bob, cy})
        observation.observe(*person);

    // Each object is told as the object that changed, dependent keys included.
    bob->setName(QStringLiteral("Bob"));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].keyPath, QStringLiteral("summary"));
    EXPECT_EQ(r.seen[0].object, bob.get());
    EXPECT_EQ(r.seen[0].context, &contextA);

    // Taking it off one object, however that happens, leaves it on the others.
    EXPECT_TRUE(observation.stopObserving(*ada));
    // stopObserving answers true when it removed the observation and false when it was not on that
    // object.
    EXPECT_FALSE(observation.stopObserving(*ada));
    EXPECT_FALSE(ada->hasObservers());
    // Removing the observer directly on cy also counts as taking the observation off. dee is then
    // destroyed while still observed, and only bob is left to hear age and then summary.
    cy->removeObserver(&r);
    EXPECT_FALSE(cy->hasObservers());
    {
        auto dee = makePerson();
        observation.observe(*dee);
    } // gone while observed
    r.seen.clear();
    ada->setAge(7);
    cy->setAge(8);
    bob->setAge(9);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].keyPath, QStringLiteral("age"));
    EXPECT_EQ(r.seen[0].object, bob.get());
    EXPECT_TRUE(observation.stopObserving(*bob));
    EXPECT_FALSE(bob->hasObservers());
}

TEST(KeyValueObserving, StoppingASharedObservationEverywhereAtOnce)
{
    auto ada = makePerson();
    auto bob = makePerson();
    Recorder r;
    pf::KeysObservation observation(&r, std::make_shared<const QStringList>(QStringList{QStringLiteral("age")}),
                                    &contextA);
    observation.observe(*ada);
    observation.observe(*bob);
    // stopObservingAll takes the observation off every object it was put on, in one call.
    observation.stopObservingAll();
    ada->setAge(1);
    EXPECT_TRUE(r.seen.empty());
    EXPECT_FALSE(bob->hasObservers());

    // Observed again, an object is told once; the others stay quiet.
    observation.observe(*ada);
    ada->setAge(2);
    bob->setAge(2);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].object, ada.get());
    EXPECT_TRUE(observation.stopObserving(*ada));
    EXPECT_FALSE(ada->hasObservers());
}

namespace {
// Dial adds nothing of its own and inherits Gauge's registered properties through
// PF_DEFINE_CLASS(Dial, Gauge).
class Dial : public Gauge {
    PF_CLASS(Dial)
};
} // namespace

PF_DEFINE_CLASS(Dial, Gauge)
{
}

TEST(KeyValueCoding, APropertyAddedLaterIsFoundOnSubclassesThatAskedBefore)
{
    // Lookups are remembered per class, a key that named nothing included.
    const auto dial = std::make_shared<Dial>();
    EXPECT_EQ(dial->valueForKey(QStringLiteral("reading")).toInt(), 0);
    // This miss on Dial happens before the property exists, yet adding the property to Gauge must
    // still make it visible through Dial.
    EXPECT_THROW(dial->valueForKey(QStringLiteral("doubled")), pf::Exception);
    // The getter receives the object as Reflective and casts it to Gauge; with reading set to 21
    // it answers 42.
    pf::Class::named(QStringLiteral("Gauge"))->addProperty({QStringLiteral("doubled"), [](const pf::Reflective& self) {
                                                                return QVariant(
                                                                    2 * static_cast<const Gauge&>(self).reading());
                                                            }});
    dial->setValueForKey(21, QStringLiteral("reading"));
    EXPECT_EQ(dial->valueForKey(QStringLiteral("doubled")).toInt(), 42);
}
