/*
 * Implements the base renderer: the enabled flag, the container and observer links a group sets,
 * the change protocol every setter runs through, undo action names, and default drawing and
 * archiving. A change runs notifyWillChange, which is refused when locked, then key-value
 * will-change of the first key, then the rastObserver; after the store, notifyDidChange repeats
 * that order. Action names are built once per class by running registerActionNames while a
 * thread-local pointer aims setActionName at a scratch table. That table is then cached under a
 * mutex shared by all threads. render fetches the path through PWRenderingPathScope, so renderers
 * inside one scope share a single path.
 */
#include "frameworks/penwork/styles/PWRasterizer.h"

#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWRenderingPathScope.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <QHash>

#include <mutex>

PF_DEFINE_CLASS(PWRasterizer, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWRasterizer::kEnabledKey, &PWRasterizer::enabled, &PWRasterizer::setEnabled);
    b.property("locked", &PWRasterizer::locked);
    b.property("displayName", &PWRasterizer::displayName);
    b.method("removeFromContainer", &PWRasterizer::removeFromContainer);
}

namespace {

const QString kEnabledArchiveKey = QStringLiteral("pw_rasterizer_enabled");

// Action names by class, filled the first time a class is asked for one.
struct ActionNameTable {
    // Guards only the lookup and the insert; a class's names are built outside it.
    std::mutex mutex;
    QHash<const pf::Class*, QHash<QString, QString>> names;
};

ActionNameTable& actionNameTable()
{
    static ActionNameTable table;
    return table;
}

// The table registerActionNames is filling on this thread.
thread_local QHash<QString, QString>* t_filling = nullptr;

} // namespace

PWRasterizer::PWRasterizer() = default;

// The observer, its liveness token and the container keep their defaults, so a copy starts
// unobserved and outside any group.
PWRasterizer::PWRasterizer(const PWRasterizer& other) : pf::Object(other), pf::Coding(other), m_enabled(other.m_enabled)
{
}

PWRasterizer::~PWRasterizer() = default;

void PWRasterizer::setEnabled(bool enabled)
{
    changeProperty(m_enabled, enabled, kEnabledKey);
}

// Recurses through the virtual locked() of each container; the base answers false at the top, so
// only an override up the chain can lock a tree.
bool PWRasterizer::locked() const
{
    const PWRastGroup* group = container();
    return group && group->locked();
}

PWRasterizerObserver* PWRasterizer::rastObserver() const
{
    // A tracked observer whose token has expired counts as gone and is never called; untracked
    // ones, such as groups and non-reflective observers, are returned as stored.
    if (m_observerIsTracked && m_observerLiveness.expired())
        return nullptr;
    return m_observer;
}

void PWRasterizer::setRastObserver(PWRasterizerObserver* observer)
{
    m_observer = observer;
    const pf::Reflective* reflective = observer ? observer->observerAsReflective() : nullptr;
    m_observerIsTracked = reflective != nullptr;
    m_observerLiveness = reflective ? reflective->livenessToken() : std::weak_ptr<void>();
}

void PWRasterizer::setObservingGroup(PWRastGroup* group)
{
    // Clears tracking too, or a stale token from an earlier observer would make rastObserver hide
    // the group.
    m_observer = group;
    m_observerIsTracked = false;
    m_observerLiveness.reset();
}

PWRastGroup* PWRasterizer::container() const
{
    return m_container;
}

void PWRasterizer::setContainer(PWRastGroup* container)
{
    m_container = container;
}

PWRasterizer* PWRasterizer::root()
{
    PWRasterizer* top = this;
    while (top->container())
        top = top->container();
    return top;
}

const PWRasterizer* PWRasterizer::root() const
{
    return const_cast<PWRasterizer*>(this)->root();
}

void PWRasterizer::removeFromContainer()
{
    if (PWRastGroup* group = container())
        group->removeRenderer(this);
}

QString PWRasterizer::displayName() const
{
    // An extension may name renderer classes through the class table.
    if (objClass().respondsToClassMethod(QStringLiteral("displayName")))
        return objClass().performClassMethod(QStringLiteral("displayName")).toString();
    // The class name without the framework prefix: "PWStroke" is a "Stroke".
    const QString name = className();
    // "PWStroke" gives "Stroke"; a bare "PW" stays "PW" because the size check fails.
    return name.startsWith(QLatin1String("PW")) && name.size() > 2 ? name.mid(2) : name;
}

QStringList PWRasterizer::observableKeyPaths() const
{
    return {kEnabledKey};
}

void PWRasterizer::registerActionNames() const
{
    setActionName(QStringLiteral("Enable/Disable #kind#"), kEnabledKey);
}

