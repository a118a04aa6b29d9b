/*
 * A media browser window: a list of image folders on the left and a grid of the chosen folder's
 * images on the right, with a name filter, a zoom slider and a busy bar. The folder list's roots
 * come from the bookmarks in the user defaults, or from the Pictures folder when there are none.
 * Choosing a folder calls setFolder, which resets the filter and so reloads the grid. reload
 * rebuilds m_images through loadImages, and the grid is fed by the controller as its data source.
 * Notifications from folders and images trigger reloads, redraws and the counting of pending
 * fetches that shows the busy bar. buildWindow must run before awakeFromNib, which only wires
 * things up once the grid exists.
 */
#include "browsers/RVMediaBrowserController.h"

#include "browsers/RVPreviewPanel.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Sheet.h"
#include "widgets/RVSingleTitleTableHeaderView.h"

#include <QCheckBox>
#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include <algorithm>

// Registers the actions under their selector names; the context menu entries and
// validateUserInterfaceItem's fallback to respondsTo look them up by these same strings.
PF_DEFINE_CLASS(RVMediaBrowserController, pf::WindowController)
{
    b.method("resetToFactoryState:", &RVMediaBrowserController::resetToFactoryState);
    b.method("applicationWillQuit:", &RVMediaBrowserController::applicationWillQuit);
    b.method("chooseFolderRootAction:", &RVMediaBrowserController::chooseFolderRootAction);
    b.method("addRemoveSegmentedControlAction:", &RVMediaBrowserController::addRemoveSegmentedControlAction);
    b.method("reloadAction:", &RVMediaBrowserController::reloadAction);
    b.method("showAllFilesAction:", &RVMediaBrowserController::showAllFilesAction);
    b.method("filterAction:", &RVMediaBrowserController::filterAction);
    b.method("zoomSliderAction:", &RVMediaBrowserController::zoomSliderAction);
    b.method("revealInFinderAction:", &RVMediaBrowserController::revealInFinderAction);
    b.method("viewSourceAction:", &RVMediaBrowserController::viewSourceAction);
    b.method("reloadThumbnailAction:", &RVMediaBrowserController::reloadThumbnailAction);
    b.method("showQuicklookAction:", &RVMediaBrowserController::showQuicklookAction);
    b.method("createDocumentWithImageAction:", &RVMediaBrowserController::createDocumentWithImageAction);
}

namespace {

// Tells the browser when its window closes.
class CloseWatcher : public QObject {
public:
    // The watcher is a child of the window it watches, so it is deleted along with that window.
    CloseWatcher(QObject* parent, std::function<void()> closed) : QObject(parent), m_closed(std::move(closed)) { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a close of its own parent window runs the callback; returning false lets the close
        // go ahead and lets other filters see it too.
        if (event->type() == QEvent::Close && watched == parent())
            m_closed();
        return false;
    }

private:
    std::function<void()> m_closed;
};

pf::UserDefaults& defaults()
{
    return pf::UserDefaults::standard();
}

} // namespace

RVMediaBrowserController::RVMediaBrowserController()
{
    // No folder is set yet, so loadImages leaves m_images empty, and no grid exists to reload.
    setFileTypes(defaultFileTypes());
}

RVMediaBrowserController::~RVMediaBrowserController()
{
    // Stops observing, drops any pending hide of the busy bar, and clears the controller from the
    // folder list and the grid, so neither keeps a pointer to it after it is gone.
    pf::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_hideProgress)
        pf::RunLoop::main().cancel(m_hideProgress);
    if (m_folderController)
        m_folderController->setDelegate(nullptr);
    if (m_grid)
        m_grid->setDataSource(nullptr);
}

pf::Ref<RVMediaBrowserController> RVMediaBrowserController::sharedMediaBrowser()
{
    // Created on first use; once the application quits the reference is reset, and a later call
    // would create a new browser.
    static pf::Ref<RVMediaBrowserController> shared;
    if (!shared) {
        shared = std::make_shared<RVMediaBrowserController>();
        // The window goes while the application still exists, not with the program's statics.
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(
                application, &QCoreApplication::aboutToQuit, application, [] { shared.reset(); },
                Qt::SingleShotConnection);
    }
    return shared;
}

bool RVMediaBrowserController::prefersQuickLookPreview()
{
    // Stored in the user defaults, so the choice lasts between runs.
    return defaults().boolForKey(kRVMediaBrowserPrefersQL);
}

void RVMediaBrowserController::setPrefersQuickLookPreview(bool prefers)
{
    defaults().setBool(prefers, kRVMediaBrowserPrefersQL);
}

