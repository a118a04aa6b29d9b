/*
 * Keeps a process-wide registry of named library groups, each a container whose members are
 * libraries, and builds the collection menus from them. The factory, user and documents groups are
 * created and registered on first request; registering a name again replaces the earlier group. A
 * group reports no libraries until they are set, added or loaded from its source folder; each
 * change tags libraries with the group's name and posts a content-changed notification. As menu
 * delegate the group gives one item per library in menu order, with a submenu of categories when
 * it has any.
 */
#include "library/PWXLibraryGroup.h"

#include "frameworks/penwork/registries/PWCategoryManager.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryMenuHelper.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PWXLibraryGroup", text);
}

// A function-local static, created on first use and shared by all groups.
QList<pf::Ref<PWXLibraryGroup>>& registry()
{
    static QList<pf::Ref<PWXLibraryGroup>> groups;
    return groups;
}

pf::Ref<PWXLibraryGroup> standardGroup(const QString& name)
{
    // The standard group is looked up by name first, so a group registered earlier under that name
    // is the one answered.
    if (pf::Ref<PWXLibraryGroup> group = PWXLibraryGroup::groupWithName(name))
        return group;
    auto group = std::make_shared<PWXLibraryGroup>(name);
    PWXLibraryGroup::registerGroup(group);
    return group;
}

} // namespace

PF_DEFINE_CLASS(PWXLibraryGroup, PWXLibraryElementContainer)
{
}

PWXLibraryGroup::PWXLibraryGroup(const QString& name, const QString& sourcePath)
    : PWXLibraryElementContainer(name), m_sourcePath(sourcePath)
{
}

void PWXLibraryGroup::loadLibraries()
{
    QList<pf::Ref<PWXLibrary>> found;
    const QDir folder(m_sourcePath);
    // Only subfolders are considered, in name order, and only those with the library extension;
    // libraries with no presence on disk are left out.
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo(entry).suffix() != PWXLibrary::libraryExtension())
            continue;
        pf::Ref<PWXLibrary> library = PWXLibrary::libraryWithPath(folder.filePath(entry), false);
        if (library->hasPresenceOnDisk())
            found.append(library);
    }
    // Replaces the members completely, so a library gone from disk disappears at the next load.
    setLibraries(found);
}

pf::Ref<PWXLibraryGroup> PWXLibraryGroup::factoryGroup()
{
    return standardGroup(kFactoryGroupName);
}
pf::Ref<PWXLibraryGroup> PWXLibraryGroup::userGroup()
{
    return standardGroup(kUserGroupName);
}
pf::Ref<PWXLibraryGroup> PWXLibraryGroup::documentsGroup()
{
    return standardGroup(kDocumentsGroupName);
}

pf::Ref<PWXLibraryGroup> PWXLibraryGroup::groupWithName(const QString& name)
{
    for (const pf::Ref<PWXLibraryGroup>& group : registry())
        if (group->name() == name)
            return group;
    return nullptr;
}

void PWXLibraryGroup::registerGroup(const pf::Ref<PWXLibraryGroup>& group)
{
    PF_ASSERT(group, "can't register nil group");
    PF_ASSERT(group && !group->name().isNull(), "group must have a name");
    PF_ASSERT(group && !group->name().isEmpty(), "group must have a valid name");
    // The asserts report a missing or empty name; this check makes sure such a group is never
    // stored.
    if (!group || group->name().isEmpty())
        return;
    QList<pf::Ref<PWXLibraryGroup>>& groups = registry();
    // A group with a name already registered takes the earlier group's place, keeping its position
    // in the flattened list; the notification is posted in both cases.
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (groups[i]->name() == group->name()) {
            groups[i] = group;
            pf::NotificationCenter::defaultCenter().post(kPWXLibraryGroupWasRegistered, group.get());
            return;
        }
    groups.append(group);
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryGroupWasRegistered, group.get());
}

void PWXLibraryGroup::unregisterGroup(const QString& name)
{
    // Unregistering posts nothing, unlike registering.
    registry().removeIf([&](const pf::Ref<PWXLibraryGroup>& group) { return group->name() == name; });
}

QList<pf::Ref<PWXLibraryGroup>> PWXLibraryGroup::allGroups()
{
    return registry();
}

void PWXLibraryGroup::unregisterAllGroups()
{
    registry().clear();
}

