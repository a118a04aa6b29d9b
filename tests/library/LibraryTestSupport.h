/*
 * Shared fixture base and helpers for the library tests. Every test starts and ends with the
 * shared library manager, library registry and symbol manager reset, two user defaults removed and
 * the user library folder deleted. The helpers build unregistered libraries, named styles, symbol
 * masters and items, read files, and count notifications posted during an action.
 */
#pragma once

#include "drawing/PWXSymbolManager.h"
#include "drawing/PWXSymbolMaster.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace library_test {

// Every test starts with no libraries loaded and an empty user library folder.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Called both before and after every test so no libraries, defaults or files from one test
    // reach the next.
    static void reset()
    {
        PWXLibraryManagerWindowController::releaseSharedLibraryManager();
        PWXLibrary::resetRegistryForTesting();
        PWXSymbolManager::resetSharedSymbolManager();
        pf::UserDefaults::standard().removeObjectForKey(PWXLibrary::kDefaultUserLibraryNameDefault);
        pf::UserDefaults::standard().removeObjectForKey(PWXLibrary::kDocumentLibsAreTemporaryDefault);
        const QString folder = PWXLibrary::userLibraryFolder();
        // An empty path given to QDir means the current directory, so the removal is skipped when
        // there is no user library folder.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    // A library folder inside the user library folder (not registered).
    static pf::Ref<PWXLibrary> makeLibrary(const QString& name)
    {
        // The path lies inside the user library folder, so the next reset deletes it along with
        // everything else.
        return PWXLibrary::libraryWithPath(QDir(PWXLibrary::userLibraryFolder()).filePath(name), true);
    }

    static pf::Ref<PWStyle> namedStyle(const QString& name, QColor colour = Qt::red)
    {
        // The fill defaults to red and the stroke is black.
        auto style = PWStyle::styleWithFillColour(pf::Color(colour), pf::Color(QColor(Qt::black)));
        style->setName(name);
        return style;
    }

    static pf::Ref<PWXSymbolMaster> namedMaster(const QString& name)
    {
        // The rectangle is centred on the origin, 20 wide and 10 high, and is filled with a green
        // style named after the master plus " fill".
        auto shape =
            PWDrawableShape::drawableShapeWithRect(QRectF(-10, -5, 20, 10), namedStyle(name + " fill", Qt::green));
        return PWXSymbolMaster::symbolMasterWithObject(shape, name);
    }

    static pf::Ref<PWXLibraryItem> addObject(PWXLibrary& library, const pf::Ref<pf::Object>& object)
    {
        // The object is wrapped in a new item and added to the library; the item is returned for
        // the test to use.
        pf::Ref<PWXLibraryItem> item = PWXLibraryItem::itemWithLibraryObject(object);
        library.addItem(item);
        return item;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Counts notifications of the given name from any sender posted while the action runs. The
    // observer is removed right after, so its lambda never outlives the local counter it refers
    // to.
    static int countNotifications(const QString& name, const std::function<void()>& action)
    {
        int count = 0;
        const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&](const pf::Notification&) { ++count; });
        action();
        pf::NotificationCenter::defaultCenter().removeObserver(token);
        return count;
    }
};

} // namespace library_test