const QStringList& RVMediaBrowserController::svgFileTypes()
{
    // Both spellings of the extension are listed; defaultFileTypes appends this list, so SVG types
    // are defined in one place.
    static const QStringList types{QStringLiteral("svg"), QStringLiteral("SVG")};
    return types;
}

QStringList RVMediaBrowserController::defaultFileTypes()
{
    // Each raster and PDF type appears in lower and upper case; the SVG pair is added at the end.
    QStringList types;
    for (const char* type : {"jpeg", "jpg",  "JPEG", "JPG",  "jfif", "JFIF", "jpe", "JPE",  "png",  "PNG", "pdf",
                             "PDF",  "pntg", "PNTG", "pict", "PICT", "tif",  "TIF", "tiff", "TIFF", "gif", "GIF"})
        types.append(QString::fromLatin1(type));
    return types + svgFileTypes();
}

QLineEdit* RVMediaBrowserController::searchField() const
{
    return m_searchField;
}

// --- Window ----------------------------------------------------------------------------------------

void RVMediaBrowserController::loadWindow()
{
    // The order matters: awakeFromNib returns at once while m_grid is still null.
    buildWindow();
    awakeFromNib();
}

void RVMediaBrowserController::buildWindow()
{
    // The window has no parent; setWindow below hands it to the controller.
    auto* window = new QWidget;
    window->setWindowTitle(QObject::tr("Media Browser"));
    // The Window menu has its own command for the browser; its list is of the drawings.
    window->setProperty("excludedFromWindowsMenu", true);
    window->resize(900, 600);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(window);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    // The folder list is built on the left pane; its outline view is placed under the header
    // below.
    m_folderController = std::make_shared<RVFolderBrowserController>(left);
    // The title bar of the sources list.
    m_sourcesHeader = new RVSingleTitleTableHeaderView(left);
    // The header draws in its own height: the widget takes exactly that.
    m_sourcesHeader->setFixedHeight(int(std::ceil(RVSingleTitleTableHeaderView::headerHeight())));
    leftLayout->addWidget(m_sourcesHeader);
    leftLayout->addWidget(m_folderController->outlineView(), 1);
    auto* leftBar = new QHBoxLayout;
    leftBar->setContentsMargins(4, 4, 4, 4);
    m_addButton = new QToolButton(left);
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(QObject::tr("Add a folder to browse the images it contains"));
    m_removeButton = new QToolButton(left);
    m_removeButton->setText(QStringLiteral("\u2212"));
    m_removeButton->setToolTip(QObject::tr("Remove the selected folder from the list"));
    // Stays disabled until setFolder picks a top-level folder that allows deletion.
    m_removeButton->setEnabled(false);
    m_allFiles = new QCheckBox(QObject::tr("Include Subfolders"), left);
    leftBar->addWidget(m_addButton);
    leftBar->addWidget(m_removeButton);
    leftBar->addStretch(1);
    leftBar->addWidget(m_allFiles);
    leftLayout->addLayout(leftBar);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 0, 0);
    m_searchField = new QLineEdit(right);
    m_searchField->setPlaceholderText(QObject::tr("Filter"));
    m_searchField->setClearButtonEnabled(true);
    rightLayout->addWidget(m_searchField);
    m_grid = new RVImageBrowserView(right);
    rightLayout->addWidget(m_grid, 1);
    auto* rightBar = new QHBoxLayout;
    rightBar->setContentsMargins(4, 0, 4, 4);
    m_progress = new QProgressBar(right);
    // A range of 0 to 0 makes the bar an endless busy indicator rather than a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setMaximumHeight(12);
    m_progress->setTextVisible(false);
    m_zoomSlider = new QSlider(Qt::Horizontal, right);
    m_zoomSlider->setRange(0, 100);
    // The slider spans 0 to 100 for zoom values 0.0 to 1.0; a zoom of 0.35 becomes 35, and
    // fractions below a hundredth are truncated.
    m_zoomSlider->setValue(int(m_grid->zoomValue() * 100));
    m_zoomSlider->setMaximumWidth(160);
    rightBar->addWidget(m_progress);
    rightBar->addStretch(1);
    rightBar->addWidget(m_zoomSlider);
    rightLayout->addLayout(rightBar);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});
    layout->addWidget(splitter);

    // One menu serves every grid cell; each entry keeps its action's selector in its data.
    m_itemMenu = new QMenu(window);
    const QList<std::pair<QString, QString>> entries{
        {QObject::tr("New Document With Image"), QStringLiteral("createDocumentWithImageAction:")},
        {QObject::tr("Quick Look"), QStringLiteral("showQuicklookAction:")},
        {QObject::tr("Reveal in File Manager"), QStringLiteral("revealInFinderAction:")},
        {QObject::tr("View Source"), QStringLiteral("viewSourceAction:")},
        {QObject::tr("Reload Thumbnail"), QStringLiteral("reloadThumbnailAction:")},
    };
    for (const auto& [title, action] : entries) {
        QAction* item = m_itemMenu->addAction(title);
        item->setData(action);
        // The selector string is copied into the lambda and dispatched through perform with an
        // empty sender, as if the menu had sent it.
        QObject::connect(item, &QAction::triggered, window, [this, action = action] { perform(action, {QVariant()}); });
    }
    // Enabling and titles are recomputed each time the menu opens; validation may rename the
    // new-document entry for SVG files.
    QObject::connect(m_itemMenu, &QMenu::aboutToShow, window, [this] {
        for (QAction* item : m_itemMenu->actions()) {
            QString title = item->text();
            item->setEnabled(validateUserInterfaceItem(item->data().toString(), &title));
            item->setText(title);
        }
    });

    // Segment 0 adds a folder; any other segment removes the selected one.
    QObject::connect(m_addButton, &QToolButton::clicked, window, [this] { addRemoveSegmentedControlAction(0); });
    QObject::connect(m_removeButton, &QToolButton::clicked, window, [this] { addRemoveSegmentedControlAction(1); });
    QObject::connect(m_allFiles, &QCheckBox::toggled, window, [this](bool on) { showAllFilesAction(on); });
    QObject::connect(m_searchField, &QLineEdit::textChanged, window,
                     [this](const QString& text) { filterAction(text); });
    QObject::connect(m_zoomSlider, &QSlider::valueChanged, window,
                     [this](int value) { zoomSliderAction(double(value) / 100.0); });
    setWindow(window);
    // Installed after the controller's own, so it sees the close first.
    window->installEventFilter(new CloseWatcher(window, [this] {
        // Previews not finished are dropped; their items may ask again when shown next.
        PWSVGPreview::cancelAllPreviews();
        // Every shown item with a request in flight is told it was cancelled, and its pending
        // entry is dropped, so the busy bar cannot wait on it forever.
        for (const pf::Ref<RVImagePath>& item : m_images) {
            if (item->isRequestInProgress())
                item->previewCancelled();
            m_pending.remove(item.get());
        }
        // The bar hides only when nothing else is pending, such as a reload in progress.
        if (m_pending.isEmpty())
            stopProgress();
    }));
}

