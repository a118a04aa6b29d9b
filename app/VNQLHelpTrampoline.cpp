/*
 * Turns help identifiers into guide pages and shows them. A static initializer hands every
 * HelpManager request to a shared trampoline that is created lazily. The constructor reads a
 * property-list index, and loadIndex fills three lookup tables: page names, anchors and aliases.
 * urlForIdentifier resolves an identifier against rootURL through those tables or the index's
 * fallback page. showURL checks that local pages exist, then opens the URL in the user's browser
 * or in the shared web window.
 */
#include "app/VNQLHelpTrampoline.h"

#include "app/VNQLWebViewWindowController.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Workspace.h"

#include <QDir>
#include <QFileInfo>

PF_DEFINE_CLASS(VNQLHelpTrampoline, pf::Object)
{
}

namespace {

// A function-local static exists from its first call, so the help handler can reach it whatever
// order the files' statics are initialized in.
pf::Ref<VNQLHelpTrampoline>& sharedSlot()
{
    static pf::Ref<VNQLHelpTrampoline> shared;
    return shared;
}

// Any value that is not a list gives an empty list, and non-string or empty items are dropped, so
// a malformed index entry is skipped rather than stopping the load.
QStringList stringsOf(const QVariant& value)
{
    QStringList out;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return out;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            out.append(item.toString());
    }
    return out;
}

// A missing key and a value of the wrong type both read as an empty string, and callers treat them
// alike.
QString stringOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// `folder` with `name` appended to its path; `name` may hold its own folders.
QUrl appending(const QUrl& folder, const QString& name)
{
    QUrl url = folder;
    QString path = url.path();
    // Example: path "/help/guide" with name "a/b.html" gives "/help/guide/a/b.html". An empty path
    // gives just the name, with no leading slash.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + name);
    return url;
}

// Every help button of the program reaches the shared trampoline, from the first event on.
const bool g_handlesHelp = [] {
    pf::HelpManager::setHandler([](const QString& identifier) {
        return VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(identifier);
    });
    return true;
}();

} // namespace

// Built from the main bundle's index on first use. A null passed to setSharedHelpTrampoline makes
// the next call build a fresh one.
pf::Ref<VNQLHelpTrampoline> VNQLHelpTrampoline::sharedHelpTrampoline()
{
    pf::Ref<VNQLHelpTrampoline>& shared = sharedSlot();
    if (!shared)
        shared = std::make_shared<VNQLHelpTrampoline>(
            pf::Bundle::main().pathForResource(kIndexResourceName, QStringLiteral("plist")));
    return shared;
}

void VNQLHelpTrampoline::setSharedHelpTrampoline(const pf::Ref<VNQLHelpTrampoline>& trampoline)
{
    sharedSlot() = trampoline;
}

// Read on every showURL call, so a change applies to the next request.
bool VNQLHelpTrampoline::opensInExternalBrowser()
{
    return pf::UserDefaults::standard().boolForKey(kOpensInExternalBrowserDefault);
}

void VNQLHelpTrampoline::setOpensInExternalBrowser(bool external)
{
    pf::UserDefaults::standard().setBool(external, kOpensInExternalBrowserDefault);
}

VNQLHelpTrampoline::VNQLHelpTrampoline(const QString& indexPath)
{
    // A missing index leaves every table empty; the trampoline is still made, so requests end in a
    // beep rather than a crash.
    if (indexPath.isEmpty() || !QFileInfo(indexPath).isFile()) {
        RVLog(kFileEvent, QStringLiteral("no help index found at '%1'").arg(indexPath));
        return;
    }
    pf::Error error;
    const QVariant index = pf::PropertyList::read(indexPath, nullptr, &error);
    if (!index.isValid()) {
        RVLog(kFileEvent,
              QStringLiteral("help index at '%1' could not be read, error = %2").arg(indexPath, error.description()));
        return;
    }
    loadIndex(index, QUrl::fromLocalFile(QFileInfo(indexPath).absolutePath() + QLatin1Char('/')));
}

VNQLHelpTrampoline::VNQLHelpTrampoline(const QVariant& index, const QUrl& baseURL)
{
    loadIndex(index, baseURL);
}

void VNQLHelpTrampoline::loadIndex(const QVariant& index, const QUrl& baseURL)
{
    // A non-map index changes nothing, and the base URL stays unset too.
    if (index.typeId() != QMetaType::QVariantMap)
        return;
    // Kept even when the page list is missing, so the title, root and fallback still work.
    mHelpIndex = index.toMap();
    mBaseURL = baseURL;
    const QVariant pages = mHelpIndex.value(kPagesKey);
    if (pages.typeId() != QMetaType::QVariantList)
        return;
    // In order, so that a later page takes over a name an earlier one claimed.
    for (const QVariant& item : pages.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap page = item.toMap();
        const QString name = stringOf(page, kPageKey);
        if (name.isEmpty())
            continue;
        mPagesIndex.insert(name, page);
        // Anchors and aliases map to the whole page entry, so a lookup still finds the page's file
        // name under kPageKey.
        for (const QString& anchor : stringsOf(page.value(kAnchorsKey)))
            mAnchorsIndex.insert(anchor, page);
        for (const QString& alias : stringsOf(page.value(kAliasesKey)))
            mAliasesIndex.insert(alias, page);
    }
}

