/*
 * Category nodes of a library tree, built on the element container that stores both items and
 * sub-categories. A category is read from an info dictionary through libraryElementWithInfo, and
 * written back through elementInfo with its three flags. Each change tells the owning library and
 * posts a notification with the category as sender; change notices are held back while the library
 * loads from disk. A category is also the delegate of the sub-category menus it makes, which it
 * fills by index as they open.
 */
#include "library/PWXLibraryCategory.h"

#include "library/PWXLibrary.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryMenuHelper.h"
#include "library/PWXLibrarySmartCategory.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"

#include <QCoreApplication>

PF_DEFINE_CLASS(PWXLibraryCategory, PWXLibraryElementContainer)
{
}

pf::Ref<PWXLibraryCategory> PWXLibraryCategory::categoryWithName(const QString& name, PWXLibrary* library)
{
    auto category = std::make_shared<PWXLibraryCategory>(name);
    category->setLibrary(library);
    return category;
}

pf::Ref<PWXLibraryCategory> PWXLibraryCategory::categoryWithInfo(const pf::Ref<PWXLibraryCategory>& category,
                                                                 const QVariantMap& info, PWXLibrary* library)
{
    // The library is set before reading, so that addItem in readInfo can register each item with
    // the library and can see that the library is loading.
    category->setLibrary(library);
    category->readInfo(info, library);
    return category;
}

void PWXLibraryCategory::readInfo(const QVariantMap& info, PWXLibrary* library)
{
    // The "name" key wins whenever it is present, even when its value is not text. For example,
    // {"name": 42, "catname": "Pens"} reads the number, which nameFromInfoValue turns into an
    // empty name, so the category becomes "Untitled".
    QString name = nameFromInfoValue(info.contains(kNameKey) ? info.value(kNameKey) : info.value(kLegacyNameKey));
    // A category whose name was no text keeps its items under a name the user can see.
    if (name.isEmpty())
        name = QCoreApplication::translate("PWXLibraryCategory", "Untitled");
    setElementName(name);
    // Entries that are not dictionaries, and entries whose class libraryElementWithInfo does not
    // know (it answers null), are skipped silently.
    for (const QVariant& entry : info.value(kItemsKey).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        pf::Ref<PWXLibraryElement> element = libraryElementWithInfo(entry.toMap(), library);
        if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(element))
            addItem(item);
        else if (auto sub = std::dynamic_pointer_cast<PWXLibraryCategory>(element))
            addCategory(sub);
    }
    // A missing key reads false, so a dictionary with no flags gives a writable, renameable
    // category that cannot be deleted. This differs from the member defaults, where deletable is
    // true.
    m_readOnly = info.value(kReadOnlyKey).toBool();
    m_deletable = info.value(kDeletableKey).toBool();
    m_renameable = !info.value(kNoRenameKey).toBool();
}

bool PWXLibraryCategory::libraryIsLoading() const
{
    PWXLibrary* owner = library();
    return owner && owner->isLoadingFromDisk();
}

void PWXLibraryCategory::tellLibraryCategoryDidChange()
{
    // A category with no library reports to nobody.
    if (PWXLibrary* owner = library())
        owner->categoryDidChange(this);
}

void PWXLibraryCategory::post(const QString& name, const QVariantMap& userInfo)
{
    pf::NotificationCenter::defaultCenter().post(name, this, userInfo);
}

// Items ------------------------------------------------------------------------------------------

void PWXLibraryCategory::addItem(const pf::Ref<PWXLibraryItem>& item)
{
    PF_ASSERT(item, "item passed to -addItem was not a PWXLIbraryItem");
    // A null item, or one already held, is ignored, so adding the same item twice posts only once.
    if (!item || hasMember(item.get()))
        return;
    addElement(item);
    // The library keeps its own register of items as well as the category's membership.
    if (PWXLibrary* owner = library())
        owner->addItem(item);
    // While the library loads from disk, neither the change notice nor the notification goes out,
    // so reading a file does not fire once for each item.
    if (!libraryIsLoading()) {
        tellLibraryCategoryDidChange();
        post(kPWXLibraryCategoryDidAddItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    }
}

void PWXLibraryCategory::addItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    for (const pf::Ref<PWXLibraryItem>& item : items)
        addItem(item);
}

