/*
 * Provides the fixture shared by the style editor tests: a drawing with one active object layer,
 * an editor attached to it, and helpers that create and select shapes. After selecting, the
 * helpers pump the event loop so that deferred rebuilds and notifications run. SetUp swaps the
 * shared style registry for the library shim, and TearDown restores it, resets the library
 * registry and removes the user defaults the editor writes.
 */
#pragma once

#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditorController.h"

#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/registries/PWStyleRegistry.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryRegistryShim.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace style_test {

inline QVariant sender(QObject* control)
{
    return QVariant::fromValue<QObject*>(control);
}

// A drawing with one layer, a Style tab on it, and helpers to select objects and to let the
// tab's deferred work run.
class StyleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VNQLDrawingExtensions::install();
        PWXLibrary::resetRegistryForTesting();
        // As in the program: the library answers which styles are registered.
        m_previousRegistry = PWStyleRegistry::sharedRegistry();
        // The previous registry is kept so that TearDown can put it back after the tests.
        PWStyleRegistry::setSharedRegistry(PWXLibraryRegistryShim::shim());
        drawing = std::make_shared<PWDrawing>();
        layer = std::make_shared<PWObjectDrawingLayer>();
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
        editor = std::make_shared<VNQLStyleEditorController>();
        // Requests the view so the editor's controls exist before setDrawing and before any test
        // reads them.
        editor->view();
        editor->setDrawing(drawing);
    }
    void TearDown() override
    {
        // Releasing the editor and then pumping events lets queued work finish before the registry
        // and library state are restored.
        editor.reset();
        settle();
        PWStyleRegistry::setSharedRegistry(m_previousRegistry);
        PWXLibrary::resetRegistryForTesting();
        pf::UserDefaults::standard().removeObjectForKey(kVNQLStyleEditorCollapseState);
        pf::UserDefaults::standard().removeObjectForKey(kVNQLStyleEditorShowsDrawingUnits);
    }

    static void settle()
    {
        // Four passes of the event loop, so work queued by work that ran in an earlier pass also
        // gets to run.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    pf::Ref<PWDrawableShape> shape(const pf::Ref<PWStyle>& style)
    {
        auto object = PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 60, 40), style);
        layer->addObject(object);
        return object;
    }
    void select(const QList<pf::Ref<PWDrawableObject>>& objects)
    {
        // Replaces the layer's whole selection, and settling lets the editor pick up the change.
        layer->exchangeSelectionWithObjectsFromArray(objects);
        settle();
    }
    // A style of the given renderers, bottom first, on a selected shape.
    pf::Ref<PWStyle> showStyle(const QList<pf::Ref<PWRasterizer>>& renderers)
    {
        auto style = std::make_shared<PWStyle>();
        for (const auto& renderer : renderers)
            style->addRenderer(renderer);
        // The new shape joins the layer and becomes the only selected object, replacing any
        // earlier selection.
        select({shape(style)});
        return style;
    }
    QStringList paneClasses() const
    {
        QStringList names;
        for (VNQLStyleComponentController* pane : editor->subcontrollers())
            names.append(pane->className() + QLatin1Char(':') + pane->representedComponent()->className());
        return names;
    }
    template <class T>
    T* pane(int index) const
    {
        // Null when the index is out of range or the pane there is of another class.
        return dynamic_cast<T*>(editor->subcontrollers().value(index));
    }
    // A user library holding `style`, locked against changes when asked.
    pf::Ref<PWXLibrary> libraryHolding(const pf::Ref<PWStyle>& style, bool allowsChanges)
    {
        pf::Ref<PWXLibrary> library =
            PWXLibrary::libraryWithPath(QDir(PWXLibrary::userLibraryFolder()).filePath("Locked Shelf"), true);
        library->addItem(PWXLibraryItem::itemWithLibraryObject(style));
        PWXLibrary::addLibraryToGroup(library, PWXLibraryGroup::kUserGroupName, false);
        // The flag is set only after the style has been added, so even a library that refuses
        // changes ends up holding it.
        library->setAllowsContentChanges(allowsChanges);
        return library;
    }
    // The drawing's undo manager is the one the editor's actions register with.
    RVUndoManager& undo() { return *drawing->undoManager(); }

    pf::Ref<PWDrawing> drawing;
    pf::Ref<PWObjectDrawingLayer> layer;
    pf::Ref<VNQLStyleEditorController> editor;
    pf::Ref<PWStyleRegistry> m_previousRegistry;
};

} // namespace style_test