QList<pf::Ref<PWXLibraryElement>> PWXLibraryGroup::flattenedListOfGroupsAndLibraries()
{
    QList<pf::Ref<PWXLibraryElement>> list;
    QList<pf::Ref<PWXLibraryGroup>> listed;
    // Each group is followed by its libraries in menu order; a group whose libraries are not
    // loaded contributes only itself.
    auto append = [&](const pf::Ref<PWXLibraryGroup>& group) {
        listed.append(group);
        list.append(group);
        for (const pf::Ref<PWXLibrary>& library : group->libraries().value_or(QList<pf::Ref<PWXLibrary>>()))
            list.append(library);
    };
    // The three standard groups come first and always appear, even empty; the others follow in
    // registration order and only when they have members.
    append(factoryGroup());
    append(userGroup());
    append(documentsGroup());
    for (const pf::Ref<PWXLibraryGroup>& group : registry())
        if (!listed.contains(group) && group->count() > 0)
            append(group);
    return list;
}

pf::Ref<PWXLibraryElement> PWXLibraryGroup::libraryOrGroupWithUnifiedIndex(qsizetype index)
{
    const QList<pf::Ref<PWXLibraryElement>> list = flattenedListOfGroupsAndLibraries();
    // Indexes count groups and libraries together: with two factory libraries, 0 is the factory
    // group, 1 and 2 its libraries and 3 the user group.
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

std::optional<QList<pf::Ref<PWXLibrary>>> PWXLibraryGroup::libraries() const
{
    // No value, rather than an empty list, tells callers the libraries were never loaded or set.
    if (!m_librariesLoaded)
        return std::nullopt;
    QList<pf::Ref<PWXLibrary>> out;
    for (const pf::Ref<PWXLibraryElement>& member :
         const_cast<PWXLibraryGroup*>(this)->sortedElementsUsingSortDescriptors(PWXLibrary::menuSortDescriptors(), 0))
        if (auto library = std::dynamic_pointer_cast<PWXLibrary>(member))
            out.append(library);
    return out;
}

void PWXLibraryGroup::setLibraries(const QList<pf::Ref<PWXLibrary>>& libraries)
{
    // elements() returns the list by value, so removing members does not disturb this loop.
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        removeElement(member);
    for (const pf::Ref<PWXLibrary>& library : libraries) {
        if (!library)
            continue;
        // Each library is tagged with this group's name before it joins.
        library->setGroup(name());
        addElement(library);
    }
    // Even an empty list marks the libraries as loaded, so libraries() then answers an empty list.
    m_librariesLoaded = true;
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryGroupContentWasChanged, this);
}

void PWXLibraryGroup::addLibrary(const pf::Ref<PWXLibrary>& library)
{
    if (!library)
        return;
    library->setGroup(name());
    addElement(library);
    m_librariesLoaded = true;
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryGroupContentWasChanged, this,
                                                 {{kLibraryUserInfoKey, pf::toVariant(library)}});
}

pf::Ref<PWXLibrary> PWXLibraryGroup::libraryAtIndex(qsizetype index) const
{
    const QList<pf::Ref<PWXLibrary>> all = libraries().value_or(QList<pf::Ref<PWXLibrary>>());
    return index >= 0 && index < all.size() ? all[index] : nullptr;
}

void PWXLibraryGroup::removeLibrary(const pf::Ref<PWXLibrary>& library)
{
    // A library not in this group is left untouched, its group tag included.
    if (!library || !hasMember(library.get()))
        return;
    library->setGroup(QString());
    removeElement(library);
    pf::NotificationCenter::defaultCenter().post(kPWXLibraryGroupContentWasChanged, this,
                                                 {{kLibraryUserInfoKey, pf::toVariant(library)}});
}

pf::Ref<PWXLibrary> PWXLibraryGroup::libraryWithName(const QString& name) const
{
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        if (auto library = std::dynamic_pointer_cast<PWXLibrary>(member);
            library && library->displayName().toCaseFolded() == name.toCaseFolded())
            return library;
    return nullptr;
}

pf::Ref<PWXLibrary> PWXLibraryGroup::libraryWithPath(const QString& path) const
{
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        if (auto library = std::dynamic_pointer_cast<PWXLibrary>(member); library && library->path() == path)
            return library;
    return nullptr;
}

QString PWXLibraryGroup::uniqueLibraryName(const QString& name) const
{
    if (!libraryWithName(name))
        return name;
    // Candidates are "name 1", "name 2" and so on, with a space; with "Shapes" and "Shapes 1"
    // taken the answer is "Shapes 2".
    for (qint64 n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(n);
        if (!libraryWithName(candidate))
            return candidate;
    }
}

QString PWXLibraryGroup::displayName() const
{
    // The stored name is the translation source, so the standard group names appear translated.
    return tr(name().toUtf8().constData());
}

QString PWXLibraryGroup::toolTipString() const
{
    if (name() == kFactoryGroupName)
        return tr("Factory collections supplied by Vintrel (read-only)");
    if (name() == kUserGroupName)
        return tr("Collections you have created or imported (editable)");
    if (name() == kDocumentsGroupName)
        return tr("Temporary collections containing styles and symbols used in open documents (read-only)");
    return QString();
}