void RVMediaBrowserController::awakeFromNib()
{
    // Runs once, and only after the grid has been built.
    if (m_setUp || !m_grid)
        return;
    m_setUp = true;
    // Starts from an empty list, so that only the roots added below are shown.
    m_folderController->setRootItems({});
    m_folderController->setDelegate(this);
    m_grid->setDataSource(this);
    if (m_sourcesHeader)
        m_sourcesHeader->setTitle(QObject::tr("Image Sources"));

    // Remembered roots come first; the Pictures folder is used only when none resolve.
    const QList<pf::Ref<RVFolderInfo>> roots = bookmarkedRootItems();
    if (!roots.isEmpty())
        m_folderController->setRootItems(roots);
    else
        installDefaultFolders();

    // The folders the user opened come back open, found again by their identifiers.
    m_folderController->outlineView()->setAutosaveName(QStringLiteral("RVMediaBrowserSources"));
    m_folderController->outlineView()->setAutosaveExpandedItems(true);

    // The last selected folder is picked again 0.1 seconds later through the run loop; the weak
    // reference skips this if the controller is gone by then.
    const QString last = defaults().stringForKey(kRVMediaBrowserLastFolderPrefsKey);
    if (!last.isEmpty()) {
        pf::Weak<RVMediaBrowserController> weakSelf = weak<RVMediaBrowserController>();
        pf::RunLoop::main().perform(
            [weakSelf, last] {
                if (auto self = weakSelf.lock())
                    self->m_folderController->selectItemWithIdentifier(last);
            },
            0.1);
    } else if (!m_folderController->rootItems().isEmpty()) {
        // Without a remembered folder, the first root is selected.
        m_folderController->selectItemWithIdentifier(m_folderController->rootItems().first()->identifier());
    }
    // Only a positive stored zoom is applied. The blocker stops the slider from firing, and
    // zoomSliderAction then applies the zoom and writes it back to the defaults.
    const float zoom = defaults().floatForKey(kRVMediaBrowserZoomLevelPrefsKey);
    if (zoom > 0) {
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setValue(int(zoom * 100));
        zoomSliderAction(zoom);
    }
    {
        // The box is checked without running showAllFilesAction, so the stored preference is left
        // unchanged.
        const QSignalBlocker blocker(m_allFiles);
        m_allFiles->setChecked(true);
    }
    // Hidden until the first fetch starts.
    m_progress->hide();

    // The observers accept any sender; a notification whose object has another type yields null
    // from dynamic_cast, and each handler ignores null.
    pf::NotificationCenter& center = pf::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const pf::Notification& n) { folderInfoDidChange(dynamic_cast<RVFolderInfo*>(n.object)); },
        RVFolderInfo::kRVFolderInfoDidChangeOnDisk, nullptr);
    center.addObserver(
        this, [this](const pf::Notification& n) { imageUpdated(dynamic_cast<RVImagePath*>(n.object)); },
        RVImagePath::kRVImagePathItemImageUpdated, nullptr);
    center.addObserver(
        this, [this](const pf::Notification& n) { fetchStarted(n.object); },
        RVImagePath::kRVImagePathWillStartAsynchronousFetch, nullptr);
    center.addObserver(
        this, [this](const pf::Notification& n) { fetchCompleted(n.object); },
        RVImagePath::kCGImagePathDidCompleteAsynchronousFetch, nullptr);
}

