/*
 * Tests the help trampoline, which turns a help identifier into a page URL from an index of pages,
 * anchors and aliases, and the shared web window that shows those pages. The first tests build
 * small in-memory indexes with page() and fixtureIndex() to check lookup order, percent-encoding,
 * root URLs that carry a fragment, and missing or damaged indexes. The later tests use the shared
 * trampoline and the program's own help files to check the external-browser preference, the
 * platform help manager, the window's history, busy count and find, and that every identifier in
 * the sources has a page. The fixture clears the preference and releases the shared window before
 * and after each test, and also drops the shared trampoline afterwards, so tests that open windows
 * do not see one another's state.
 */
#include "app/VNQLHelpTrampoline.h"
#include "app/VNQLWebViewWindowController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/HelpManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using pf::Ref;

// Builds one page entry: the file name plus its anchor and alias lists. The lists go through
// QVariant so the entry holds QVariantLists, as a map read from a property list would, rather than
// QStringLists.
QVariantMap page(const QString& name, const QStringList& anchors, const QStringList& aliases)
{
    return {{QStringLiteral("page"), name},
            {QStringLiteral("anchors"), QVariant(anchors).toList()},
            {QStringLiteral("aliases"), QVariant(aliases).toList()}};
}

// Pages: "a.html" (alias "shared", anchor "deep"), "b.html" (anchor "shared", alias "twice"),
// "c.html" (alias "twice", anchor "again"), "d.html" (anchor "again", page name "a.html" again
// is not repeated) and the fallback "index.html".
QVariantMap fixtureIndex()
{
    return {{QStringLiteral("root_url"), QStringLiteral("https://help.example.org/root")},
            {QStringLiteral("guide"), QStringLiteral("Guide")},
            {QStringLiteral("help_fallback"), QStringLiteral("index.html")},
            {QStringLiteral("pages"),
             QVariantList{page(QStringLiteral("a.html"), {QStringLiteral("deep")}, {QStringLiteral("shared")}),
                          page(QStringLiteral("b.html"), {QStringLiteral("shared")}, {QStringLiteral("twice")}),
                          page(QStringLiteral("c.html"), {QStringLiteral("again")}, {QStringLiteral("twice")}),
                          page(QStringLiteral("d.html"), {QStringLiteral("again")}, {})}}};
}

class HelpTrampolineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the key puts every test back to opening help in the help window; the
        // external-browser test expects opensInExternalBrowser() to be false at its start.
        pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kVNQLHelpOpensInExternalBrowser"));
        // With the shared window released, tests can assert that
        // sharedWebWindowControllerAvailable() is false when nothing they did should have opened
        // it.
        VNQLWebViewWindowController::releaseSharedWebWindowController();
    }
    void TearDown() override
    {
        pf::UserDefaults::standard().removeObjectForKey(QStringLiteral("kVNQLHelpOpensInExternalBrowser"));
        VNQLWebViewWindowController::releaseSharedWebWindowController();
        // A trampoline installed by a test, as the help-manager test does, is not left in place
        // for the next test.
        VNQLHelpTrampoline::setSharedHelpTrampoline(nullptr);
    }
};

TEST_F(HelpTrampolineTest, LooksUpAliasesThenAnchorsThenPagesAndTheLaterPageWins)
{
    // The empty base URL is enough here because root_url is absolute; the base only matters for a
    // relative root, as the fragment test shows.
    const VNQLHelpTrampoline help(fixtureIndex(), {});
    // The expected URLs share this prefix: root_url, a slash, the guide name and a trailing slash.
    const QString guide = QStringLiteral("https://help.example.org/root/Guide/");
    const struct {
        const char* identifier;
        QString expected;
    } cases[] = {
        {"shared", guide + QStringLiteral("a.html")}, // an alias beats another page's anchor
        {"deep", guide + QStringLiteral("a.html#deep")}, // an anchor becomes the fragment
        {"b.html", guide + QStringLiteral("b.html")}, // a page by its own name
        {"twice", guide + QStringLiteral("c.html")}, // a repeated alias: the later page
        {"again", guide + QStringLiteral("d.html#again")}, // a repeated anchor: the later page
        {"nobody", guide + QStringLiteral("index.html")}, // unknown: the fallback page
    };
    // The identifier is streamed into each failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(help.urlForIdentifier(QString::fromLatin1(c.identifier)).toString(), c.expected) << c.identifier;
    // The index page URL is the guide folder itself, with its trailing slash, not the fallback
    // page.
    EXPECT_EQ(help.indexPageURL().toString(), guide);
}

