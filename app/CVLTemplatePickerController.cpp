/*
 * A window for choosing a template package to open, starting a blank document or copying files
 * into the user templates folder. One shared instance is made on demand. buildWindow lays out a
 * folder tree beside an icon grid, and windowDidLoad restores the last folder from a bookmark kept
 * in the user defaults. Picking a folder, typing a search, importing files and a change on disk
 * all end in reloadData, which asks the document class for the folder's templates and passes them,
 * with the current list and filter, to CVLTemplateItem. setTemplates then rebuilds the grid rows
 * in m_templates order, and updateIcon repaints a row as each thumbnail arrives.
 */
#include "app/CVLTemplatePickerController.h"

#include "app/PWXMapScale.h"
#include "app/RVCartavelDocument.h"
#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/Bookmark.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Registers the actions under their selector names so that they can be invoked by name. The
// buttons themselves are connected directly in buildWindow.
PF_DEFINE_CLASS(CVLTemplatePickerController, pf::WindowController)
{
    b.method("okButtonAction:", &CVLTemplatePickerController::okButtonAction);
    b.method("doubleClick:", &CVLTemplatePickerController::doubleClick);
    b.method("showAtStartUpAction:", &CVLTemplatePickerController::showAtStartUpAction);
    b.method("newDefaultDocumentAction:", &CVLTemplatePickerController::newDefaultDocumentAction);
    b.method("revealInFinderAction:", &CVLTemplatePickerController::revealInFinderAction);
    b.method("filterAction:", &CVLTemplatePickerController::filterAction);
    b.method("importTemplatesAction:", &CVLTemplatePickerController::importTemplatesAction);
}

namespace {

// kIconSize fixes the icon size, the placeholder size and, with 40 pixels of width and 56 of
// height added for the text, the grid cell.
constexpr int kIconSize = 160;
// The wait between asking for a new document and opening a size panel on whichever document is
// current at that moment.
constexpr int kNewDocumentSetupDelayMs = 500;

// Holds the one shared picker; templatePicker fills it and releaseTemplatePicker empties it.
pf::Ref<CVLTemplatePickerController>& sharedPicker()
{
    static pf::Ref<CVLTemplatePickerController> picker;
    return picker;
}

// Looks strings up in the "CVLTemplatePickerController" translation context, because this
// controller has no QObject tr of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("CVLTemplatePickerController", text);
}

// While there is no thumbnail yet, the icon is a placeholder in the page's shape. A thumbnail is
// scaled to fit kIconSize with its aspect kept, for example 512x362 becoming 160x113, and
// converted to a format QPainter can draw on. The adjusted rectangle keeps the one-pixel grey
// frame inside the last row and column.
QIcon iconForImage(const QImage& image, const QSizeF& pageSize)
{
    if (image.isNull())
        return QIcon(QPixmap::fromImage(CVLTemplatePickerController::placeholderImage(pageSize)));
    // Framed, so a blank page shows on the light grid.
    QImage page = image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    painter.setPen(QColor(170, 170, 170));
    painter.drawRect(page.rect().adjusted(0, 0, -1, -1));
    painter.end();
    return QIcon(QPixmap::fromImage(page));
}

