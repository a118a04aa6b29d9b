/*
 * Gives a library its small icon, a debug description, categories menus that it fills as their
 * delegate, and keyed-archive coding by which it is stored as a reference and, on decoding,
 * replaced by the registered library of the same name. Each menu made here is remembered in
 * m_menus, which menus() returns. The name written by encodeWithCoder and the one looked up in
 * awakeAfterUsingCoder follow the same rule: the internal name, or the element name when that is
 * empty.
 */
#include "library/PWXLibrary.h"

#include "library/PWXLibraryMenuHelper.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MenuItem.h"

#include <QCoreApplication>

// A library's menu of its categories, how it shows itself, and how a document or the
// pasteboard refers to it.

pf::Ref<pf::Image> PWXLibrary::icon() const
{
    pf::Ref<pf::Image> image = pf::Image::imageNamed(QStringLiteral("VN_Collection"));
    if (!image)
        return nullptr;
    // The image is copied before resizing, so the image returned by imageNamed keeps its own size.
    image = image->copyImage();
    image->setSize(QSizeF(16, 16));
    return image;
}

QString PWXLibrary::description() const
{
    return QStringLiteral("%1 '%2' %3 items in %4 categories")
        .arg(className(), name())
        .arg(m_itemsByID.size())
        .arg(categories().size());
}

pf::Ref<pf::Menu> PWXLibrary::categoriesMenuWithOptions(qint32 options, pf::Reflective* target, const QString& action)
{
    pf::Ref<pf::Menu> menu = pf::Menu::make(QCoreApplication::translate("PWXLibrary", "Categories"));
    // The target, action and options are stored with the menu through a helper, which the menu
    // updates use later.
    PWXLibraryMenuHelper::setMenuHelper(std::make_shared<PWXLibraryMenuHelper>(target, action, options), menu.get());
    menu->setAutoenablesItems(true);
    menu->setDelegate(this);
    addMenu(menu);
    return menu;
}

void PWXLibrary::addMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.add(menu);
}

void PWXLibrary::removeMenu(const pf::Ref<pf::Menu>& menu)
{
    m_menus.remove(menu);
}

QList<pf::Ref<pf::Menu>> PWXLibrary::menus() const
{
    return m_menus.menus();
}

int PWXLibrary::numberOfItemsInMenu(pf::Menu&)
{
    // The menu gets one entry for each sub-container of the library.
    return int(countOfSubContainers());
}

bool PWXLibrary::updateItem(pf::Menu& menu, pf::MenuItem& item, int index, bool shouldCancel)
{
    // A cancelled update reports false and leaves the item untouched.
    if (shouldCancel)
        return false;
    PWXLibraryMenuHelper::updateContainerMenuItem(*this, menu, item, index, true);
    return true;
}

// Archiving ---------------------------------------------------------------------------------------

void PWXLibrary::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    coder.encodeString(path(), kArchivePathKey);
    coder.encodeString(internalName().isEmpty() ? PWXLibraryElement::name() : internalName(), kArchiveNameKey);
    coder.encodeBool(isFactoryLibrary(), kArchiveInFactoryKey);
    coder.encodeBool(hasPresenceOnDisk(), kArchiveOnDiskKey);
}

void PWXLibrary::initWithCoder(pf::KeyedUnarchiver& coder)
{
    // A bare reference: no categories, no folder made, no category file read or written, and
    // nothing to edit until the registered library stands in for it.
    m_noDisk = true;
    m_allowsContentChanges = false;
    m_allowsCategoryChanges = false;
    // A library on disk is restored by its path, any other by its name.
    if (coder.decodeBool(kArchiveOnDiskKey)) {
        m_storage = PWXLibraryStorage(coder.decodeString(kArchivePathKey));
    } else {
        setElementName(coder.decodeString(kArchiveNameKey));
    }
    m_displayName.clear();
}

pf::Ref<pf::Object> PWXLibrary::awakeAfterUsingCoder(pf::KeyedUnarchiver&)
{
    // A null storage means the library was decoded by name, matching what encodeWithCoder wrote.
    const QString name = m_storage.isNull() ? PWXLibraryElement::name() : internalName();
    if (pf::Ref<PWXLibrary> registered = registeredLibraryWithName(name))
        return registered;
    pf::logWarning(QStringLiteral("library '%1' could not be found in libraries after decoding").arg(name));
    // With no registered match, the bare reference stands, and it allows no edits.
    return ref<PWXLibrary>();
}
