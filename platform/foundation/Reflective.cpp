/*
 * Implements the root of the reflective class hierarchy, selector dispatch and key-value coding
 * for objects and for plain QVariant values. Each Reflective lazily gets a SideTable, published
 * once through an atomic pointer, whose liveness token backs weak handles. perform and the
 * key-value methods share one lookup order: the class's method and property tables, then
 * setter-name parsing or undefined-key hooks, then a forwarding target or an exception. Key paths
 * walk through valueForKey, so an intermediate value may be an object, a map, a hash or a list.
 */
#include "platform/foundation/Reflective.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/SideTable.h"

namespace pf {

Class& Reflective::staticClass()
{
    // The lambda runs once, on first call; the Class is heap-allocated, has no superclass and is
    // never freed.
    static Class& cls = []() -> Class& {
        auto* c = new Class(QStringLiteral("pf::Reflective"), nullptr, {});
        Class::registerClass(c);
        return *c;
    }();
    return cls;
}

// Calling staticClass here registers the root class during static initialisation rather than on
// first use.
[[maybe_unused]] static const Class& reflectiveRegistration = Reflective::staticClass();

SideTable* Reflective::sideTable() const
{
    return m_sideTable.load(std::memory_order_acquire);
}

SideTable& Reflective::ensureSideTable() const
{
    // Fast path: once a table is published, no allocation happens.
    SideTable* table = m_sideTable.load(std::memory_order_acquire);
    if (table)
        return *table;
    auto* made = new SideTable;
    // On failure compare_exchange_strong loads the winner's pointer into `table`, so the losing
    // thread frees its own copy and returns the published one; acq_rel makes the winner's
    // constructed table visible to readers.
    if (m_sideTable.compare_exchange_strong(table, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread made it first
    return *table;
}

std::weak_ptr<void> Reflective::livenessToken() const
{
    // Asking for the token allocates the side table if the object had none.
    return ensureSideTable().liveness;
}

WeakHandle weakHandle(const Reflective* object)
{
    if (!object)
        return {};
    return WeakHandle{const_cast<Reflective*>(object), object->livenessToken()};
}

bool Reflective::respondsTo(const QString& selector) const
{
    if (objClass().instancesRespondTo(selector))
        return true;
    const Reflective* target = forwardingTarget(selector);
    return target && target->respondsTo(selector);
}

QVariant Reflective::perform(const QString& selector, const QVariantList& arguments)
{
    const Class& cls = objClass();
    if (auto method = cls.instanceMethod(selector))
        return (*method)(*this, arguments);
    // Order matters: a real method of that name wins, then a getter for a colon-free selector,
    // then the "set<Key>:" form, then forwarding.
    if (!selector.contains(QLatin1Char(':'))) {
        auto p = cls.property(selector);
        if (p && p->get)
            return p->get(*this);
    } else if (selector.startsWith(QLatin1String("set")) && selector.endsWith(QLatin1Char(':'))
               && selector.count(QLatin1Char(':')) == 1 && selector.size() > 4) {
        // For "setTitle:" (size 9) this takes mid(3, 5) = "Title"; size > 4 rules out "set:",
        // whose key would be empty and make key.at(0) invalid.
        QString key = selector.mid(3, selector.size() - 4);
        // The lower-cased key ("title") is tried first, then the key exactly as written ("Title").
        auto p = cls.property(QString(key).replace(0, 1, key.at(0).toLower()));
        if (!p)
            p = cls.property(key);
        if (p && p->set) {
            // Going through setValueForKey with the property's own key keeps the scalar-nil and
            // null handling in one place.
            setValueForKey(arguments.value(0), p->key);
            return QVariant();
        }
    }
    if (Reflective* target = forwardingTarget(selector))
        return target->perform(selector, arguments);
    throw InvalidArgumentException(
        QStringLiteral("-[%1 %2]: unrecognized selector sent to instance").arg(className(), selector));
}

QString Reflective::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}

QString setterSelector(const QString& key)
{
    // An empty key yields an empty selector; "name" yields "setName:".
    if (key.isEmpty())
        return QString();
    QString name = key;
    name[0] = name[0].toUpper();
    return QStringLiteral("set") + name + QLatin1Char(':');
}

QVariant Reflective::valueForKey(const QString& key) const
{
    const Class& cls = objClass();
    if (auto p = cls.property(key); p && p->get)
        return p->get(*this);
    if (auto method = cls.instanceMethod(key))
        return (*method)(const_cast<Reflective&>(*this), {});
    return valueForUndefinedKey(key);
}

void Reflective::setValueForKey(const QVariant& value, const QString& key)
{
    const Class& cls = objClass();
    if (auto p = cls.property(key); p && p->set) {
        // A scalar property given a value isNilOrNull accepts goes to the nil hook instead of its
        // setter; for others a null is passed on as an empty QVariant.
        if (p->scalar && isNilOrNull(value)) {
            setNilValueForKey(key);
            return;
        }
        p->set(*this, isNull(value) ? QVariant() : value);
        return;
    }
    if (auto method = cls.instanceMethod(setterSelector(key))) {
        (*method)(*this, {isNull(value) ? QVariant() : value});
        return;
    }
    setValueForUndefinedKey(value, key);
}

QVariant Reflective::valueForKeyPath(const QString& keyPath) const
{
    // Only the first key is read here; the rest goes through the free function, so the path may
    // continue through maps or lists.
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    return pf::valueForKeyPath(valueForKey(keyPath.left(dot)), keyPath.mid(dot + 1));
}

void Reflective::setValueForKeyPath(const QVariant& value, const QString& keyPath)
{
    // Splits at the last dot: for "a.b.c" it reads "a.b" and sets "c" on that value, which must be
    // an Object.
    const int dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    const QVariant target = valueForKeyPath(keyPath.left(dot));
    if (!target.isValid() || isNull(target))
        return; // setting through no object does nothing
    Ref<Object> object = objectFromVariant(target);
    if (!object)
        throw UndefinedKeyException(QString::fromUtf8(target.typeName()), keyPath.mid(dot + 1));
    object->setValueForKey(value, keyPath.mid(dot + 1));
}

QVariant Reflective::valueForUndefinedKey(const QString& key) const
{
    throw UndefinedKeyException(className(), key);
}

void Reflective::setValueForUndefinedKey(const QVariant&, const QString& key)
{
    throw UndefinedKeyException(className(), key);
}

void Reflective::setNilValueForKey(const QString& key)
{
    throw InvalidArgumentException(
        QStringLiteral("[<%1> setNilValueForKey]: could not set nil as the value for the key %2.")
            .arg(className(), key));
}

bool Reflective::validateValue(QVariant* value, const QString& key, Error* error)
{
    auto p = objClass().property(key);
    if (!p || !p->validate)
        return true;
    return p->validate(*this, value, error);
}

QVariant valueForKey(const QVariant& target, const QString& key)
{
    // Invalid or null targets give an invalid result instead of raising; a missing map or hash key
    // does too.
    if (!target.isValid() || isNull(target))
        return QVariant();
    if (Ref<Object> object = objectFromVariant(target))
        return object->valueForKey(key);
    if (target.metaType() == QMetaType::fromType<QVariantMap>())
        return target.toMap().value(key);
    if (target.metaType() == QMetaType::fromType<QVariantHash>())
        return target.toHash().value(key);
    if (target.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList values;
        for (const QVariant& member : target.toList()) {
            const QVariant v = valueForKey(member, key);
            // Members with no value become null() so the result keeps one entry per member, in
            // order.
            values.append(v.isValid() ? v : null());
        }
        return values;
    }
    throw UndefinedKeyException(QString::fromUtf8(target.typeName()), key);
}

QVariant valueForKeyPath(const QVariant& target, const QString& keyPath)
{
    QVariant value = target;
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        value = valueForKey(value, key);
        // Stops at the first invalid value and returns it, so a missing step ends the whole path
        // without raising.
        if (!value.isValid())
            break;
    }
    return value;
}

} // namespace pf