// Normalises the same way as the item cache key, so folder paths compare equal whatever their
// spelling.
QString pathOf(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

// The sheet fits in 84% of the icon and is centred. Example: an 842x595 page becomes 134.4x95.0,
// and the default 0.6 by 0.84 shape becomes 96x134.4.
QImage CVLTemplatePickerController::placeholderImage(const QSizeF& pageSize)
{
    QImage page(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    // A portrait sheet when the page size is unknown.
    const QSizeF shape = pageSize.isEmpty() ? QSizeF(0.6, 0.84) : pageSize;
    const QSizeF size = shape.scaled(QSizeF(kIconSize * 0.84, kIconSize * 0.84), Qt::KeepAspectRatio);
    QRectF sheet(QPointF(), size);
    sheet.moveCenter(QPointF(kIconSize / 2.0, kIconSize / 2.0));
    QPainter painter(&page);
    painter.setPen(QColor(170, 170, 170));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    return page;
}

// These suffixes go to the open panel as filters, and importTemplateFiles compares against them
// without regard to case.
QStringList CVLTemplatePickerController::importableFileTypes()
{
    return {RVCartavelDocument::kMapExtension, QStringLiteral("cvlq"), RVCartavelDocument::nativeFileExtension()};
}

// The widgets are built here at once, so the window exists before windowDidLoad runs.
CVLTemplatePickerController::CVLTemplatePickerController()
{
    setWindowNibName(QStringLiteral("CartavelDocumentPicker"));
    buildWindow();
}

CVLTemplatePickerController::~CVLTemplatePickerController()
{
    // The observer's closure and the folder browser's delegate both hold a raw this, so both are
    // cut here.
    if (m_imageObservation)
        pf::NotificationCenter::defaultCenter().removeObserver(m_imageObservation);
    if (m_folderBrowser)
        m_folderBrowser->setDelegate(nullptr);
}

// The picker is made and windowDidLoad is run only once. Later calls return the same instance
// without restoring the folder again.
pf::Ref<CVLTemplatePickerController> CVLTemplatePickerController::templatePicker()
{
    pf::Ref<CVLTemplatePickerController>& picker = sharedPicker();
    if (!picker) {
        picker = std::make_shared<CVLTemplatePickerController>();
        picker->windowDidLoad();
    }
    return picker;
}

// Hides the window before dropping the shared reference. The object itself goes only when no other
// strong reference remains, such as the one okButtonAction holds while it runs.
void CVLTemplatePickerController::releaseTemplatePicker()
{
    pf::Ref<CVLTemplatePickerController>& picker = sharedPicker();
    if (picker && picker->isWindowLoaded())
        picker->window()->hide();
    picker.reset();
}

// Both conditions must hold: the user default is on and hasTemplatesAvailable reports at least one
// template.
bool CVLTemplatePickerController::shouldDisplayTemplatePickerAtLaunch()
{
    return pf::UserDefaults::standard().boolForKey(kShowAtStartupDefault)
        && RVCartavelDocument::hasTemplatesAvailable();
}

void CVLTemplatePickerController::buildWindow()
{
    // Every widget is parented to this window, and the window is the context object of every
    // connection below, so the connections end when the window is destroyed.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(tr("Choose a Template"));
    window->resize(860, 560);
    auto* layout = new QVBoxLayout(window);
    auto* splitter = new QSplitter(window);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new QLabel(tr("Template Categories"), left);
    leftLayout->addWidget(m_header);
    m_folderBrowser = std::make_shared<RVFolderBrowserController>(left);
    leftLayout->addWidget(m_folderBrowser->outlineView());

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_searchField = new QLineEdit(right);
    m_searchField->setPlaceholderText(tr("Search"));
    m_searchField->setClearButtonEnabled(true);
    rightLayout->addWidget(m_searchField);
    m_grid = new QListWidget(right);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setIconSize(QSize(kIconSize, kIconSize));
    m_grid->setGridSize(QSize(kIconSize + 40, kIconSize + 56));
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setWordWrap(true);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    rightLayout->addWidget(m_grid);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The stretch factor sends extra width to the grid side rather than the folder tree.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 640});
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    m_showAtStartup = new QCheckBox(tr("Show this window when Quillory opens"), window);
    bottom->addWidget(m_showAtStartup);
    bottom->addStretch(1);
    auto* importButton = new QPushButton(tr("Import\u2026"), window);
    auto* blankButton = new QPushButton(tr("New Blank Document"), window);
    m_cancelButton = new QPushButton(tr("Cancel"), window);
    m_okButton = new QPushButton(tr("Choose"), window);
    m_okButton->setDefault(true);
    // OK starts disabled, and only checkForPossibleSelectionChange turns it on, once a row is
    // selected.
    m_okButton->setEnabled(false);
    for (QPushButton* button : {importButton, blankButton, m_cancelButton.data(), m_okButton.data()})
        bottom->addWidget(button);
    layout->addLayout(bottom);

    // Shown through the ActionsContextMenu policy set on the grid. Its enabled state follows the
    // selection through canRevealSelection.
    auto* reveal = new QAction(tr("Show in File Manager"), m_grid);
    m_grid->addAction(reveal);

    QObject::connect(m_okButton, &QPushButton::clicked, window, [this] { okButtonAction({}); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, window, [window] { window->hide(); });
    QObject::connect(blankButton, &QPushButton::clicked, window, [this] { newDefaultDocumentAction({}); });
    QObject::connect(importButton, &QPushButton::clicked, window, [this] { importTemplatesAction({}); });
    QObject::connect(m_showAtStartup, &QCheckBox::toggled, window, [this](bool on) { showAtStartUpAction(on); });
    QObject::connect(m_searchField, &QLineEdit::textChanged, window, [this] { filterAction({}); });
    // itemSelectionChanged is connected twice: here for the OK button, and below for the reveal
    // action.
    QObject::connect(m_grid, &QListWidget::itemSelectionChanged, window, [this] { checkForPossibleSelectionChange(); });
    QObject::connect(m_grid, &QListWidget::itemDoubleClicked, window, [this] { doubleClick({}); });
    QObject::connect(reveal, &QAction::triggered, window, [this] { revealInFinderAction({}); });
    QObject::connect(m_grid, &QListWidget::itemSelectionChanged, reveal,
                     [this, reveal] { reveal->setEnabled(canRevealSelection()); });
    reveal->setEnabled(false);
    setWindow(window);

    m_showAtStartup->setChecked(pf::UserDefaults::standard().boolForKey(kShowAtStartupDefault));
    m_folderBrowser->setRootItems({});
    m_folderBrowser->addRootItemWithURL(RVCartavelDocument::documentTemplatesURL());
    m_folderBrowser->addRootItemWithURL(RVCartavelDocument::userTemplatesURL());
    m_folderBrowser->setDelegate(this);

    // Thumbnails arrive from the background one by one.
    m_imageObservation = pf::NotificationCenter::defaultCenter().addObserver(
        CVLTemplateItem::kImageDidChangeNotification, nullptr, [this](const pf::Notification& notification) {
            // Every item posts this notification. dynamic_cast yields null for any other object,
            // and updateIcon ignores null and any item that is not in m_templates.
            updateIcon(dynamic_cast<const CVLTemplateItem*>(notification.object));
        });
}

void CVLTemplatePickerController::windowDidLoad()
{
    // The bookmarked folder is used only when it still resolves to an existing directory.
    // Otherwise the picker falls back to the stationery folder inside the built-in templates.
    QUrl folder;
    const QByteArray bookmark = pf::UserDefaults::standard().dataForKey(kSelectedFolderBookmarkDefault);
    if (!bookmark.isEmpty()) {
        const QString resolved = pf::Bookmark::resolve(bookmark, 0);
        if (!resolved.isEmpty() && QFileInfo(resolved).isDir())
            folder = QUrl::fromLocalFile(resolved);
    }
    if (folder.isEmpty())
        folder = QUrl::fromLocalFile(
            QDir(RVCartavelDocument::documentTemplatesURL().toLocalFile()).filePath(kStationeryFolder));
    setTemplatesRootURL(folder);
    // Expands the tree down to that folder when the browser knows it.
    if (pf::Ref<RVFolderInfo> node = m_folderBrowser->itemWithURL(folder))
        m_folderBrowser->expandItem(node, true);
    if (m_cancelButton)
        m_cancelButton->hide();
    // Centres the window on the primary screen's available area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window()->move(screen->availableGeometry().center() - window()->rect().center());
}

// Switching folders drops the search. The field is cleared under a signal blocker so that
// textChanged does not fire filterAction and cause a second reload. The bookmark is written only
// when one can be made.
void CVLTemplatePickerController::setTemplatesRootURL(const QUrl& url)
{
    m_templatesRootURL = url;
    m_filterString.clear();
    if (m_searchField) {
        const QSignalBlocker quiet(m_searchField);
        m_searchField->clear();
    }
    reloadData();
    const QByteArray bookmark = pf::Bookmark::create(url.toLocalFile(), 0);
    if (!bookmark.isEmpty())
        pf::UserDefaults::standard().setObject(bookmark, kSelectedFolderBookmarkDefault);
}

void CVLTemplatePickerController::reloadData()
{
    // m_templates is passed as the previous list, so URLs that are still present keep their
    // existing item objects.
    const QList<QUrl> urls = RVCartavelDocument::availableTemplatesAtURL(m_templatesRootURL, true);
    setTemplates(CVLTemplateItem::templateItemsWithURLs(urls, m_templates, m_filterString));
}

// Grid rows and m_templates share indices: updateIcon and selectedTemplateURL both map a row to
// m_templates by position. The blocker silences itemSelectionChanged while the grid is rebuilt, so
// the remembered selection and the OK button are reset by hand.
void CVLTemplatePickerController::setTemplates(const QList<pf::Ref<CVLTemplateItem>>& templates)
{
    m_templates = templates;
    m_prevSelection.clear();
    if (!m_grid)
        return;
    const QSignalBlocker quiet(m_grid);
    m_grid->clear();
    for (const pf::Ref<CVLTemplateItem>& item : m_templates) {
        QString text = item->name();
        const QString info = item->dimensionsAndScaleInfo();
        if (!info.isEmpty())
            text += QLatin1Char('\n') + info;
        // image() starts a thumbnail for every item that has none, and the info and scale reads
        // below touch the disk the first time each item is shown.
        auto* row = new QListWidgetItem(iconForImage(item->image(), item->pageSize()), text, m_grid);
        QString tip = item->path();
        if (pf::Ref<PWXMapScale> scale = item->scale())
            tip += QLatin1Char('\n') + scale->stringValue();
        row->setToolTip(tip);
        row->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    m_grid->clearSelection();
    if (m_okButton)
        m_okButton->setEnabled(false);
}

// Scans every row, within both counts, so an item that appears in more than one row has all of its
// rows repainted.
void CVLTemplatePickerController::updateIcon(const CVLTemplateItem* item)
{
    if (!item || !m_grid)
        return;
    for (int i = 0; i < m_templates.size() && i < m_grid->count(); ++i)
        if (m_templates[i].get() == item)
            m_grid->item(i)->setIcon(iconForImage(m_templates[i]->image(), m_templates[i]->pageSize()));
}

void CVLTemplatePickerController::setFilterString(const QString& filter)
{
    // The same text does nothing, which avoids a reload.
    if (filter == m_filterString)
        return;
    m_filterString = filter;
    reloadData();
}

QUrl CVLTemplatePickerController::selectedTemplateURL() const
{
    if (!m_grid)
        return {};
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // Exactly one selected row is needed. With two or more rows selected the result is empty, and
    // okButtonAction then returns without acting.
    if (rows.size() != 1 || rows.first().row() >= m_templates.size())
        return {};
    return m_templates[rows.first().row()]->url();
}

void CVLTemplatePickerController::checkForPossibleSelectionChange()
{
    QList<int> selection;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        selection.append(index.row());
    // The sorted row list is compared with the previous one, so the button changes only when the
    // set of rows changes. setTemplates clears m_prevSelection when the grid is rebuilt.
    std::sort(selection.begin(), selection.end());
    if (selection == m_prevSelection)
        return;
    m_prevSelection = selection;
    m_okButton->setEnabled(!selection.isEmpty());
}

void CVLTemplatePickerController::okButtonAction(const QVariant&)
{
    const QUrl url = selectedTemplateURL();
    if (url.isEmpty())
        return;
    // The picker may be released by what the delegate does.
    pf::Ref<pf::Object> keep = shared_from_this();
    // The delegate gets the URL; with no delegate set, the window is only hidden.
    if (m_delegate)
        m_delegate->openSelectedTemplateURL(url);
    if (isWindowLoaded())
        window()->hide();
}

void CVLTemplatePickerController::doubleClick(const QVariant&)
{
    // Goes through click() so that a double-click obeys the OK button's enabled state and does
    // nothing when no row is selected.
    if (m_okButton && m_okButton->isEnabled())
        m_okButton->click();
}

void CVLTemplatePickerController::showAtStartUpAction(const QVariant& sender)
{
    // sender carries the bool from the check box's toggled signal.
    pf::UserDefaults::standard().setBool(sender.toBool(), kShowAtStartupDefault);
}

void CVLTemplatePickerController::newDefaultDocumentAction(const QVariant& sender)
{
    if (pf::DocumentController* controller = pf::DocumentController::shared()) {
        // The timer holds only a weak reference, so a picker released during the delay does
        // nothing. The window is hidden even when there is no document controller.
        controller->newDocument(sender);
        std::weak_ptr<pf::Object> weakSelf = weak_from_this();
        QTimer::singleShot(kNewDocumentSetupDelayMs, QCoreApplication::instance(), [weakSelf] {
            if (auto self = std::static_pointer_cast<CVLTemplatePickerController>(weakSelf.lock()))
                self->openDrawingSetup();
        });
    }
    if (isWindowLoaded())
        window()->hide();
}

void CVLTemplatePickerController::openDrawingSetup()
{
    pf::DocumentController* controller = pf::DocumentController::shared();
    pf::Document* document = controller ? controller->currentDocument() : nullptr;
    // The size panel is looked up by selector name, and a document that does not answer to it is
    // left alone.
    if (document && document->respondsTo(QStringLiteral("openDrawingSizePanel:")))
        document->perform(QStringLiteral("openDrawingSizePanel:"), {QVariant()});
}

bool CVLTemplatePickerController::canRevealSelection() const
{
    const QUrl url = selectedTemplateURL();
    // Only user templates can be revealed; built-in ones never enable the action.
    return !url.isEmpty() && RVCartavelDocument::isUserTemplateURL(url);
}

void CVLTemplatePickerController::revealInFinderAction(const QVariant&)
{
    if (!canRevealSelection())
        return;
    pf::Workspace::shared().activateFileViewerSelectingURLs({selectedTemplateURL()});
}

void CVLTemplatePickerController::filterAction(const QVariant&)
{
    setFilterString(m_searchField ? m_searchField->text() : QString());
}

// Static. Files that are not local, or whose suffix is not importable, become failure messages.
// The rest are copied into a folder under the user templates named after the parent folder of the
// last accepted file, or "Imported" when that name is not valid: /x/Coastal/a.cvl goes to
// user/Coastal/a.cvl. The destination is returned even when some copies fail, and an empty URL
// when nothing was accepted or the folder could not be made.
QUrl CVLTemplatePickerController::importTemplateFiles(const QList<QUrl>& files, QStringList* failures)
{
    QList<QUrl> accepted;
    for (const QUrl& file : files) {
        if (file.isLocalFile()
            && importableFileTypes().contains(QFileInfo(file.toLocalFile()).suffix(), Qt::CaseInsensitive))
            accepted.append(file);
        else if (failures)
            failures->append(tr("%1 is not a template.").arg(QFileInfo(file.toLocalFile()).fileName()));
    }
    if (accepted.isEmpty())
        return {};
    const QString userFolder = RVCartavelDocument::userTemplatesURL().toLocalFile();
    QString folderName = QFileInfo(QFileInfo(accepted.last().toLocalFile()).absolutePath()).fileName();
    if (!RVCartavelDocument::isValidTemplateName(folderName))
        folderName = tr("Imported");
    const QString destination = QDir(userFolder).filePath(folderName);
    pf::Error error;
    // An empty user templates path counts as a failure too, before any directory is made.
    if (userFolder.isEmpty() || !pf::FileManager::defaultManager().createDirectory(destination, true, &error)) {
        RVLog(kFileEvent,
              QStringLiteral("failed to create the destination directory, error = %1").arg(error.description()));
        if (failures)
            failures->append(tr("The folder %1 could not be made.").arg(destination));
        return {};
    }
    for (const QUrl& file : accepted) {
        const QString from = QDir::cleanPath(file.toLocalFile());
        const QString to = QDir(destination).filePath(QFileInfo(from).fileName());
        RVLog(kFileEvent, QStringLiteral("copying template %1 to %2").arg(from, to));
        pf::Error copyError;
        // A file that already sits in the destination is skipped rather than copied onto itself.
        if (from == QDir::cleanPath(to))
            continue;
        // A failed copy is recorded and the loop goes on with the next file.
        if (!pf::FileManager::defaultManager().copyItem(from, to, &copyError)) {
            RVLog(kFileEvent, QStringLiteral("failed to copy the file, error = %1").arg(copyError.description()));
            if (failures)
                failures->append(copyError.description());
        }
    }
    return QUrl::fromLocalFile(destination);
}

void CVLTemplatePickerController::importTemplatesAction(const QVariant&)
{
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setAllowsMultipleSelection(true);
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setCanCreateDirectories(false);
    panel->setAllowedFileTypes(importableFileTypes());
    panel->setMessage(tr("Choose files to copy as templates"));
    panel->setPrompt(tr("Copy"));
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    // The closure owns the panel, which keeps it alive until the sheet ends. It holds the picker
    // weakly, so a picker released in the meantime ignores the result. Failures appear in an alert
    // sheet after the imported folder is shown, and the alert is kept alive by its own closure.
    panel->beginSheetModal(window(), [weakSelf, panel](int result) {
        auto self = std::static_pointer_cast<CVLTemplatePickerController>(weakSelf.lock());
        if (!self || result != pf::kModalResponseOK)
            return;
        QStringList failures;
        const QUrl destination = importTemplateFiles(panel->URLs(), &failures);
        if (!destination.isEmpty())
            self->showImportedFolder(destination);
        if (!failures.isEmpty()) {
            auto alert = std::make_shared<pf::Alert>();
            alert->setMessageText(tr("Some files could not be imported as templates."));
            alert->setInformativeText(failures.join(QLatin1Char('\n')));
            alert->beginSheetModal(self->window(), [alert](int) {});
        }
    });
}

void CVLTemplatePickerController::showImportedFolder(const QUrl& destination)
{
    if (destination.isEmpty() || !destination.isLocalFile())
        return;
    // A folder not yet in the tree is added under the user templates root, the tree is reloaded,
    // and the node is looked up again.
    pf::Ref<RVFolderInfo> node = m_folderBrowser->itemWithURL(destination);
    if (!node) {
        node = RVFolderInfo::folderInfoWithURL(destination);
        for (const pf::Ref<RVFolderInfo>& root : m_folderBrowser->rootItems())
            if (root->path() == pathOf(RVCartavelDocument::userTemplatesURL()))
                root->addSubfolder(node);
        m_folderBrowser->reload();
        node = m_folderBrowser->itemWithURL(destination);
    }
    // The cache and m_templates are both emptied, so the reload makes fresh items and reads
    // thumbnails again, including those of replaced files with the same names.
    CVLTemplateItem::invalidateCache();
    m_templates.clear();
    if (node)
        m_folderBrowser->expandItem(node, true);
    setTemplatesRootURL(destination);
}

void CVLTemplatePickerController::folderBrowserDidSelectFolder(RVFolderBrowserController&,
                                                               const pf::Ref<RVFolderInfo>& folder)
{
    if (!folder)
        return;
    // The folder's identifier is stored on every selection. The templates reload only when the
    // cleaned path differs, so selecting the current folder again keeps the search.
    pf::UserDefaults::standard().setObject(folder->identifier(), kSelectedFolderIdentifierDefault);
    if (pathOf(folder->URL()) != pathOf(m_templatesRootURL))
        setTemplatesRootURL(folder->URL());
}

void CVLTemplatePickerController::folderBrowserWasNotifiedOfChangeOnDisk(RVFolderBrowserController&,
                                                                         const pf::Ref<RVFolderInfo>&)
{
    // New items, so that thumbnails are made again from what is on disk now.
    CVLTemplateItem::invalidateCache();
    // Emptying m_templates as well stops reloadData from passing the old objects as the previous
    // list, which would bring back their old thumbnails.
    m_templates.clear();
    reloadData();
}