pf::Ref<pf::Image> PWXLibraryGroup::icon() const
{
    pf::Ref<pf::Image> image = pf::Image::imageNamed(
        name() == kFactoryGroupName ? QStringLiteral("VN_Vintrel_Grey_Icon") : QStringLiteral("VNTB_Library"));
    if (!image)
        return nullptr;
    // The named image is copied before resizing so the shared image keeps its size; a 32 by 24
    // image becomes about 21.3 by 16.
    image = image->copyImage();
    const QSizeF size = image->size();
    if (size.height() > 0)
        image->setSize(QSizeF(size.width() * 16.0 / size.height(), 16.0));
    return image;
}

QString PWXLibraryGroup::description() const
{
    QStringList names;
    for (const pf::Ref<PWXLibrary>& library : libraries().value_or(QList<pf::Ref<PWXLibrary>>()))
        names.append(library->name());
    // A text for logging, with the group's class, name and library names.
    return QStringLiteral("%1 '%2', libraries = (%3)").arg(className(), name(), names.join(QStringLiteral(", ")));
}

// Menus ------------------------------------------------------------------------------------------

pf::MenuItemTitleAttributes PWXLibraryGroup::groupHeaderItemAttributes()
{
    pf::MenuItemTitleAttributes attributes;
    QFont font;
    font.setPointSizeF(11);
    font.setBold(true);
    attributes.font = font;
    attributes.color = QColor(Qt::gray);
    return attributes;
}

// The helper attached to the menu carries the target, action and options later applied to each
// library item; the group fills the menu as its delegate and tracks it among its menus.
pf::Ref<pf::Menu> PWXLibraryGroup::librariesMenuWithOptions(qint32 options, pf::Reflective* target,
                                                            const QString& action)
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(tr("Collections"));
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(target, action, options), menu.get());
    menu->setAutoenablesItems(true);
    menu->setDelegate(this);
    addMenu(menu);
    return menu;
}

void PWXLibraryGroup::addMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.add(menu);
}

void PWXLibraryGroup::removeMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.remove(menu);
}

QList<pf::Ref<pf::Menu>> PWXLibraryGroup::menus() const
{
    return m_menus.menus();
}

void PWXLibraryGroup::prepareGroupHeaderMenuItem(pf::MenuItem* item) const
{
    PF_ASSERT(item, "nil menu item was passed");
    if (!item)
        return;
    item->setTitle(displayName());
    item->setEnabled(true);
    // The header sends nothing: target, action, represented object and submenu are cleared, and
    // the indentation is reset to the left.
    item->setTarget(nullptr);
    item->setAction(QString());
    if (pf::Ref<pf::Image> image = icon())
        item->setImage(image->icon());
    item->setToolTip(toolTipString());
    item->setRepresentedObject(QVariant());
    item->setIndentationLevel(0);
    item->setSubmenu(nullptr);
    item->setAttributedTitle(displayName(), groupHeaderItemAttributes());
}

int PWXLibraryGroup::numberOfItemsInMenu(pf::Menu&)
{
    // One menu item per loaded library; a group not loaded yet gives an empty menu.
    return int(libraries().value_or(QList<pf::Ref<PWXLibrary>>()).size());
}

bool PWXLibraryGroup::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    pf::Ref<PWXLibrary> library = libraryAtIndex(index);
    // An index past the libraries leaves the item as it is.
    if (!library)
        return !shouldCancel;
    item.setAttributedTitle(library->name(), {});
    item.setRepresentedObject(library->identifier());
    if (pf::Ref<pf::Image> image = library->icon())
        item.setImage(image->icon());
    item.setEnabled(true);
    item.setToolTip(library->toolTipString());
    // The helper of the replaced submenu is detached before that submenu is dropped.
    if (pf::Menu* old = item.submenu())
        PWXLibraryMenuHelper::setMenuHelper(nullptr, old);
    item.setSubmenu(nullptr);
    pf::Ref<PWXLibraryMenuHelper> helper = PWXLibraryMenuHelper::menuHelperForMenu(&menu);
    if (helper)
        helper->applyToItem(item);
    // Only a library with categories gets a submenu, built with this menu's options, target and
    // action; its item then has no tool tip.
    if (library->countOfSubContainers() > 0) {
        item.setSubmenu(library->categoriesMenuWithOptions(helper ? helper->options() : 0,
                                                           helper ? helper->target() : nullptr,
                                                           helper ? helper->action() : QString()));
        item.setToolTip(QString());
    }
    // The answer depends on shouldCancel alone.
    return !shouldCancel;
}