void PWXLibraryCategory::removeItem(const pf::Ref<PWXLibraryItem>& item)
{
    PF_ASSERT(item, "item passed to -removeItem was not a PWXLIbraryItem");
    // Only this category's membership changes; nothing here asks the library to drop the item.
    if (!item || !hasMember(item.get()))
        return;
    removeElement(item);
    if (!libraryIsLoading()) {
        tellLibraryCategoryDidChange();
        post(kPWXLibraryCategoryDidRemoveItem, {{kItemUserInfoKey, pf::toVariant(item)}});
    }
}

void PWXLibraryCategory::removeItems(const QList<pf::Ref<PWXLibraryItem>>& items)
{
    for (const pf::Ref<PWXLibraryItem>& item : items)
        removeItem(item);
}

QList<pf::Ref<PWXLibraryItem>> PWXLibraryCategory::items() const
{
    QList<pf::Ref<PWXLibraryItem>> out;
    // Members are filtered by dynamic type, so sub-categories held among the elements are left
    // out.
    for (const pf::Ref<PWXLibraryElement>& member : elements())
        if (auto item = std::dynamic_pointer_cast<PWXLibraryItem>(member))
            out.append(item);
    return out;
}

// Sub-categories ---------------------------------------------------------------------------------

QList<pf::Ref<PWXLibraryCategory>> PWXLibraryCategory::categories() const
{
    QList<pf::Ref<PWXLibraryCategory>> out;
    for (const pf::Ref<PWXLibraryElementContainer>& sub : subContainers())
        if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(sub))
            out.append(category);
    return out;
}

QStringList PWXLibraryCategory::categoryNames() const
{
    QStringList names;
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        names.append(category->name());
    return names;
}

QList<pf::Ref<PWXLibraryCategory>> PWXLibraryCategory::categoriesWithItem(const PWXLibraryItem* item) const
{
    QList<pf::Ref<PWXLibraryCategory>> out;
    // The search is depth-first: a category comes before its descendants. A smart category is
    // never listed itself, but its sub-categories are still searched.
    for (const pf::Ref<PWXLibraryCategory>& category : categories()) {
        if (!std::dynamic_pointer_cast<PWXLibrarySmartCategory>(category) && category->hasMember(item))
            out.append(category);
        out.append(category->categoriesWithItem(item));
    }
    return out;
}

void PWXLibraryCategory::addCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    PF_ASSERT(category, "item passed to -addCategory was not a PWXLibraryCategory");
    if (!category)
        return;
    // A category placed inside itself or inside one of its own descendants would leave the
    // tree as a cycle that every walk of it follows for ever.
    for (const PWXLibraryElement* above = this; above; above = above->container())
        if (above == category.get())
            return;
    // Detaching first keeps a category in one container at a time. It uses the old container's
    // removeElement, so the old parent posts no removal notice.
    if (PWXLibraryElementContainer* present = category->container())
        present->removeElement(category);
    // Takes this category's library, so a category moved from elsewhere reports to its new owner.
    category->setLibrary(library());
    addElement(category);
    // The container above this one drops its cached sub-container and all-elements lists, which
    // would otherwise miss the new member.
    if (PWXLibraryElementContainer* owner = container()) {
        owner->invalidateSubContainersCache();
        owner->invalidateAllElementsCache();
    }
    if (!libraryIsLoading())
        tellLibraryCategoryDidChange();
    // This notification goes out even while loading; only the change notice to the library waits.
    post(kPWXLibraryCategoryDidAddSubcategory, {{kSubcategoryUserInfoKey, pf::toVariant(category)}});
}