TEST_F(HelpTrampolineTest, AnchorsArePercentEncodedNeverTakenAsSyntax)
{
    QVariantMap index = fixtureIndex();
    index[QStringLiteral("pages")] =
        QVariantList{page(QStringLiteral("a.html"), {QStringLiteral("50% off#now"), QStringLiteral("%41%42")}, {})};
    const VNQLHelpTrampoline help(index, {});
    const QUrl url = help.urlForIdentifier(QStringLiteral("50% off#now"));
    // In the encoded form, '%' becomes %25, the space becomes %20 and '#' becomes %23, so the
    // whole name is one fragment and the '#' never starts a second one.
    EXPECT_EQ(url.toEncoded(), QByteArray("https://help.example.org/root/Guide/a.html#50%25%20off%23now"));
    EXPECT_EQ(url.fragment(QUrl::FullyDecoded), QStringLiteral("50% off#now"));
    // What looks like an escape in a name is part of the name.
    const QUrl escaped = help.urlForIdentifier(QStringLiteral("%41%42"));
    EXPECT_EQ(escaped.fragment(QUrl::FullyDecoded), QStringLiteral("%41%42"));
    // The name's two percent signs are encoded as %25, so "%41%42" is not read as two escaped
    // letters when the URL is decoded.
    EXPECT_TRUE(escaped.toEncoded().endsWith("#%2541%2542"));
}

TEST_F(HelpTrampolineTest, AFragmentOnTheRootURLEndsNoPagesURL)
{
    // Covers one absolute root and one relative root, each ending in "#top", which must be dropped
    // before "Guide/" is appended.
    for (const char* root : {"https://help.example.org/root#top", "root#top"}) {
        SCOPED_TRACE(root);
        QVariantMap index = fixtureIndex();
        index[QStringLiteral("root_url")] = QString::fromLatin1(root);
        const VNQLHelpTrampoline help(index, QUrl(QStringLiteral("file:///opt/help/")));
        // Roots starting with 'h' are the absolute https one; the other is the relative one.
        const QString guide = root[0] == 'h' ? QStringLiteral("https://help.example.org/root/Guide/")
                                             : QStringLiteral("file:///opt/help/root/Guide/");
        EXPECT_EQ(help.rootURL().toString(), guide);
        EXPECT_EQ(help.urlForIdentifier(QStringLiteral("shared")).toString(), guide + QStringLiteral("a.html"));
        EXPECT_EQ(help.urlForIdentifier(QStringLiteral("deep")).toString(), guide + QStringLiteral("a.html#deep"));
        EXPECT_EQ(help.urlForIdentifier(QStringLiteral("nobody")).toString(), guide + QStringLiteral("index.html"));
    }
}