void RVMediaBrowserController::resetToFactoryState(const QVariant&)
{
    // Asks for the window first: loading it builds the folder controller used below.
    window();
    // Bookmarks and roots are cleared, the Pictures folder is added and bookmarked again, and the
    // grid is reloaded.
    removeAllRootBookmarks();
    m_folderController->setRootItems({});
    installDefaultFolders();
    reload();
}

void RVMediaBrowserController::applicationWillQuit(const QVariant&)
{
    // Saves the identifiers of the current top-level folders under their own key; an empty list is
    // saved when there is no folder controller.
    QStringList identifiers;
    if (m_folderController)
        for (const pf::Ref<RVFolderInfo>& root : m_folderController->rootItems())
            identifiers.append(root->identifier());
    defaults().setObject(identifiers, kRVMediaBrowserInstalledRootItems);
}

void RVMediaBrowserController::installDefaultFolders()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The path is resolved through links; a missing Pictures location, or one that is not a
    // folder, adds nothing.
    const QString resolved = pictures.isEmpty() ? QString() : QFileInfo(pictures).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir())
        return;
    // A null result means the folder could not be added; only an added root is bookmarked and
    // given the folder controller as its refresh delegate.
    if (pf::Ref<RVFolderInfo> root = m_folderController->addRootItemWithURL(QUrl::fromLocalFile(resolved))) {
        addRootBookmark(root);
        root->setRefreshDelegate(m_folderController);
    }
}

// --- The shown folder and its images -----------------------------------------------------------------

void RVMediaBrowserController::setFolder(const pf::Ref<RVFolderInfo>& folder)
{
    // Selecting the same folder again keeps the current filter and grid.
    if (folder == m_folder)
        return;
    m_folder = folder;
    // The grid shows the folder's images and those of every folder below it.
    if (m_folder)
        m_folder->setReturnsAllEnclosedFiles(true);
    // Kept in step with the folder, which has just been set to return all enclosed files.
    if (m_allFiles) {
        const QSignalBlocker blocker(m_allFiles);
        m_allFiles->setChecked(true);
    }
    m_filterString = QStringLiteral("\x01"); // so that clearing it reloads
    // Clearing the filter reloads the grid for the new folder.
    setFilterString(QString());
    if (m_searchField) {
        const QSignalBlocker blocker(m_searchField);
        m_searchField->clear();
    }
    // The identifier is what awakeFromNib selects on the next run; choosing no folder leaves the
    // stored one in place.
    const QString identifier = m_folder ? m_folder->identifier() : QString();
    RVLog(kReactiveEvent, QStringLiteral("selected identifier: %1").arg(identifier));
    if (m_folder)
        defaults().setObject(identifier, kRVMediaBrowserLastFolderPrefsKey);
    // Removal is offered only for a top-level folder that allows deletion.
    if (m_removeButton)
        m_removeButton->setEnabled(m_folder && !m_folder->parent() && m_folder->allowsDeletion());
}

void RVMediaBrowserController::setFileTypes(const QStringList& types)
{
    // Rebuilds m_images for the new types; before the grid exists, only the list is filled.
    m_fileTypes = types;
    loadImages();
    if (m_grid)
        m_grid->reloadData();
}

bool RVMediaBrowserController::showsAllEnclosedFiles() const
{
    // Read from the defaults, not from the shown folder.
    return defaults().boolForKey(kRVMediaBrowserShowsAllFilesPrefsKey);
}

