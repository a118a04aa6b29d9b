/*
 * Checks the temporary library a document builds from what its drawing uses, and how that library
 * follows the document's life. The DocumentLibrary fixture, built on LibraryTest, supplies named
 * blue styles, a helper that draws a shape with its own style beside an instance of a symbol
 * master, and a counter of library added-or-removed notifications. The tests make the library
 * through makeTemporaryDocumentLibrary or by saving. They then check the Documents group and which
 * unique keys the library holds, and that closing removes the library with one notification.
 * Saving and renaming update the library later, so those checks poll with waitUntil.
 */
#include "DocumentTestSupport.h"
#include "tests/library/LibraryTestSupport.h"

#include "drawing/PWXSymbol.h"
#include "drawing/PWXSymbolManager.h"
#include "drawing/PWXSymbolMaster.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryGroup.h"
#include "library/PWXLibraryItem.h"
#include "library/PWXLibraryManagerWindowController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"

#include <QDir>
#include <QTemporaryDir>

using namespace quillory::test;

namespace {

class DocumentLibrary : public library_test::LibraryTest {
protected:
    // Every style made here is blue; only the name differs between them.
    static pf::Ref<PWStyle> style(const QString& name) { return namedStyle(name, Qt::blue); }

    // A drawing with a shape of its own style and an instance of a master.
    struct Drawn {
        pf::Ref<PWStyle> shapeStyle;
        pf::Ref<PWXSymbolMaster> master;
    };
    // The shape is a 10 by 10 square at the origin; the master's own shape is centred on its
    // origin, and its one instance is placed at (50, 50).
    static Drawn draw(RVCartavelDocument& document)
    {
        auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
            document.drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
        EXPECT_TRUE(layer);
        Drawn drawn{style("Shape style"), nullptr};
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 10, 10), drawn.shapeStyle));
        drawn.master = PWXSymbolMaster::symbolMasterWithObject(
            PWDrawableShape::drawableShapeWithRect(QRectF(-5, -5, 10, 10), style("Master style")), "Well");
        layer->addObject(drawn.master->symbolWithLocation(QPointF(50, 50)));
        return drawn;
    }

    static int countRemovals(const std::function<void()>& action)
    {
        int count = 0;
        // The observer counts every post of the added-or-removed notification, so additions made
        // during the action count as well as removals.
        const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
            kPWXDocumentLibraryWasAddedOrRemoved, nullptr, [&](const pf::Notification&) { ++count; });
        action();
        // Removed before returning because the observer's lambda holds a reference to the local
        // `count`.
        pf::NotificationCenter::defaultCenter().removeObserver(token);
        return count;
    }
};

} // namespace

TEST_F(DocumentLibrary, HoldsTheDrawingsStylesAndMastersAndGoesAwayOnceAtClose)
{
    pf::Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    const Drawn drawn = draw(*document);
    // A style a user library holds already is not the document's to show.
    pf::Ref<PWStyle> shared = style("Shared");
    // A user library holding the shared style, added to the user group so the document library
    // leaves that style out.
    pf::Ref<PWXLibrary> shelf =
        PWXLibrary::libraryWithPath(QDir(PWXLibrary::userLibraryFolder()).filePath("Shelf"), true);
    shelf->addItem(PWXLibraryItem::itemWithLibraryObject(shared));
    PWXLibrary::addLibraryToGroup(shelf, PWXLibraryGroup::kUserGroupName, false);
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(20, 0, 10, 10), shared));

    // The master appears among the document's library objects before any library exists.
    EXPECT_TRUE(document->allLibraryObjects().contains(drawn.master));
    document->makeTemporaryDocumentLibrary();
    pf::Ref<PWXLibrary> library = document->library();
    ASSERT_TRUE(library);
    // Exactly one library is in the Documents group, and it is this document's; it exists in
    // memory only and does not allow its categories to change.
    EXPECT_EQ(PWXLibrary::librariesInGroup(PWXLibraryGroup::kDocumentsGroupName), QList<pf::Ref<PWXLibrary>>{library});
    EXPECT_FALSE(library->hasPresenceOnDisk());
    EXPECT_TRUE(library->containsUniqueID(drawn.shapeStyle->uniqueKey()));
    EXPECT_TRUE(library->containsUniqueID(drawn.master->uniqueKey()));
    EXPECT_FALSE(library->containsUniqueID(shared->uniqueKey()));
    EXPECT_FALSE(library->allowsCategoryChanges());

    // Asking again keeps the one library and adds what it lacks.
    pf::Ref<PWStyle> later = style("Later");
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(40, 0, 10, 10), later));
    document->makeTemporaryDocumentLibrary();
    EXPECT_EQ(document->library(), library);
    EXPECT_TRUE(library->containsUniqueID(later->uniqueKey()));
    EXPECT_EQ(PWXLibrary::librariesInGroup(PWXLibraryGroup::kDocumentsGroupName).size(), 1);

    // Closing and dropping the last reference both happen inside the counted action, and the
    // library's removal must be posted once, not once per step.
    const int removals = countRemovals([&] {
        closeDocument(document);
        document.reset();
    });
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(PWXLibrary::librariesInGroup(PWXLibraryGroup::kDocumentsGroupName).isEmpty());
}