TEST_F(HelpTrampolineTest, WithoutAnIndexNothingResolvesAndNothingOpens)
{
    // A path where no file exists gives a trampoline without an index.
    const Ref<VNQLHelpTrampoline> help =
        std::make_shared<VNQLHelpTrampoline>(QStringLiteral("/nonexistent/index.plist"));
    EXPECT_FALSE(help->hasIndex());
    // With no index, lookup gives an empty URL rather than a fallback page.
    EXPECT_TRUE(help->urlForIdentifier(QStringLiteral("shared")).isEmpty());
    EXPECT_FALSE(help->showHelpForIdentifier(QStringLiteral("shared")));
    // A failed lookup must not create the shared window as a side effect.
    EXPECT_FALSE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());

    // A damaged index, or one of the wrong shape, is no index either, and pages of the wrong
    // shape are skipped without harm.
    QTemporaryDir folder;
    QFile damaged(folder.filePath(QStringLiteral("index.plist")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The property list is cut off inside the array, leaving the array and the dict unclosed, so
    // it cannot be parsed.
    damaged.write("<?xml version=\"1.0\"?><plist><dict><key>pages</key><array>");
    damaged.close();
    EXPECT_FALSE(VNQLHelpTrampoline(damaged.fileName()).hasIndex());
    // A QVariant holding a string instead of a map is the wrong shape and gives no index.
    EXPECT_FALSE(VNQLHelpTrampoline(QVariant(QStringLiteral("pages")), {}).hasIndex());
    QVariantMap odd = fixtureIndex();
    // The number 42 and a map whose "page" is a number are skipped, and the valid third entry
    // still resolves "fine" to ok.html.
    odd[QStringLiteral("pages")] = QVariantList{42, QVariantMap{{QStringLiteral("page"), 7}},
                                                page(QStringLiteral("ok.html"), {}, {QStringLiteral("fine")})};
    EXPECT_TRUE(VNQLHelpTrampoline(odd, {})
                    .urlForIdentifier(QStringLiteral("fine"))
                    .toString()
                    .endsWith(QStringLiteral("/ok.html")));
}

TEST_F(HelpTrampolineTest, AMissingLocalPageOpensNoWindow)
{
    QTemporaryDir folder;
    QVariantMap index = fixtureIndex();
    // With "." as the root and "Help" as the guide, pages resolve to the temporary folder's Help
    // subfolder.
    index[QStringLiteral("root_url")] = QStringLiteral(".");
    index[QStringLiteral("guide")] = QStringLiteral("Help");
    index[QStringLiteral("pages")] = QVariantList{page(QStringLiteral("gone.html"), {}, {QStringLiteral("gone")})};
    const Ref<VNQLHelpTrampoline> help =
        std::make_shared<VNQLHelpTrampoline>(index, QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
    EXPECT_EQ(help->urlForIdentifier(QStringLiteral("gone")).toLocalFile(),
              folder.filePath(QStringLiteral("Help/gone.html")));
    // The URL resolves, but no file is there, so showing help fails and no window is created.
    EXPECT_FALSE(help->showHelpForIdentifier(QStringLiteral("gone")));
    EXPECT_FALSE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
}

// Records the URLs the desktop is asked to open.
class URLRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open(), in the order received.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(HelpTrampolineTest, TheExternalBrowserPreferenceBypassesTheHelpWindow)
{
    URLRecorder recorder;
    // QDesktopServices::setUrlHandler sends each openUrl of a file URL to the recorder's open
    // slot, so a local page handed to the desktop is recorded and no browser is launched.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const Ref<VNQLHelpTrampoline> help = VNQLHelpTrampoline::sharedHelpTrampoline();
    EXPECT_FALSE(VNQLHelpTrampoline::opensInExternalBrowser());
    VNQLHelpTrampoline::setOpensInExternalBrowser(true);
    EXPECT_TRUE(pf::UserDefaults::standard().boolForKey(QStringLiteral("kVNQLHelpOpensInExternalBrowser")));
    // "the-layers-tab" is resolved through the program's index, which maps it to Help/layers.html.
    EXPECT_TRUE(help->showHelpForIdentifier(QStringLiteral("the-layers-tab")));
    // The handler is removed before the ASSERT below, because a failing ASSERT returns at once and
    // would leave the recorder registered for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_TRUE(recorder.opened.first().toLocalFile().endsWith(QStringLiteral("Help/layers.html")));
    EXPECT_FALSE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
}

TEST_F(HelpTrampolineTest, ShowsThePageInTheHelpWindowWithItsTitleAndHome)
{
    const Ref<VNQLHelpTrampoline> help = VNQLHelpTrampoline::sharedHelpTrampoline();
    ASSERT_TRUE(help->hasIndex());
    // "star" resolves to geometry.html with the fragment "star" in the program's index.
    ASSERT_TRUE(help->showHelpForIdentifier(QStringLiteral("star")));
    const Ref<VNQLWebViewWindowController> window = VNQLWebViewWindowController::sharedWebWindowController();
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->URL().fileName(), QStringLiteral("geometry.html"));
    EXPECT_EQ(window->URL().fragment(), QStringLiteral("star"));
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("The Geometry Tab"));
    // Once the load has finished, the busy count is back to zero.
    EXPECT_EQ(window->webBusyCount(), 0);

    // Opening a second page pushes the first onto the window's history, so going back becomes
    // possible.
    ASSERT_TRUE(help->showHelpForIdentifier(QStringLiteral("export")));
    EXPECT_TRUE(window->canGoBack());
    // navigationAction(0) goes back and navigationAction(1) goes forward, as the following checks
    // show.
    window->navigationAction(0);
    EXPECT_EQ(window->URL().fileName(), QStringLiteral("geometry.html"));
    EXPECT_TRUE(window->canGoForward());
    window->navigationAction(1);
    EXPECT_EQ(window->URL().fileName(), QStringLiteral("export.html"));
    // Home leads to the guide's index.html.
    window->homeAction();
    EXPECT_EQ(window->URL().fileName(), QStringLiteral("index.html"));
}