void RVMediaBrowserController::setShowsAllEnclosedFiles(bool show)
{
    // Also proceeds when the folder's own flag disagrees. With the preference false and the folder
    // set to true by setFolder, a call with false still turns the folder off and reloads.
    const bool folderDiffers = m_folder && m_folder->returnsAllEnclosedFiles() != show;
    if (show == showsAllEnclosedFiles() && !folderDiffers)
        return;
    defaults().setBool(show, kRVMediaBrowserShowsAllFilesPrefsKey);
    if (m_folder)
        m_folder->setReturnsAllEnclosedFiles(show);
    reload();
}

void RVMediaBrowserController::setFilterString(const QString& filter)
{
    // A null filter always reloads; an unchanged non-null string does nothing, so typing the same
    // text twice costs nothing.
    if (!filter.isNull() && filter == m_filterString)
        return;
    m_filterString = filter;
    reload();
}

void RVMediaBrowserController::loadImages()
{
    // Existing items are indexed by imageUID, and each file's local path is looked up in that
    // index, so an item whose imageUID equals its path is reused with its thumbnail.
    QHash<QString, pf::Ref<RVImagePath>> existing;
    for (const pf::Ref<RVImagePath>& item : m_images)
        existing.insert(item->imageUID(), item);
    RVLog(kReactiveEvent, QStringLiteral("existing images: %1").arg(existing.size()));
    QList<pf::Ref<RVImagePath>> images;
    if (m_folder) {
        // The controller passes a reference to itself into each new item.
        const pf::Ref<pf::Object> self = ref();
        for (const QUrl& url : m_folder->fileURLsOfTypes(m_fileTypes)) {
            pf::Ref<RVImagePath> item = existing.value(url.toLocalFile());
            if (!item) {
                item = std::make_shared<RVImagePath>(url, self);
                RVLog(kReactiveEvent, QStringLiteral("created new image: %1").arg(url.toLocalFile()));
            }
            // Every file gets an item, but only names containing the filter, ignoring case, are
            // kept; an empty filter keeps all.
            if (m_filterString.isEmpty() || item->name().contains(m_filterString, Qt::CaseInsensitive))
                images.append(item);
        }
    }
    // Sorted by name, ignoring case, with a stable sort: "b.png" before "C.png", and equal names
    // keep the folder's order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(images.begin(), images.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    m_images = images;
    RVLog(kReactiveEvent, QStringLiteral("media browser loaded %1 items").arg(m_images.size()));
}

void RVMediaBrowserController::reload()
{
    // The reload counts as a fetch by the controller itself, so the busy bar shows and any
    // scheduled hide is cancelled until the matching fetchCompleted below.
    fetchStarted(this);
    // The selection is taken before the list is rebuilt; since items are reused, the same object
    // can be found again afterwards.
    const pf::Ref<RVImagePath> selected = selectedItem();
    if (m_folder)
        m_folder->clear();
    loadImages();
    if (m_grid) {
        // The selection is cleared before reloadData so that it never points at a different item
        // of the new list.
        m_grid->setSelectionIndexes({});
        m_grid->reloadData();
        // If the item is gone, index is -1: nothing is selected and the grid scrolls to index 0.
        const int index = selected ? int(m_images.indexOf(selected)) : -1;
        if (index >= 0)
            m_grid->setSelectionIndexes(pf::IndexSet(index));
        m_grid->scrollIndexToVisible(std::max(0, index));
    }
    fetchCompleted(this);
}

pf::Ref<RVImagePath> RVMediaBrowserController::selectedItem() const
{
    if (!m_grid || m_grid->selectionIndexes().isEmpty())
        return nullptr;
    // The last selected index is used; value() yields null for an index past the end of m_images.
    return m_images.value(int(m_grid->selectionIndexes().lastIndex()));
}

bool RVMediaBrowserController::selectedItemIsSVG() const
{
    const pf::Ref<RVImagePath> item = selectedItem();
    return item && item->isSVG();
}

void RVMediaBrowserController::selectItem(const pf::Ref<RVImagePath>& item)
{
    // An item not in the list, or null, clears the selection.
    const int index = item ? int(m_images.indexOf(item)) : -1;
    if (m_grid)
        m_grid->setSelectionIndexes(index >= 0 ? pf::IndexSet(index) : pf::IndexSet());
}

// --- Progress ----------------------------------------------------------------------------------------

bool RVMediaBrowserController::isProgressShown() const
{
    // False when the bar was never built.
    return m_progress && !m_progress->isHidden();
}

void RVMediaBrowserController::startProgress()
{
    if (m_progress)
        m_progress->show();
}