void PWXLibraryCategory::removeCategory(const pf::Ref<PWXLibraryCategory>& category)
{
    PF_ASSERT(category, "item passed to -removeCategory was not a PWXLibraryCategory");
    if (!category || !hasMember(category.get()))
        return;
    removeElement(category);
    if (PWXLibraryElementContainer* owner = container()) {
        owner->invalidateSubContainersCache();
        owner->invalidateAllElementsCache();
    }
    if (!libraryIsLoading())
        tellLibraryCategoryDidChange();
    post(kPWXLibraryCategoryDidRemoveSubcategory, {{kSubcategoryUserInfoKey, pf::toVariant(category)}});
}

pf::Ref<PWXLibraryCategory> PWXLibraryCategory::addCategoryWithName(const QString& name)
{
    // A category that already exists is answered even when this one is read-only. A new one is
    // made only when writable; otherwise the answer is null.
    if (pf::Ref<PWXLibraryCategory> existing = categoryWithName(name))
        return existing;
    if (isReadOnly())
        return nullptr;
    pf::Ref<PWXLibraryCategory> category = categoryWithName(name, library());
    addCategory(category);
    return category;
}

void PWXLibraryCategory::removeCategoryWithName(const QString& name)
{
    // Read-only parents and non-deletable children stop the removal. A removal posts both the
    // sub-category notice and the library-level one.
    if (isReadOnly())
        return;
    pf::Ref<PWXLibraryCategory> category = categoryWithName(name);
    if (!category || !category->isDeletable())
        return;
    removeCategory(category);
    post(kPWXLibraryDidRemoveCategory, {{kCategoryUserInfoKey, pf::toVariant(category)}});
}

pf::Ref<PWXLibraryCategory> PWXLibraryCategory::categoryWithName(const QString& name) const
{
    // Null when no sub-container has the name or when that sub-container is not a category.
    return std::dynamic_pointer_cast<PWXLibraryCategory>(subContainerWithName(name));
}

// Flags and names --------------------------------------------------------------------------------

bool PWXLibraryCategory::allowsNameChange() const
{
    PWXLibrary* owner = library();
    // Without a library, only the stored flag decides.
    return m_renameable && (!owner || owner->allowsCategoryChanges());
}

void PWXLibraryCategory::setName(const QString& name)
{
    // Renaming to the same name or to an empty name, or renaming when changes are not allowed,
    // does nothing.
    if (name == this->name() || name.isEmpty() || !allowsNameChange())
        return;
    // Unique among the siblings the name is looked up among: the container's sub-containers
    // (the library's categories for a top-level one).
    const PWXLibraryElementContainer* siblings = container();
    if (!siblings)
        siblings = library();
    setElementName(siblings ? siblings->uniqueNameForSubContainer(name) : name);
    if (PWXLibraryElementContainer* owner = container()) {
        owner->invalidateSubContainersCache();
        owner->invalidateElementsCache();
    }
    // Unlike adds and removes, a rename tells the library even while it is loading.
    tellLibraryCategoryDidChange();
    post(kPWXLibraryCategoryDidChangeName);
}

bool PWXLibraryCategory::mergeIfNeededUsingInfo(const QVariantMap& info, PWXLibrary* library)
{
    for (const QVariant& entry : info.value(kItemsKey).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap sub = entry.toMap();
        QString subName = nameFromInfoValue(sub.contains(kNameKey) ? sub.value(kNameKey) : sub.value(kLegacyNameKey));
        // Dots are stripped before the lookup, so an entry named "Ink.Pens" is matched against an
        // existing "InkPens".
        subName.remove(QLatin1Char('.'));
        if (subName.isEmpty() || subContainerWithName(subName))
            continue;
        const QString className = sub.value(kClassKey).toString();
        // A missing class and the default class, which libraryElementWithInfo also reads as the
        // default, both mean an item.
        if (className.isEmpty() || className == defaultElementClassname())
            continue; // items are not merged
        if (auto category = std::dynamic_pointer_cast<PWXLibraryCategory>(libraryElementWithInfo(sub, library))) {
            // A merged category first merges its own nested entries, then joins the tree through
            // addCategory, which posts as usual.
            category->mergeIfNeededUsingInfo(sub, library);
            addCategory(category);
        }
    }
    return false;
}