TEST_F(DocumentLibrary, StylesAndMastersInsideGroupsAreListedOnceEach)
{
    VNQLDrawingExtensions::install(); // groups list the instances they hold, as in the program
    pf::Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        document->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    ASSERT_TRUE(layer);
    const pf::Ref<PWStyle> shared = style("Kerb");
    QList<pf::Ref<PWStyle>> own;
    pf::Ref<PWXSymbolMaster> master = PWXSymbolMaster::symbolMasterWithObject(
        PWDrawableShape::drawableShapeWithRect(QRectF(-5, -5, 10, 10), style("Well style")), "Well");
    QList<pf::Ref<PWDrawableObject>> members;
    // Even i makes a new style ("0", "2", "4") and odd i uses the shared one. Each pass adds a
    // shape and then an instance, so members ends with twelve objects alternating shape and
    // instance.
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            own.append(style(QString::number(i)));
        members.append(PWDrawableShape::drawableShapeWithRect(QRectF(i * 20, 0, 10, 10), i % 2 ? shared : own.last()));
        members.append(master->symbolWithLocation(QPointF(i * 20, 40)));
    }
    // mid(6) puts members 6 to 11 (shapes 3, 4 and 5 with their instances) into an inner group.
    // The outer group holds members 0 to 5 and the inner group, so the shared style sits at both
    // levels.
    pf::Ref<PWShapeGroup> inner = PWShapeGroup::groupWithObjects(members.mid(6));
    QList<pf::Ref<PWDrawableObject>> outer = members.mid(0, 6);
    outer.append(inner);
    pf::Ref<PWShapeGroup> group = PWShapeGroup::groupWithObjects(outer);
    const QList<pf::Ref<PWStyle>> inGroup = group->allStyles();
    // A set of the styles as large as the list means no style is listed twice, even though shapes
    // 1, 3 and 5 all use the shared style.
    EXPECT_EQ(QSet<pf::Ref<PWStyle>>(inGroup.begin(), inGroup.end()).size(), inGroup.size());
    EXPECT_EQ(inGroup.count(shared), 1);
    layer->addObject(group);
    // A fourth user of the shared style, this one outside the group.
    layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 80, 10, 10), shared));

    // The shared style, which four shapes use, and the instances' style are listed once.
    const QList<pf::Ref<PWStyle>> styles = document->allStyles();
    EXPECT_EQ(QSet<pf::Ref<PWStyle>>(styles.begin(), styles.end()).size(), styles.size());
    EXPECT_EQ(styles.count(shared), 1);
    for (const pf::Ref<PWStyle>& style : own)
        EXPECT_TRUE(styles.contains(style));
    // Six instances of one master give a single master.
    EXPECT_EQ(document->allSymbolMasters(), QList<pf::Ref<pf::Object>>{master});
    document->makeTemporaryDocumentLibrary();
    ASSERT_TRUE(document->library());
    // One library item for each listed style, plus one for the master.
    EXPECT_EQ(document->library()->itemCount(), styles.size() + 1);
    EXPECT_TRUE(document->library()->containsUniqueID(master->uniqueKey()));
    closeDocument(document);
}

TEST_F(DocumentLibrary, SavingMakesTheLibraryAndASubstitutionSwapsTheStyle)
{
    QTemporaryDir folder;
    pf::Ref<RVCartavelDocument> document = newDocument();
    const Drawn drawn = draw(*document);
    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath("Site.qlry")));
    // The library appears after the save call returns rather than during it, so the test polls
    // until it exists.
    ASSERT_TRUE(waitUntil([&] { return document->library() != nullptr; }));
    pf::Ref<PWXLibrary> library = document->library();
    ASSERT_TRUE(library->containsUniqueID(drawn.shapeStyle->uniqueKey()));

    pf::Ref<PWStyle> replacement = style("Library style");
    pf::NotificationCenter::defaultCenter().post(
        kPWXStyleSubstitutionWasPerformed, nullptr,
        {{"old_style", pf::toVariant(drawn.shapeStyle)}, {"new_style", pf::toVariant(replacement)}});
    // The checks run straight after the post. The document's library has dropped the old style's
    // key, and the drawing's styles list the replacement in place of the old style.
    EXPECT_FALSE(library->containsUniqueID(drawn.shapeStyle->uniqueKey()));
    const QList<pf::Ref<PWStyle>> styles = document->allStyles();
    EXPECT_TRUE(styles.contains(replacement));
    EXPECT_FALSE(styles.contains(drawn.shapeStyle));
    closeDocument(document);
}

// The library window's "OPEN DOCUMENTS" lists every open document, one with nothing drawn yet
// too, under the document's current name.
TEST_F(DocumentLibrary, AnEmptyDocumentIsListedAndItsLibraryFollowsItsName)
{
    QTemporaryDir folder;
    pf::Ref<RVCartavelDocument> document = newDocument();
    ASSERT_TRUE(document);
    document->makeTemporaryDocumentLibrary();
    pf::Ref<PWXLibrary> library = document->library();
    ASSERT_TRUE(library) << "a document without styles of its own still has its library";
    EXPECT_TRUE(PWXLibrary::librariesInGroup(PWXLibraryGroup::kDocumentsGroupName).contains(library));
    // Before saving, the library takes the untitled document's display name.
    EXPECT_EQ(library->name(), document->displayName());

    ASSERT_TRUE(saveDocument(*document, QDir(folder.path()).filePath("Harbour.qlry")));
    // After saving as Harbour.qlry, the library is renamed to the file name without its extension;
    // the rename arrives later, hence the poll.
    EXPECT_TRUE(waitUntil([&] { return library->name() == QStringLiteral("Harbour"); })) << qPrintable(library->name());
    closeDocument(document);
}