void RVMediaBrowserController::stopProgress()
{
    if (m_progress)
        m_progress->hide();
}

void RVMediaBrowserController::fetchStarted(const void* requester)
{
    // A new fetch cancels the pending hide, so the bar does not flicker off and on between
    // fetches.
    if (m_hideProgress) {
        pf::RunLoop::main().cancel(m_hideProgress);
        m_hideProgress = 0;
    }
    // Only the first pending requester shows the bar.
    if (m_pending.isEmpty())
        startProgress();
    // Counted once per requester: a preview that starts twice still ends once.
    m_pending.insert(requester);
}

void RVMediaBrowserController::fetchCompleted(const void* requester)
{
    // A requester that was not pending, or one that leaves others waiting, changes nothing.
    if (!m_pending.remove(requester) || !m_pending.isEmpty())
        return;
    // Everything has arrived: the grid goes back to its start, or to the selected item, which
    // stays in view (a reload has just selected it again).
    if (m_grid && !m_images.isEmpty()) {
        const pf::IndexSet selection = m_grid->selectionIndexes();
        m_grid->scrollIndexToVisible(selection.isEmpty() ? 0 : int(selection.firstIndex()));
    }
    // The bar hides half a second after the last fetch; m_hideProgress holds the scheduled call so
    // fetchStarted can cancel it, and the weak reference skips it if the controller is gone.
    pf::Weak<RVMediaBrowserController> weakSelf = weak<RVMediaBrowserController>();
    m_hideProgress = pf::RunLoop::main().perform(
        [weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->m_hideProgress = 0;
                self->stopProgress();
            }
        },
        0.5);
}

// --- Changes -----------------------------------------------------------------------------------------

void RVMediaBrowserController::folderInfoDidChange(RVFolderInfo* node)
{
    // Changes are ignored while no folder is shown.
    if (!node || !m_folder)
        return;
    RVLog(kReactiveEvent, QStringLiteral("folder info changed: %1").arg(node->description()));
    // Reloads only when the shown folder's containsSubfolder accepts the changed node.
    if (m_folder->containsSubfolder(node->ref<RVFolderInfo>()))
        reload();
}

void RVMediaBrowserController::imageUpdated(RVImagePath* item)
{
    if (!item || !m_grid)
        return;
    // Items are matched by pointer, and every index holding the item is redrawn.
    for (int i = 0; i < m_images.size(); ++i)
        if (m_images[i].get() == item)
            m_grid->redrawItemAtIndex(i);
}

bool RVMediaBrowserController::itemVisibleInView(const RVImagePath& item) const
{
    // A hidden grid counts as showing nothing; otherwise the item's frame must overlap the visible
    // area, and an item not in the list is not visible.
    if (!m_grid || !m_grid->isVisible())
        return false;
    for (int i = 0; i < m_images.size(); ++i)
        if (m_images[i].get() == &item)
            return m_grid->itemFrameAtIndex(i).intersects(m_grid->visibleRect());
    return false;
}

// --- Grid --------------------------------------------------------------------------------------------

int RVMediaBrowserController::imageBrowserWriteItemsAtIndexes(RVImageBrowserView&, const pf::IndexSet& indexes,
                                                              pf::Pasteboard& pasteboard)
{
    QList<QUrl> urls;
    // Indexes past the end of m_images are skipped.
    for (qint64 index : indexes.toList())
        if (pf::Ref<RVImagePath> item = m_images.value(int(index)))
            urls.append(item->url());
    // The pasteboard is cleared even when nothing is written; the result is the number of URLs
    // written, or 0 when none could be.
    pasteboard.clearContents();
    if (urls.isEmpty() || !pasteboard.writeURLs(urls))
        return 0;
    return int(urls.size());
}

void RVMediaBrowserController::imageBrowserCellWasDoubleClickedAtIndex(RVImageBrowserView&, int index)
{
    const pf::Ref<RVImagePath> item = m_images.value(index);
    if (!item)
        return;
    // A double click opens nothing: it beeps and explains in an alert that the image must be
    // dragged.
    pf::Application::beep();
    runAlert(item->name(), QObject::tr("To add this image to your document, drag the image into the active layer"));
}

void RVMediaBrowserController::imageBrowserSelectionDidChange(RVImageBrowserView&)
{
    // Updates the preview only when its panel already exists and is visible, so the panel is not
    // created just for a selection change.
    if (RVPreviewPanel::sharedPreviewPanelExists() && RVPreviewPanel::sharedPreviewPanel()->isVisible()) {
        if (pf::Ref<RVImagePath> item = selectedItem())
            RVPreviewPanel::sharedPreviewPanel()->setPreviewItemURL(item->previewItemURL(), item->name());
    }
}