void PWXLibraryCategory::itemUpdateCouldAffectCategories(const PWXLibraryItem* item)
{
    // When this category holds the item, its cached lists are dropped and observers are told.
    // Every child is then asked, whatever its kind.
    if (item && containsElement(item)) {
        invalidateElementsCache();
        invalidateAllElementsCache();
        post(kPWXLibraryCategoryContentDidChange);
        for (const pf::Ref<PWXLibraryCategory>& category : categories())
            category->itemUpdateCouldAffectCategories(item);
        return;
    }
    // A smart category below may start to hold the item because of the change, though this
    // one does not hold it: those are asked whatever this one holds.
    for (const pf::Ref<PWXLibraryCategory>& category : categories())
        if (std::dynamic_pointer_cast<PWXLibrarySmartCategory>(category) || category->countOfSubContainers() > 0)
            category->itemUpdateCouldAffectCategories(item);
}

QVariantMap PWXLibraryCategory::elementInfo() const
{
    QVariantMap info = PWXLibraryElementContainer::elementInfo();
    info.insert(kReadOnlyKey, m_readOnly);
    info.insert(kDeletableKey, m_deletable);
    // Stored inverted under "no_rename", matching readInfo, so a write followed by a read keeps
    // all three flags.
    info.insert(kNoRenameKey, !m_renameable);
    return info;
}

QString PWXLibraryCategory::toolTipString() const
{
    // Counts members at every depth: for example, "Pens: 12 Items".
    return QStringLiteral("%1: %2 Items").arg(name()).arg(allElementsCount());
}

pf::Ref<pf::Image> PWXLibraryCategory::icon() const
{
    pf::Ref<pf::Image> image = pf::Image::imageNamed(QStringLiteral("VN_Category"));
    if (!image)
        return nullptr;
    // Resizing works on a copy, so the image that imageNamed answers keeps its own size.
    image = image->copyImage();
    image->setSize(QSizeF(16, 16));
    return image;
}

QString PWXLibraryCategory::description() const
{
    return QStringLiteral("%1 '%2', %3 items").arg(className(), name()).arg(count());
}

// Menus ------------------------------------------------------------------------------------------

pf::Ref<pf::Menu> PWXLibraryCategory::subcategoriesMenuWithOptions(qint32 options, pf::Reflective* target,
                                                                   const QString& action)
{
    // The helper attached to the menu carries the target, action and options that updateItem
    // applies to each entry; the menu is kept in m_menus.
    pf::Ref<pf::Menu> menu = pf::Menu::make(QStringLiteral("%1.categories").arg(name()));
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(target, action, options), menu.get());
    menu->setDelegate(this);
    addMenu(menu);
    return menu;
}

void PWXLibraryCategory::addMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.add(menu);
}

void PWXLibraryCategory::removeMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.remove(menu);
}

QList<pf::Ref<pf::Menu>> PWXLibraryCategory::menus() const
{
    return m_menus.menus();
}

int PWXLibraryCategory::numberOfItemsInMenu(pf::Menu&)
{
    // One menu entry for each sub-container, in the order that updateItem's index reads them.
    return int(countOfSubContainers());
}

bool PWXLibraryCategory::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    PWXLibraryMenuHelper::updateContainerMenuItem(*this, menu, item, index, true);
    // Keeps the menu filling unless cancellation was asked.
    return !shouldCancel;
}