void PWRasterizer::setActionName(const QString& name, const QString& keyPath) const
{
    // t_filling is set only while actionNameForKeyPath runs registerActionNames, so a call at any
    // other time is dropped.
    if (t_filling)
        t_filling->insert(keyPath, name);
    else
        PF_LOG("PWRasterizer: setActionName outside registerActionNames ignored (%s)", qPrintable(keyPath));
}

QString PWRasterizer::actionNameForKeyPath(const QString& keyPath) const
{
    ActionNameTable& table = actionNameTable();
    const pf::Class* cls = &objClass();
    QHash<QString, QString> names;
    bool known = false;
    {
        std::lock_guard lock(table.mutex);
        auto it = table.names.constFind(cls);
        if (it != table.names.constEnd()) {
            // A copy, so the shared table can grow while the names are used.
            names = *it;
            known = true;
        }
    }
    if (!known) {
        // Filled outside the lock: a subclass's registerActionNames may ask for other names.
        QHash<QString, QString>* outer = t_filling;
        t_filling = &names;
        try {
            registerActionNames();
        } catch (...) {
            t_filling = outer;
            throw;
        }
        t_filling = outer;
        // Two threads may both build a class's names; the later insert replaces the earlier.
        std::lock_guard lock(table.mutex);
        table.names.insert(cls, names);
    }
    QString name = names.value(keyPath);
    if (name.isEmpty()) {
        // A key path within a registered property ("shadow.shadowColor") takes its name.
        const QString first = keyPath.section(QLatin1Char('.'), 0, 0);
        // For PWStroke, "width" gives "#kind# Width", and "shadow.shadowColor" falls back to
        // "shadow", giving "#kind# Shadow". An unregistered "foo" gives "Change #kind#".
        name = names.value(first, QStringLiteral("Change #kind#"));
    }
    // Replaces every "#kind#": "#kind# Width" becomes "Stroke Width".
    return name.replace(kKindPlaceholder, displayName());
}

void PWRasterizer::render(const PWRenderable& object)
{
    // Without a context the path is never fetched.
    if (!pf::GraphicsContext::current())
        return;
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    if (path)
        renderPath(*path);
}

pf::Ref<pf::BezierPath> PWRasterizer::pathForObject(const PWRenderable& object) const
{
    return PWRenderingPathScope::renderingPathOf(object);
}

void PWRasterizer::renderPath(const pf::BezierPath&)
{
    // The base renderer draws nothing.
}

QRectF PWRasterizer::boundsNeededForObject(const PWRenderable& object) const
{
    const pf::Ref<pf::BezierPath> path = pathForObject(object);
    // Only the bare path's bounds, with no line width; empty when there is no path.
    return path ? path->bounds() : QRectF();
}

namespace {

// The first key of `keyPath`: the property of the renderer itself that changes. A plain key is
// handed on as it is, without making a string for it on every change.
QString firstKey(const QString& keyPath)
{
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    // "shadow.shadowColor" gives "shadow"; "width" is returned as it is.
    return dot < 0 ? keyPath : keyPath.left(dot);
}

} // namespace

bool PWRasterizer::notifyWillChange(const QString& keyPath)
{
    // A refusal sends nothing on either channel, so the caller must neither store nor call
    // notifyDidChange.
    if (locked()) {
        PF_LOG("%s: \"%s\" not changed: the renderer is locked", qPrintable(className()), qPrintable(keyPath));
        return false;
    }
    // Key-value observers hear the top-level property, while the rastObserver hears the full key
    // path.
    willChangeValueForKey(firstKey(keyPath));
    sendWillChange(keyPath);
    return true;
}

void PWRasterizer::notifyDidChange(const QString& keyPath)
{
    didChangeValueForKey(firstKey(keyPath));
    sendDidChange(keyPath);
}

void PWRasterizer::sendWillChange(const QString& keyPath)
{
    if (PWRasterizerObserver* observer = rastObserver())
        observer->rasterizerWillChange(*this, keyPath);
}

void PWRasterizer::sendDidChange(const QString& keyPath)
{
    if (PWRasterizerObserver* observer = rastObserver())
        observer->rasterizerDidChange(*this, keyPath);
}

pf::Ref<pf::Object> PWRasterizer::copy() const
{
    return std::make_shared<PWRasterizer>(*this);
}

bool PWRasterizer::isEqual(const pf::Reflective* other) const
{
    if (other == this)
        return true;
    const auto* rasterizer = dynamic_cast<const PWRasterizer*>(other);
    // Requires the very same class, so a subclass's isEqual can static_cast after this passes.
    return rasterizer && &rasterizer->objClass() == &objClass() && rasterizer->m_enabled == m_enabled;
}

void PWRasterizer::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeBool(m_enabled, kEnabledArchiveKey);
}

void PWRasterizer::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // A renderer archived without the key was enabled.
    m_enabled = coder.containsValueForKey(kEnabledArchiveKey) ? coder.decodeBool(kEnabledArchiveKey) : true;
}
