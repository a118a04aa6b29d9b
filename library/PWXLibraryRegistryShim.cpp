/*
 * Looks up styles and symbol masters by unique key across the libraries, and adds a style to the
 * user library when it is not already there. A single static state, shared by every shim instance
 * and guarded by one mutex, holds a lazily created image data manager and a list of objects handed
 * over through addObject. That list is emptied by an operation queued on the main queue when the
 * first object arrives. registerStyleInLibraries runs only on the main thread, because it shows
 * the library manager window and posts a notification.
 */
#include "library/PWXLibraryRegistryShim.h"

#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QMutex>

namespace {

// kept holds objects from addObject until the queued main-queue operation swaps them out.
struct SharedState {
    QMutex mutex;
    pf::Ref<PWImageDataManager> imageManager;
    QList<pf::Ref<pf::Object>> kept;
};

SharedState& shared()
{
    static SharedState state;
    return state;
}

pf::Ref<pf::Object> objectForKey(const QString& key)
{
    // Null at any step—no library holding the key, no item, or no represented object—gives null.
    pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingItemWithUniqueID(key);
    pf::Ref<PWXLibraryItem> item = library ? library->itemWithUniqueID(key) : nullptr;
    return item ? item->representedObject() : nullptr;
}

} // namespace

PF_DEFINE_CLASS(PWXLibraryRegistryShim, pf::Object)
{
}

pf::Ref<PWXLibraryRegistryShim> PWXLibraryRegistryShim::shim()
{
    return std::make_shared<PWXLibraryRegistryShim>();
}

pf::Ref<PWStyle> PWXLibraryRegistryShim::styleForKeyInLibraries(const QString& key)
{
    return std::dynamic_pointer_cast<PWStyle>(objectForKey(key));
}

pf::Ref<pf::Object> PWXLibraryRegistryShim::symbolForKeyInLibraries(const QString& key)
{
    // The result is null when the object found is not a symbol master.
    return std::dynamic_pointer_cast<PWXSymbolMaster>(objectForKey(key));
}

bool PWXLibraryRegistryShim::librariesContainKey(const QString& key)
{
    // Unlike the lookups above, this searches only the factory and user groups.
    return PWXLibrary::libraryContainingItemWithUniqueID(
               key, {PWXLibraryGroup::kFactoryGroupName, PWXLibraryGroup::kUserGroupName})
        != nullptr;
}

pf::Ref<PWXLibraryItem> PWXLibraryRegistryShim::registerStyleInLibraries(const pf::Ref<PWStyle>& style)
{
    // Returns null for no style, for calls off the main thread, and for a style whose key is
    // already in those groups.
    if (!style || !pf::RunLoop::isMainThread() || librariesContainKey(style->uniqueKey()))
        return nullptr;
    pf::Ref<PWXLibrary> library = PWXLibrary::userLibraryForImpliedOperation();
    if (!library)
        return nullptr;
    // The library gets a renamed mutable copy, and the caller's style stays as it was.
    auto copy = std::dynamic_pointer_cast<PWStyle>(style->mutableCopy());
    if (!copy)
        return nullptr;
    copy->setName(library->uniqueItemName(style->name()));
    pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithLibraryObject(copy);
    library->addItem(item);
    // If the add did not take effect, the copy is not locked, no window is shown and nothing is
    // posted.
    if (!library->containsUniqueID(item->uniqueKey()))
        return nullptr;
    copy->setLocked(true);
    pf::Ref<PWXLibraryManagerWindowController> manager = PWXLibraryManagerWindowController::sharedLibraryManager();
    manager->showWindow();
    manager->showItemWithUniqueID(item->uniqueKey(), true);
    // The notification carries both the old style and its copy, so receivers can substitute one
    // for the other.
    pf::NotificationCenter::defaultCenter().post(kPWXStyleSubstitutionWasPerformed, nullptr,
                                                 {{PWXLibrary::kOldStyleUserInfoKey, pf::toVariant(style)},
                                                  {PWXLibrary::kNewStyleUserInfoKey, pf::toVariant(copy)}});
    return item;
}

pf::Ref<pf::Object> PWXLibraryRegistryShim::registerStyle(const pf::Ref<PWStyle>& style)
{
    return registerStyleInLibraries(style);
}

pf::Ref<PWImageDataManager> PWXLibraryRegistryShim::imageManager() const
{
    SharedState& state = shared();
    QMutexLocker lock(&state.mutex);
    // The manager is created on first use under the lock, so concurrent first calls share a single
    // instance. After setImageManager with null, the next call creates a fresh one.
    if (!state.imageManager)
        state.imageManager = std::make_shared<PWImageDataManager>();
    return state.imageManager;
}

void PWXLibraryRegistryShim::setImageManager(const pf::Ref<PWImageDataManager>& manager)
{
    SharedState& state = shared();
    QMutexLocker lock(&state.mutex);
    state.imageManager = manager;
}

void PWXLibraryRegistryShim::addObject(const pf::Ref<pf::Object>& object, const QString&, const QStringList&, bool)
{
    if (!object)
        return;
    // Kept until the current event has been handled, as a caller handing an object over
    // expects; keeping it for the whole run would hold every such object for ever.
    SharedState& state = shared();
    // Only the add that finds the list empty queues a release, and later adds before it runs are
    // released by that same operation.
    bool first = false;
    {
        QMutexLocker lock(&state.mutex);
        first = state.kept.isEmpty();
        state.kept.append(object);
    }
    if (first)
        pf::OperationQueue::mainQueue().addOperation([] {
            QList<pf::Ref<pf::Object>> released;
            {
                QMutexLocker lock(&shared().mutex);
                // The objects are moved out under the lock but destroyed when released goes out of
                // scope after the lock is dropped, so their destructors do not run while the mutex
                // is held.
                released.swap(shared().kept);
            }
        });
}

int PWXLibraryRegistryShim::keptObjectCount()
{
    // This is the number of handed-over objects still waiting for the queued release.
    QMutexLocker lock(&shared().mutex);
    return int(shared().kept.size());
}
