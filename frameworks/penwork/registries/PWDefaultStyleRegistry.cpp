/*
 * Builds the in-memory style registry on top of the category manager. Lookups cast each stored
 * object to tell styles from other objects such as symbols. Registration goes through the base
 * addObject, and the base's didAddObject and didRemoveObject hooks keep each style's registered
 * mark in step and feed the recently added list. Name queries walk the default category, which
 * holds every stored object, in filing order.
 */
#include "frameworks/penwork/registries/PWDefaultStyleRegistry.h"

#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/NotificationCenter.h"

#include <QSet>

// Exposes these members to the reflective runtime under the given selector names, together with
// the coding protocol.
PF_DEFINE_CLASS(PWDefaultStyleRegistry, PWCategoryManager)
{
    b.protocol(pf::kCodingProtocol);
    b.property("styleNames", &PWDefaultStyleRegistry::styleNames);
    b.method("styleForKey:", &PWDefaultStyleRegistry::styleForKey);
    b.method("symbolForKey:", &PWDefaultStyleRegistry::symbolForKey);
    b.method("containsKey:", &PWDefaultStyleRegistry::containsKey);
    b.method("uniqueNameForName:", &PWDefaultStyleRegistry::uniqueNameForName);
    b.method("symbolWithName:", &PWDefaultStyleRegistry::symbolWithName);
    b.method("setRecentlyAddedListEnabled:", &PWDefaultStyleRegistry::setRecentlyAddedListEnabled);
    b.method("setNeedsUIUpdate", &PWDefaultStyleRegistry::setNeedsUIUpdate);
}

pf::Ref<PWStyle> PWDefaultStyleRegistry::styleForKey(const QString& key) const
{
    // Null both for a missing key and for an object that is not a style, since the cast yields
    // null.
    return std::dynamic_pointer_cast<PWStyle>(objectForKey(key));
}

pf::Ref<pf::Object> PWDefaultStyleRegistry::symbolForKey(const QString& key) const
{
    pf::Ref<pf::Object> object = objectForKey(key);
    // A style under the key answers null, the same as a missing key.
    return std::dynamic_pointer_cast<PWStyle>(object) ? nullptr : object;
}

bool PWDefaultStyleRegistry::containsKey(const QString& key) const
{
    return PWCategoryManager::containsKey(key);
}

pf::Ref<pf::Object> PWDefaultStyleRegistry::registerStyle(const pf::Ref<PWStyle>& style)
{
    // Refusing a key that is already stored matters because the base addObject would otherwise
    // replace the object under it; these cases answer null.
    if (!style || style->uniqueKey().isEmpty() || containsKey(style->uniqueKey()))
        return nullptr;
    // With no categories and createCategories false, the style is filed only in the default
    // category; the base then calls didAddObject, which marks it registered.
    PWCategoryManager::addObject(style, style->uniqueKey(), {}, false);
    return style;
}

QString PWDefaultStyleRegistry::uniqueNameForName(const QString& name) const
{
    if (name.isEmpty())
        return name;
    // Collects the names of styles and symbols alike; objects without a name add the empty string.
    QSet<QString> taken;
    for (const auto& object : objectsInCategories({kPWDefaultCategoryName}))
        taken.insert(nameOfObject(object));
    if (!taken.contains(name))
        return name;
    // At most count() + 1 tries: each held object takes one name.
    for (int n = 1;; ++n) {
        // For example, with "Red" and "Red 1" taken, n = 1 fails and n = 2 gives "Red 2".
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

pf::Ref<pf::Object> PWDefaultStyleRegistry::symbolWithName(const QString& name) const
{
    for (const auto& object : objectsInCategories({kPWDefaultCategoryName})) {
        // When several symbols share the name, the earliest filed one wins.
        if (!std::dynamic_pointer_cast<PWStyle>(object) && nameOfObject(object) == name)
            return object;
    }
    return nullptr;
}

QStringList PWDefaultStyleRegistry::styleNames() const
{
    QStringList names;
    for (const auto& object : objectsInCategories({kPWDefaultCategoryName})) {
        if (auto style = std::dynamic_pointer_cast<PWStyle>(object); style && !style->name().isEmpty())
            names.append(style->name());
    }
    return names;
}

pf::Ref<PWImageDataManager> PWDefaultStyleRegistry::imageManager() const
{
    return PWCategoryManager::imageManager();
}

void PWDefaultStyleRegistry::setImageManager(const pf::Ref<PWImageDataManager>& manager)
{
    PWCategoryManager::setImageManager(manager);
}

void PWDefaultStyleRegistry::addObject(const pf::Ref<pf::Object>& object, const QString& key,
                                       const QStringList& categories, bool createCategories)
{
    // The base's success flag is not passed on to the caller.
    PWCategoryManager::addObject(object, key, categories, createCategories);
}

void PWDefaultStyleRegistry::setRecentlyAddedListEnabled(bool enabled)
{
    // Affects only objects added from now on; keys already in the list stay there.
    m_recentlyAddedListEnabled = enabled;
}

void PWDefaultStyleRegistry::setNeedsUIUpdate()
{
    pf::NotificationCenter::defaultCenter().post(kPWStyleRegistryNeedsUIUpdateNotification, this);
}

pf::Ref<PWStyle> PWDefaultStyleRegistry::registerStyleInCategory(const pf::Ref<PWStyle>& style, const QString& category)
{
    if (!style || style->uniqueKey().isEmpty() || containsKey(style->uniqueKey()))
        return nullptr;
    // The duplicate-name check covers only `category`, so the same name may exist in other
    // categories; an unknown category yields no objects and passes.
    for (const auto& held : objectsInCategories({category})) {
        auto heldStyle = std::dynamic_pointer_cast<PWStyle>(held);
        if (heldStyle && heldStyle->name() == style->name())
            return nullptr;
    }
    // True makes `category` if it is missing; the style also lands in the default category.
    PWCategoryManager::addObject(style, style->uniqueKey(), {category}, true);
    return style;
}

void PWDefaultStyleRegistry::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWCategoryManager::initWithCoder(coder);
    // The styles are marked after the base has read every object, so each style in the restored
    // contents ends up registered.
    for (const auto& object : objectsInCategories({kPWDefaultCategoryName})) {
        if (auto style = std::dynamic_pointer_cast<PWStyle>(object))
            style->setStyleRegistered(true);
    }
}

void PWDefaultStyleRegistry::didAddObject(const pf::Ref<pf::Object>& object, const QString& key)
{
    if (auto style = std::dynamic_pointer_cast<PWStyle>(object))
        style->setStyleRegistered(true);
    // The key was just stored, so addKeyToRecentList accepts it; this runs outside the manager's
    // lock.
    if (m_recentlyAddedListEnabled)
        addKeyToRecentList(key, kRecentlyAddedList);
}

void PWDefaultStyleRegistry::didRemoveObject(const pf::Ref<pf::Object>& object, const QString&)
{
    // Clears the mark so the style no longer counts as held once it has left the registry.
    if (auto style = std::dynamic_pointer_cast<PWStyle>(object))
        style->setStyleRegistered(false);
}