// The help buttons outside the application's own folder ask through the platform's help
// manager, which the program hands to the shared trampoline.
TEST_F(HelpTrampolineTest, HelpRequestsThroughThePlatformReachTheSharedTrampoline)
{
    ASSERT_TRUE(pf::HelpManager::hasHandler());
    // The help manager passes the identifier on to the shared trampoline, which opens export.html
    // in the shared window.
    ASSERT_TRUE(pf::HelpManager::showHelpForIdentifier(QStringLiteral("export")));
    ASSERT_TRUE(VNQLWebViewWindowController::sharedWebWindowControllerAvailable());
    EXPECT_EQ(VNQLWebViewWindowController::sharedWebWindowController()->URL().fileName(),
              QStringLiteral("export.html"));
    // A trampoline put in place later is the one asked.
    VNQLHelpTrampoline::setSharedHelpTrampoline(std::make_shared<VNQLHelpTrampoline>());
    EXPECT_FALSE(pf::HelpManager::showHelpForIdentifier(QStringLiteral("star")));
    EXPECT_EQ(VNQLWebViewWindowController::sharedWebWindowController()->URL().fileName(),
              QStringLiteral("export.html"));
}

TEST_F(HelpTrampolineTest, AFailedLoadLowersTheBusyCount)
{
    const Ref<VNQLWebViewWindowController> window = VNQLWebViewWindowController::sharedWebWindowController();
    QTemporaryDir folder;
    // A file that does not exist fails to load, and the busy count still returns to zero.
    EXPECT_FALSE(window->openURL(QUrl::fromLocalFile(folder.filePath(QStringLiteral("missing.html")))));
    EXPECT_EQ(window->webBusyCount(), 0);
    // A zero-byte page is the second failing case checked.
    QFile empty(folder.filePath(QStringLiteral("empty.html")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(window->openURL(QUrl::fromLocalFile(empty.fileName())));
    EXPECT_EQ(window->webBusyCount(), 0);
}

TEST_F(HelpTrampolineTest, FindWrapsAroundCaseInsensitively)
{
    ASSERT_TRUE(VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(QStringLiteral("export")));
    const Ref<VNQLWebViewWindowController> window = VNQLWebViewWindowController::sharedWebWindowController();
    // The upper-case phrase has to match text on the export page whatever its case.
    window->searchField()->setText(QStringLiteral("JPEG QUALITY"));
    ASSERT_TRUE(window->searchAction());
    // The cursor position after the first match is kept so the wrapped search can be compared with
    // it.
    const int first = window->webView()->textCursor().position();
    // The only match again: found by wrapping round from past it.
    ASSERT_TRUE(window->searchAction());
    EXPECT_EQ(window->webView()->textCursor().position(), first);
    window->searchField()->setText(QStringLiteral("no such words anywhere"));
    // Text found nowhere makes the search return false.
    EXPECT_FALSE(window->searchAction());
}

// Every help identifier the program's sources ask for has a page of its own in the index (not
// the fallback), the page is among the resources, and an anchor is a target in the page.
TEST_F(HelpTrampolineTest, EveryHelpIdentifierTheProgramUsesHasAPage)
{
    // The source tree is reached from the fixture folder; the folders scanned below are taken
    // relative to it.
    const QDir root(quillory::test::fixturePath(QStringLiteral("../..")));
    // Four alternatives, each with its own capture group: group 1 for a direct call with a literal
    // argument, group 2 for a "showHelpItemNamed:" selector with a literal argument list, group 3
    // for the kContentsIdentifier constant (the inner group does not capture), and group 4 for a
    // helpIdentifier() override that returns a literal.
    const QRegularExpression call(QStringLiteral(
        "(?:showHelpForIdentifier|showHelpItemNamedByApplicationDelegate|helpActionWithTitleOfSender)"
        "\\(QStringLiteral\\(\"([^\"]+)\"\\)|\"showHelpItemNamed:\"\\),\\s*\\{QStringLiteral\\(\"([^\"]+)\"\\)\\}"
        "|k(?:Contents)Identifier = QStringLiteral\\(\"([^\"]+)\"\\)"
        "|helpIdentifier\\(\\)[^{;]*\\{\\s*return QStringLiteral\\(\"([^\"]+)\"\\)"));
    // Panes that name their page through helpIdentifier() are found as well.
    EXPECT_EQ(
        call.match(QStringLiteral("QString helpIdentifier() const override { return QStringLiteral(\"arrow\"); }"))
            .captured(4),
        QStringLiteral("arrow"));
    // A set, so an identifier used in several files is checked only once.
    QSet<QString> identifiers;
    // Only these source folders are scanned, with their subfolders, and only .cpp and .h files;
    // tests are not among them.
    for (const char* folder : {"app", "drawing", "widgets", "inspectors", "styleeditor", "library", "browsers"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = call.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                // Only one alternative matches each time, so exactly one group is non-empty and is
                // the one collected.
                for (int group = 1; group <= 4; ++group)
                    if (!m.captured(group).isEmpty())
                        identifiers.insert(m.captured(group));
            }
        }
    }
    // The tabs, panes and sheets that have help buttons today, at the least.
    for (const char* known :
         {"the-layers-tab", "the-geometry-tab", "slices-layer", "export", "graph-paper", "Setting_Up_a_New_Drawing",
          "align-and-distribute-objects", "quillory-help", "preferences"})
        EXPECT_TRUE(identifiers.contains(QString::fromLatin1(known))) << known;

    const Ref<VNQLHelpTrampoline> help = VNQLHelpTrampoline::sharedHelpTrampoline();
    // An identifier that no source uses gives the fallback URL to compare against.
    const QUrl fallback = help->urlForIdentifier(QStringLiteral("\x01 nobody"));
    for (const QString& identifier : std::as_const(identifiers)) {
        const QUrl url = help->urlForIdentifier(identifier);
        // The contents identifier is exempt because it may resolve to the fallback page itself.
        if (identifier != VNQLHelpTrampoline::kContentsIdentifier)
            EXPECT_NE(url, fallback) << qPrintable(identifier) << " falls back to the contents";
        // Every identifier must resolve to a readable local file.
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(identifier) << " has no page file";
        const QString html = QString::fromUtf8(page.readAll());
        // An anchor counts as present only if the page holds the literal attribute id="anchor".
        if (url.hasFragment())
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) << qPrintable(identifier);
    }
}