QUrl VNQLHelpTrampoline::rootURL() const
{
    if (!hasIndex())
        return {};
    const QString root = stringOf(mHelpIndex, kRootURLKey);
    QUrl url(root);
    // A root without a scheme lies beside the index.
    if (url.scheme().isEmpty())
        url = mBaseURL.isEmpty() ? QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/')).resolved(QUrl(root))
                                 : mBaseURL.resolved(QUrl(root));
    // A fragment names a place within one page: on the guide's folder it would end the address
    // of every page below it.
    url.setFragment(QString());
    const QString guide = stringOf(mHelpIndex, kGuideKey);
    QUrl guideURL = guide.isEmpty() ? url : appending(url, guide);
    // Without the trailing slash, the guide's last folder would be treated as a file name by later
    // resolving.
    if (!guideURL.path().endsWith(QLatin1Char('/')))
        guideURL.setPath(guideURL.path() + QLatin1Char('/'));
    return guideURL;
}

QUrl VNQLHelpTrampoline::indexPageURL() const
{
    return rootURL();
}

QString VNQLHelpTrampoline::helpTitle() const
{
    const QString title = stringOf(mHelpIndex, kTitleKey);
    return title.isEmpty() ? PF_LOCALIZED("Help") : title;
}

QUrl VNQLHelpTrampoline::urlForIdentifier(const QString& identifier) const
{
    if (!hasIndex())
        return {};
    bool isAnchor = false;
    const QVariantMap* page = nullptr;
    // An alias wins over an anchor, and an anchor over a page name. Only an anchor match adds a
    // fragment.
    if (auto it = mAliasesIndex.constFind(identifier); it != mAliasesIndex.constEnd()) {
        // The pointer stays valid because the tables are not changed during this call.
        page = &*it;
    } else if (auto anchor = mAnchorsIndex.constFind(identifier); anchor != mAnchorsIndex.constEnd()) {
        page = &*anchor;
        isAnchor = true;
    } else if (auto named = mPagesIndex.constFind(identifier); named != mPagesIndex.constEnd()) {
        page = &*named;
    }
    const QUrl guide = rootURL();
    QUrl url;
    if (page) {
        url = appending(guide, stringOf(*page, kPageKey));
        // Decoded mode: a '#', '%' or space in the name is encoded, never taken as syntax.
        if (isAnchor)
            url.setFragment(identifier, QUrl::DecodedMode);
    } else {
        // An unknown identifier goes to the fallback page. With no fallback, the result is empty,
        // and showHelpForIdentifier reports that as no page.
        const QString fallback = stringOf(mHelpIndex, kFallbackKey);
        url = fallback.isEmpty() ? QUrl() : appending(guide, fallback);
    }
    RVLog(kInfoEvent, QStringLiteral("help requested for '%1', URL=%2").arg(identifier, url.toString()));
    return url;
}

bool VNQLHelpTrampoline::showHelpForIdentifier(const QString& identifier)
{
    const QUrl url = urlForIdentifier(identifier);
    if (url.isEmpty()) {
        RVLog(kInfoEvent, QStringLiteral("no help page for '%1'").arg(identifier));
        pf::Application::beep();
        return false;
    }
    // Identifier requests reset the help window's home page and title; direct URL requests leave
    // them as they are.
    return showURL(url, true);
}

bool VNQLHelpTrampoline::showHelpForURLString(const QString& urlString)
{
    RVLog(kInfoEvent, QStringLiteral("help requested for direct URL '%1'").arg(urlString));
    const QUrl url(urlString);
    if (urlString.isEmpty() || !url.isValid()) {
        pf::Application::beep();
        return false;
    }
    return showURL(url, false);
}

bool VNQLHelpTrampoline::showURL(const QUrl& url, bool setHomePage)
{
    // Only local pages are checked for existence; remote URLs are passed on unchecked.
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()) {
        RVLog(kInfoEvent, QStringLiteral("help page %1 is missing").arg(url.toString()));
        pf::Application::beep();
        return false;
    }
    // The help window shows the guide's own pages; web pages go to the user's browser.
    if (opensInExternalBrowser() || !url.isLocalFile())
        return pf::Workspace::shared().openURL(url);
    // One window is reused for every help page.
    pf::Ref<VNQLWebViewWindowController> window = VNQLWebViewWindowController::sharedWebWindowController();
    if (setHomePage) {
        window->setHomePageURL(indexPageURL());
        window->window()->setWindowTitle(helpTitle());
    }
    return window->openURL(url);
}