void RVMediaBrowserController::imageBrowserToggleQuickLook(RVImageBrowserView&)
{
    // The grid controls the quick look: the space bar shows it, and hides it again.
    if (RVPreviewPanel::sharedPreviewPanelExists() && RVPreviewPanel::sharedPreviewPanel()->isVisible())
        RVPreviewPanel::sharedPreviewPanel()->hide();
    else if (selectedItem())
        showQuicklookAction({});
}

QMenu* RVMediaBrowserController::imageBrowserMenuForIndex(RVImageBrowserView&, int index)
{
    // Every item gets the same shared menu; a click outside items gets none.
    return index >= 0 ? m_itemMenu.data() : nullptr;
}

QUrl RVMediaBrowserController::urlForViewSourceController(RVViewSourceController&)
{
    const pf::Ref<RVImagePath> item = selectedItem();
    // Gives a URL only for a selected SVG item, and an empty one otherwise.
    return item && item->isSVG() ? item->url() : QUrl();
}

void RVMediaBrowserController::folderBrowserDidSelectFolder(RVFolderBrowserController&,
                                                            const pf::Ref<RVFolderInfo>& folder)
{
    RVLog(kFileEvent,
          QStringLiteral("folder chosen: %1").arg(folder ? folder->description() : QStringLiteral("(null)")));
    // A null folder is logged as "(null)" and clears the grid.
    setFolder(folder);
}

// --- Actions -----------------------------------------------------------------------------------------

void RVMediaBrowserController::runAlert(const QString& message, const QString& text)
{
    // Blocks until the user dismisses the alert.
    auto alert = std::make_shared<pf::Alert>();
    alert->setMessageText(message);
    alert->addButton(QObject::tr("OK"));
    alert->setInformativeText(text);
    alert->runModal();
}

void RVMediaBrowserController::chooseFolderRootAction(const QVariant&)
{
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(false);
    panel->setAllowsMultipleSelection(false);
    panel->setPrompt(QObject::tr("Add Folder"));
    panel->setMessage(QObject::tr("Add a folder to browse the images it contains"));
    pf::Weak<RVMediaBrowserController> weakSelf = weak<RVMediaBrowserController>();
    // The sheet hangs on the grid's window when there is one. The lambda keeps the panel alive
    // until it ends and holds the controller only weakly; only the first chosen URL is added.
    panel->beginSheetModal(m_grid ? m_grid->window() : window(), [weakSelf, panel](int result) {
        auto self = weakSelf.lock();
        if (self && result == pf::kModalResponseOK && !panel->URLs().isEmpty())
            self->addFolderRoot(panel->URLs().first());
    });
}

void RVMediaBrowserController::addFolderRoot(const QUrl& url)
{
    window();
    // The whole drive is refused even when written another way: "/tmp/.." cleans to "/".
    if (QDir::cleanPath(url.toLocalFile()) == QStringLiteral("/")) {
        pf::Application::beep();
        runAlert(
            QObject::tr("Root Folder Not Allowed"),
            QObject::tr("You cannot add the root folder (entire drive). Please choose a folder containing images."));
        return;
    }
    // A null result is taken to mean the folder is already in the list.
    pf::Ref<RVFolderInfo> root = m_folderController->addRootItemWithURL(url);
    if (!root) {
        pf::Application::beep();
        runAlert(QObject::tr("Folder Already Added"),
                 QObject::tr("Top-level Folders can only be added to the browser once."));
        return;
    }
    // The new root is remembered, selected (which shows it through the selection delegate), and
    // given the folder controller as its refresh delegate.
    addRootBookmark(root);
    m_folderController->selectItemWithIdentifier(root->identifier());
    root->setRefreshDelegate(m_folderController);
}

void RVMediaBrowserController::openPanelDidEnd(const QUrl& url, int returnCode)
{
    // Cancelled or empty results do nothing. Unlike addFolderRoot, this path makes no bookmark and
    // no root check, and a failed add clears the grid.
    if (returnCode != pf::kModalResponseOK || url.isEmpty())
        return;
    window();
    if (pf::Ref<RVFolderInfo> root = m_folderController->addRootItemWithURL(url))
        m_folderController->selectItemWithIdentifier(root->identifier());
    else
        setFolder(nullptr);
}