// The program's own index: every page it lists is there, and every anchor is a target in its
// page, so that pages to come (the style panes') find their place.
TEST_F(HelpTrampolineTest, TheProgramsIndexListsOnlyPagesAndAnchorsThatExist)
{
    const Ref<VNQLHelpTrampoline> help = VNQLHelpTrampoline::sharedHelpTrampoline();
    // The raw index map as loaded; its page entries are checked directly rather than through
    // lookup.
    const QVariantList pages = help->index().value(QStringLiteral("pages")).toList();
    ASSERT_FALSE(pages.isEmpty());
    // Page names in the index are relative to the guide folder, which rootURL() gives.
    const QDir guide(help->rootURL().toLocalFile());
    for (const QVariant& item : pages) {
        const QVariantMap page = item.toMap();
        QFile file(guide.filePath(page.value(QStringLiteral("page")).toString()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        const QString html = QString::fromUtf8(file.readAll());
        for (const QVariant& anchor : page.value(QStringLiteral("anchors")).toList())
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor.toString())))
                << qPrintable(file.fileName()) << " has no " << qPrintable(anchor.toString());
    }
    // The fallback page named by the index must exist as a file in the guide folder too.
    EXPECT_TRUE(QFileInfo(guide.filePath(help->index().value(QStringLiteral("help_fallback")).toString())).isFile());
}

} // namespace

#include "VNQLHelpTrampolineTest.moc"
