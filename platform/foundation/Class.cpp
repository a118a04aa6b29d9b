#include "platform/foundation/Class.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Object.h"

#include <QMutex>
#include <QReadWriteLock>
#include <QSet>

#include <array>
#include <atomic>

namespace pf {

namespace {

// One lock for every class table: tables are filled at start-up and by extensions, and read
// from any thread afterwards.
QReadWriteLock& tablesLock()
{
    static QReadWriteLock lock;
    return lock;
}

QHash<QString, Class*>& registry()
{
    static QHash<QString, Class*> classes;
    return classes;
}

} // namespace

namespace {
// Recent answers of a lookup by class and key on this thread, found by where the key's text is
// stored. Callers ask again and again with one string (a key path of interest held in a list,
// a setter's literal key), so the text need not be hashed each time. An entry keeps an owned
// key's storage alive, and shared storage is never written, so the same storage means the same
// text; text stored elsewhere (a literal, or borrowed) is compared with a copy.
template <typename Answer>
struct RecentAnswer {
    const Class* cls = nullptr;
    const QChar* storage = nullptr;
    QString text;
    Answer answer;
    quint64 generation = 0;

    bool answers(const Class* asked, const QString& key, quint64 current) const
    {
        if (cls != asked || generation != current || storage != key.constData() || text.size() != key.size())
            return false;
        // An owned key matches a remembered owned key (its storage still held here) by place
        // alone; any other is compared.
        return key.data_ptr().isMutable() && text.constData() == storage ? true : text == key;
    }
    const Answer& remember(const Class* asked, const QString& key, quint64 current, const Answer& found)
    {
        cls = asked;
        storage = key.constData();
        text = key.data_ptr().isMutable() ? key : QString(key.constData(), key.size());
        answer = found;
        generation = current;
        return answer;
    }
};
constexpr size_t kRecentLookups = 256;

template <typename Answer>
using RecentAnswers = std::array<RecentAnswer<Answer>, kRecentLookups>;

template <typename Answer>
RecentAnswer<Answer>& recentAnswerFor(RecentAnswers<Answer>& answers, const Class* cls, const QString& key)
{
    const auto mix = quintptr(cls) * 0x9E3779B97F4A7C15ull ^ (quintptr(key.constData()) >> 3);
    return answers[(mix ^ (mix >> 17)) % kRecentLookups];
}

// Raised whenever a class gains an operation: a subclass answers its superclasses' too.
std::atomic<quint64> methodGeneration{1};
} // namespace

Class::Class(QString name, Class* superclass, Factory factory)
    : m_name(std::move(name)), m_superclass(superclass), m_factory(std::move(factory))
{
}

template <class Value>
Value Class::nearestEntry(QHash<QString, Value> Class::*table, const QString& key) const
{
    for (const Class* c = this; c; c = c->m_superclass) {
        auto it = (c->*table).constFind(key);
        if (it != (c->*table).constEnd())
            return *it;
    }
    return Value();
}

QList<const Class*> Class::hierarchy() const
{
    QList<const Class*> chain;
    for (const Class* c = this; c; c = c->m_superclass)
        chain.append(c);
    return chain;
}

QStringList Class::hierarchyNames() const
{
    QStringList names;
    for (const Class* c : hierarchy())
        names.append(c->name());
    return names;
}

bool Class::isSubclassOf(const Class& other) const
{
    for (const Class* c = this; c; c = c->m_superclass)
        if (c == &other)
            return true;
    return false;
}

Ref<Object> Class::create() const
{
    Factory factory;
    {
        QReadLocker lock(&tablesLock());
        factory = m_factory;
    }
    if (!factory)
        return nullptr;
    ensureInitialized();
    return factory();
}

void Class::setFactory(Factory factory)
{
    QWriteLocker lock(&tablesLock());
    m_factory = std::move(factory);
}

void Class::addMethod(const QString& selector, Method method)
{
    QWriteLocker lock(&tablesLock());
    m_methods.insert(selector, std::make_shared<const Method>(std::move(method)));
    ++methodGeneration;
}

void Class::addClassMethod(const QString& selector, ClassMethod method)
{
    QWriteLocker lock(&tablesLock());
    m_classMethods.insert(selector, std::make_shared<const ClassMethod>(std::move(method)));
}

std::shared_ptr<const Class::Method> Class::instanceMethod(const QString& selector) const
{
    // Undo and menus perform operations by selector, thousands at a time.
    const quint64 generation = methodGeneration.load();
    thread_local RecentAnswers<std::shared_ptr<const Method>> recentAnswers;
    auto& recent = recentAnswerFor(recentAnswers, this, selector);
    if (recent.answers(this, selector, generation))
        return recent.answer;
    std::shared_ptr<const Method> found;
    {
        QReadLocker lock(&tablesLock());
        found = nearestEntry(&Class::m_methods, selector);
    }
    return recent.remember(this, selector, generation, found);
}

std::shared_ptr<const Class::ClassMethod> Class::classMethod(const QString& selector) const
{
    QReadLocker lock(&tablesLock());
    return nearestEntry(&Class::m_classMethods, selector);
}

bool Class::instancesRespondTo(const QString& selector) const
{
    if (instanceMethod(selector))
        return true;
    // A property answers its getter and, when it can be set, its setter.
    if (!selector.contains(QLatin1Char(':'))) {
        auto p = property(selector);
        return p && p->get;
    }
    if (selector.startsWith(QLatin1String("set")) && selector.size() > 4 && selector.endsWith(QLatin1Char(':'))
        && selector.count(QLatin1Char(':')) == 1) {
        QString key = selector.mid(3, selector.size() - 4);
        key[0] = key[0].toLower();
        auto p = property(key);
        if (!p) {
            // Keys that begin with capitals ("URL") keep them.
            p = property(selector.mid(3, selector.size() - 4));
        }
        return p && p->set;
    }
    return false;
}

QVariant Class::performClassMethod(const QString& selector, const QVariantList& arguments) const
{
    auto method = classMethod(selector);
    if (!method)
        throw InvalidArgumentException(
            QStringLiteral("+[%1 %2]: unrecognized selector sent to class").arg(m_name, selector));
    ensureInitialized();
    return (*method)(*this, arguments);
}

namespace {
// Raised whenever a class gains a property: a subclass's resolved table includes its
// superclasses' properties.
std::atomic<quint64> propertyGeneration{1};
// How many entries a class's resolved table may hold before keys naming no property are no
// longer remembered.
constexpr qsizetype kRememberedMissingKeys = 4096;
QReadWriteLock& resolvedPropertiesLock()
{
    static QReadWriteLock lock;
    return lock;
}
} // namespace

void Class::addProperty(Property property)
{
    // A key still empty is a name read before it was made (a constant of a class template made
    // after the class that registers it): the property could never be found.
    PF_ASSERT(!property.key.isEmpty(), "A property of %s has no name", qPrintable(m_name));
    QWriteLocker lock(&tablesLock());
    const QString key = property.key;
    m_properties.insert(key, std::make_shared<const Property>(std::move(property)));
    ++propertyGeneration;
}

std::shared_ptr<const Class::Property> Class::property(const QString& key) const
{
    const quint64 generation = propertyGeneration.load();
    thread_local RecentAnswers<std::shared_ptr<const Property>> recentAnswers;
    auto& recent = recentAnswerFor(recentAnswers, this, key);
    if (recent.answers(this, key, generation))
        return recent.answer;
    {
        QReadLocker cacheLock(&resolvedPropertiesLock());
        if (m_resolvedPropertiesGeneration == generation) {
            auto cached = m_resolvedProperties.constFind(key);
            if (cached != m_resolvedProperties.constEnd())
                return recent.remember(this, key, generation, *cached);
        }
    }
    std::shared_ptr<const Property> found;
    {
        QReadLocker lock(&tablesLock());
        found = nearestEntry(&Class::m_properties, key);
    }
    QWriteLocker cacheLock(&resolvedPropertiesLock());
    if (m_resolvedPropertiesGeneration != generation) {
        m_resolvedProperties.clear();
        m_resolvedPropertiesGeneration = generation;
    }
    // Keys that name no property are remembered too (methods and undefined keys are asked
    // for after the property), but only a bounded number of them: callers may ask for any text.
    if (found || m_resolvedProperties.size() < kRememberedMissingKeys)
        m_resolvedProperties.insert(key, found);
    return recent.remember(this, key, generation, found);
}

void Class::addProtocol(const QString& protocol)
{
    QWriteLocker lock(&tablesLock());
    if (!m_protocols.contains(protocol))
        m_protocols.append(protocol);
}

bool Class::conformsTo(const QString& protocol) const
{
    QReadLocker lock(&tablesLock());
    for (const Class* c = this; c; c = c->m_superclass)
        if (c->m_protocols.contains(protocol))
            return true;
    return false;
}

namespace {
// Raised whenever a dependency table changes: a subclass's answers depend on its superclasses'.
std::atomic<quint64> dependencyGeneration{1};
QMutex affectedKeysCacheMutex;
} // namespace

void Class::setKeyPathsForValuesAffecting(const QString& key, const QStringList& keyPaths)
{
    QWriteLocker lock(&tablesLock());
    m_affectingKeyPaths.insert(key, keyPaths);
    ++dependencyGeneration;
}

QStringList Class::keyPathsForValuesAffecting(const QString& key) const
{
    QReadLocker lock(&tablesLock());
    return nearestEntry(&Class::m_affectingKeyPaths, key);
}

QStringList Class::keysAffectedBy(const QString& key) const
{
    const quint64 generation = dependencyGeneration.load();
    // Asked on every change of an observed object, mostly with a setter's own key string.
    thread_local RecentAnswers<QStringList> recentAnswers;
    RecentAnswer<QStringList>& recent = recentAnswerFor(recentAnswers, this, key);
    if (recent.answers(this, key, generation))
        return recent.answer;
    {
        QMutexLocker cacheLock(&affectedKeysCacheMutex);
        if (m_affectedKeysGeneration != generation) {
            m_affectedKeysCache.clear();
            m_affectedKeysGeneration = generation;
        }
        auto cached = m_affectedKeysCache.constFind(key);
        if (cached != m_affectedKeysCache.constEnd())
            return recent.remember(this, key, generation, *cached);
    }
    const QStringList affected = computeKeysAffectedBy(key);
    QMutexLocker cacheLock(&affectedKeysCacheMutex);
    if (m_affectedKeysGeneration == generation)
        m_affectedKeysCache.insert(key, affected);
    return recent.remember(this, key, generation, affected);
}

QStringList Class::computeKeysAffectedBy(const QString& key) const
{
    // Every dependent key, with the source's first key compared: a change of "a" is a change
    // of anything that depends on "a" or on a path through "a".
    QHash<QString, QStringList> dependents;
    {
        QReadLocker lock(&tablesLock());
        QSet<QString> seen;
        for (const Class* c = this; c; c = c->m_superclass) {
            for (auto it = c->m_affectingKeyPaths.constBegin(); it != c->m_affectingKeyPaths.constEnd(); ++it) {
                if (seen.contains(it.key()))
                    continue; // a subclass's list overrides its superclass's
                seen.insert(it.key());
                for (const QString& path : it.value())
                    dependents[path.section(QLatin1Char('.'), 0, 0)].append(it.key());
            }
        }
    }
    QStringList affected;
    QStringList pending{key};
    QSet<QString> visited{key};
    while (!pending.isEmpty()) {
        const QString source = pending.takeFirst();
        for (const QString& dependent : dependents.value(source)) {
            if (visited.contains(dependent))
                continue;
            visited.insert(dependent);
            affected.append(dependent);
            pending.append(dependent);
        }
    }
    return affected;
}

void Class::setInitializer(std::function<void()> initializer)
{
    QWriteLocker lock(&tablesLock());
    m_initializer = std::move(initializer);
}

void Class::ensureInitialized() const
{
    if (m_superclass)
        m_superclass->ensureInitialized();
    std::call_once(m_initialized, [this] {
        std::function<void()> initializer;
        {
            QReadLocker lock(&tablesLock());
            initializer = m_initializer;
        }
        if (initializer)
            initializer();
    });
}

QStringList Class::selectors() const
{
    QReadLocker lock(&tablesLock());
    QStringList list = m_methods.keys();
    list.sort();
    return list;
}

QStringList Class::propertyKeys() const
{
    QReadLocker lock(&tablesLock());
    QStringList list = m_properties.keys();
    list.sort();
    return list;
}

Class* Class::named(const QString& name)
{
    QReadLocker lock(&tablesLock());
    return registry().value(name);
}

void Class::registerClass(Class* cls)
{
    QWriteLocker lock(&tablesLock());
    PF_ASSERT(!registry().contains(cls->name()), "Class %s registered twice", qPrintable(cls->name()));
    registry().insert(cls->name(), cls);
}

} // namespace pf