void RVMediaBrowserController::addRemoveSegmentedControlAction(const QVariant& segment)
{
    if (segment.toInt() == 0) {
        chooseFolderRootAction({});
        return;
    }
    // Removal works on the root of whatever is selected, so selecting a subfolder removes its
    // whole top-level folder.
    const pf::Ref<RVFolderInfo> selected = m_folderController ? m_folderController->selectedItem() : nullptr;
    if (!selected)
        return;
    pf::Ref<RVFolderInfo> root = selected->root();
    // Roots that disallow deletion, such as those the remove button stays disabled for, are left
    // alone.
    if (!root->allowsDeletion())
        return;
    // The bookmark goes first, then the list entry; the grid is cleared only when the shown folder
    // belonged to the removed root.
    removeRootBookmark(root);
    m_folderController->removeSelectedItemAction({});
    if (m_folder && m_folder->root() == root)
        setFolder(nullptr);
}

void RVMediaBrowserController::reloadAction(const QVariant&)
{
    reload();
}

void RVMediaBrowserController::showAllFilesAction(const QVariant& on)
{
    // A sender without a boolean value converts to false.
    setShowsAllEnclosedFiles(on.toBool());
}

void RVMediaBrowserController::filterAction(const QVariant& text)
{
    setFilterString(text.toString());
}

void RVMediaBrowserController::zoomSliderAction(const QVariant& value)
{
    // Each change is applied to the grid and written to the defaults at once, even before the grid
    // exists.
    const double zoom = value.toDouble();
    if (m_grid)
        m_grid->setZoomValue(zoom);
    defaults().setFloat(float(zoom), kRVMediaBrowserZoomLevelPrefsKey);
}

void RVMediaBrowserController::revealInFinderAction(const QVariant&)
{
    if (pf::Ref<RVImagePath> item = selectedItem())
        item->revealInFinder();
}

void RVMediaBrowserController::viewSourceAction(const QVariant&)
{
    // Created on first use and reused; it reads the file through urlForViewSourceController.
    if (!m_viewSource)
        m_viewSource = std::make_shared<RVViewSourceController>();
    m_viewSource->beginSheetModalForWindow(window(), this);
}

void RVMediaBrowserController::reloadThumbnailAction(const QVariant&)
{
    if (pf::Ref<RVImagePath> item = selectedItem())
        item->remakeThumbnail();
}

void RVMediaBrowserController::showQuicklookAction(const QVariant&)
{
    // The shared panel is created if needed and shown even with nothing selected, keeping whatever
    // it showed before.
    RVPreviewPanel* panel = RVPreviewPanel::sharedPreviewPanel();
    if (pf::Ref<RVImagePath> item = selectedItem())
        panel->setPreviewItemURL(item->previewItemURL(), item->name());
    panel->makeKeyAndOrderFront();
}

void RVMediaBrowserController::createDocumentWithImageAction(const QVariant&)
{
    const pf::Ref<RVImagePath> item = selectedItem();
    // Nothing happens without a selected item that has a URL.
    if (!item || item->url().isEmpty())
        return;
    // SVG files and other images ask the application delegate for different selectors; a delegate
    // that answers the selector handles it alone.
    const QString selector =
        item->isSVG() ? QStringLiteral("createDocumentWithSVGAtURL:") : QStringLiteral("createDocumentWithImageAtURL:");
    pf::Application* application = pf::Application::shared();
    pf::ApplicationDelegate* delegate = application ? application->delegate() : nullptr;
    if (delegate && delegate->respondsTo(selector)) {
        delegate->perform(selector, {item->url()});
        return;
    }
    // The document controller opens pictures and SVG files as new untitled drawings.
    if (pf::DocumentController* documents = pf::DocumentController::shared())
        documents->openDocumentWithContentsOfURL(
            item->url(), true, [](const pf::Ref<pf::Document>&, bool, const pf::Error& error) {
                // Only a nonzero error code is shown to the user.
                if (error.code() != 0)
                    if (pf::DocumentController* controller = pf::DocumentController::shared())
                        controller->presentError(error);
            });
}

bool RVMediaBrowserController::validateUserInterfaceItem(const QString& action, QString* title) const
{
    // Source viewing needs a selected SVG, and revealing needs any selection; actions not named
    // here are enabled whenever the controller responds to them.
    const bool selected = selectedItem() != nullptr;
    if (action == QLatin1String("viewSourceAction:"))
        return selected && selectedItemIsSVG();
    if (action == QLatin1String("revealInFinderAction:"))
        return selected;
    if (action == QLatin1String("createDocumentWithImageAction:")) {
        // The title is rewritten on each check, so it follows whether the selection is an SVG
        // file.
        if (title)
            *title = selectedItemIsSVG() ? QObject::tr("New Document With SVG File")
                                         : QObject::tr("New Document With Image");
        return selected;
    }
    return respondsTo(action);
}
