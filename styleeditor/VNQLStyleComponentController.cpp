/*
 * Runs one style component pane, which edits a single PWRasterizer held as the generic
 * controller's only content object. The pane's view is an Enabled checkbox row plus a context menu
 * whose copy, delete and help actions are reached by selector name. Its enabled and locked states
 * are mirrored onto the hosting collapsible container's title checkbox, close button and
 * reordering. The locked state combines the editor's lock with the renderer's own. The remaining
 * methods are shared helpers for the concrete panes: unit-aware length fields, tagged pop-ups,
 * reading a tag from any sender, writing values by key path, and choosing or pasting images.
 */
#include "styleeditor/VNQLStyleComponentController.h"

#include "styleeditor/VNQLStyleEditorController.h"

#include "frameworks/penwork/archiving/PWRasterizerPasteboard.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/styles/PWRasterizer.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageReader.h"
#include "platform/graphics/ImageRep.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/UserInterfaceItem.h"
#include "widgets/LengthFormatter.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <climits>

// Registers the action names that controls and menu items send as strings, so that
// "enabledAction:" from the checkbox and the three menu actions reach these methods, and
// respondsTo can answer for them.
PF_DEFINE_CLASS(VNQLStyleComponentController, VNQLGenericObjectController)
{
    using C = VNQLStyleComponentController;
    b.method("enabledAction:", &C::enabledAction);
    b.method("copyComponentAction:", &C::copyComponentAction);
    b.method("deleteComponentAction:", &C::deleteComponentAction);
    b.method("componentHelpAction:", &C::componentHelpAction);
    b.method("setEnabled:", &C::setEnabled);
}

namespace {
// Translates under this controller's fixed context, whatever the caller.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleComponentController", text);
}
} // namespace

VNQLStyleComponentController::VNQLStyleComponentController(const QString& nibName)
    : VNQLGenericObjectController(nibName)
{
}

VNQLStyleComponentController::~VNQLStyleComponentController() = default;

// The kind of object the generic controller manages for this pane.
const pf::Class& VNQLStyleComponentController::managedObjectClass() const
{
    return PWRasterizer::staticClass();
}

// Null when no content is held or the content list is empty; otherwise only the first object
// counts, as a pane edits one renderer.
pf::Ref<pf::Object> VNQLStyleComponentController::representedComponent() const
{
    // content() would load; a pane only reads what it holds.
    auto* self = const_cast<VNQLStyleComponentController*>(this);
    if (!self->hasContent())
        return nullptr;
    const QList<pf::Ref<pf::Object>> objects = self->content();
    return objects.isEmpty() ? nullptr : objects.first();
}

PWRasterizer* VNQLStyleComponentController::renderer() const
{
    // Null both when nothing is represented and when the object is not a PWRasterizer.
    return dynamic_cast<PWRasterizer*>(representedComponent().get());
}

void VNQLStyleComponentController::setRepresentedComponent(const pf::Ref<pf::Object>& object)
{
    // The old object is dropped first, so passing null leaves the pane with no content at all.
    unloadContent();
    if (object)
        setContent({object});
    // The pane shows the new object (or its empty state) as a pane of the stack does when its
    // renderer is assigned.
    if (object)
        newObjectWasAssigned();
    else
        setControlStateForNil();
}

// Builds one row holding the Enabled checkbox, which sends "enabledAction:" to this controller.
pf::View* VNQLStyleComponentController::makeComponentView()
{
    pf::View* view = VNQLPaneControls::makePaneView();
    mEnabledCheckbox = VNQLPaneControls::checkBox(tr("Enabled"), this, QStringLiteral("enabledAction:"));
    VNQLPaneControls::addRow(view, {}, {mEnabledCheckbox});
    // The pane's own menu: copy, delete and help for its renderer.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [this, view](const QPoint& point) {
        // A fresh menu is built on each request and kept in m_contextMenu, replacing the previous
        // one; its titles and enabling come from validateUserInterfaceItem.
        m_contextMenu = componentMenu();
        m_contextMenu->popUp(view->mapToGlobal(point));
    });
    return view;
}

void VNQLStyleComponentController::enabledAction(const QVariant& sender)
{
    // Writes the checkbox's value to "enabled" on the content.
    takeCommonValueFrom(pf::Control::fromSender(sender), QStringLiteral("enabled"));
    // The undo is named only when there is an undo manager and this write recorded an undo; the
    // name follows the value now read back, so true gives "Enable Component".
    if (pf::UndoManager* undo = dataSourceUndoManager(); undo && lastWriteRecordedUndo())
        nameUndoActionForLastWrite(pf::variantToBool(commonValueForKeyPath(QStringLiteral("enabled")))
                                       ? tr("Enable Component")
                                       : tr("Disable Component"));
}

void VNQLStyleComponentController::copyComponentAction(const QVariant&)
{
    // Holding a Ref keeps the renderer alive while it is copied; without a renderer or a general
    // pasteboard nothing happens.
    auto rasterizer = std::dynamic_pointer_cast<PWRasterizer>(representedComponent());
    if (pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general(); rasterizer && board)
        PWRasterizerPasteboard::copyToPasteboard(rasterizer, *board);
}

void VNQLStyleComponentController::deleteComponentAction(const QVariant& sender)
{
    // Deletion goes through the hosting container's closeAction with the same sender; without a
    // container nothing is deleted.
    if (RVCollapsibleContainerView* container = hostingView())
        container->closeAction(sender);
}

void VNQLStyleComponentController::componentHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(helpIdentifier());
}

QWidget* VNQLStyleComponentController::windowForSheet()
{
    // Sheets hang off the pane's window; null while the view is not loaded.
    return isViewLoaded() ? view()->window() : nullptr;
}

bool VNQLStyleComponentController::enabled() const
{
    PWRasterizer* rasterizer = renderer();
    // An empty pane reads as enabled.
    return rasterizer ? rasterizer->enabled() : true;
}

bool VNQLStyleComponentController::locked() const
{
    PWRasterizer* rasterizer = renderer();
    // Locked when the editor locked the pane or the renderer is locked itself, so setLocked(false)
    // cannot unlock a locked renderer.
    return m_lockedByEditor || (rasterizer && rasterizer->locked());
}

// Sets both the pane's checkbox and the container's title checkbox to the same state, then
// refreshes the controls with the current lock.
void VNQLStyleComponentController::setEnabled(const QVariant& value)
{
    const bool on = pf::variantToBool(value);
    const pf::ControlState state = on ? pf::ControlState::On : pf::ControlState::Off;
    if (mEnabledCheckbox)
        mEnabledCheckbox->setState(state);
    if (RVCollapsibleContainerView* container = hostingView(); container && container->titleCheckbox())
        container->titleCheckbox()->setState(state);
    setStatesForLock(locked(), on);
}

void VNQLStyleComponentController::setLocked(bool isLocked)
{
    // The combined lock is computed after storing the editor's flag, and it disables the checkbox,
    // title checkbox, close button and reordering together.
    m_lockedByEditor = isLocked;
    const bool lockedNow = locked();
    if (mEnabledCheckbox)
        mEnabledCheckbox->setEnabled(!lockedNow);
    if (RVCollapsibleContainerView* container = hostingView()) {
        if (container->titleCheckbox())
            container->titleCheckbox()->setEnabled(!lockedNow);
        if (container->closingButton())
            container->closingButton()->setEnabled(!lockedNow);
        container->setAllowsReordering(!lockedNow);
    }
    setStatesForLock(lockedNow, enabled());
}

RVCollapsibleContainerView* VNQLStyleComponentController::hostingView() const
{
    // A QPointer, so this is null once the container is destroyed.
    return mHostingView.data();
}

void VNQLStyleComponentController::setHostingView(RVCollapsibleContainerView* view)
{
    mHostingView = view;
}

// A null control, or one without a formatter, is left untouched.
void VNQLStyleComponentController::updateFormatterForControl(pf::Control* control, double multiplier, int,
                                                             const QString& suffix)
{
    if (!control)
        return;
    std::shared_ptr<pf::NumberFormatter> formatter = control->formatter();
    if (!formatter)
        return;
    // The control keeps its own formatter object: a fresh copy makes it show the new setting.
    // A length field's copy reads lengths typed in any unit too.
    auto updated = std::make_shared<LengthFormatter>();
    // Copies only the NumberFormatter settings into the new LengthFormatter; its own length
    // parsing keeps its defaults.
    static_cast<pf::NumberFormatter&>(*updated) = *formatter;
    updated->setMultiplier(multiplier);
    // The suffix, for example a unit abbreviation, is shown on negative numbers as well as
    // positive ones.
    updated->setPositiveSuffix(suffix);
    updated->setNegativeSuffix(suffix);
    updated->setMaximumFractionDigits(3);
    control->setFormatter(updated);
    control->setNeedsDisplay(true);
}

// A tag counts tenths of a point. With tag 72, drawing units "in" and 72 points per unit, width
// 7.2 gives "0.100in (7.2pt)"; without drawing units it gives "7.2pt". A factor of zero or less
// falls back to points.
QString VNQLStyleComponentController::strokeWidthTitle(int tag, bool drawingUnits, double unitToPoints,
                                                       const QString& units)
{
    const double width = tag / 10.0;
    if (drawingUnits && unitToPoints > 0)
        return QString::asprintf("%.3f%s (%.1fpt)", width / unitToPoints, qPrintable(units), width);
    return QString::asprintf("%.1fpt", width);
}

void VNQLStyleComponentController::initialiseStrokeWidthMenu(pf::Menu* menu)
{
    if (!menu)
        return;
    bool drawingUnits = false;
    double unitToPoints = 1.0;
    QString units;
    // Drawing units are used only when there is an editor, it displays drawing units and it has a
    // drawing.
    if (m_styleEditor && m_styleEditor->displaysDrawingUnits() && m_styleEditor->drawing()) {
        drawingUnits = true;
        unitToPoints = m_styleEditor->drawing()->unitToPointsConversionFactor();
        units = m_styleEditor->drawing()->abbreviatedDrawingUnits();
    }
    for (const pf::Ref<pf::MenuItem>& item : menu->items()) {
        // Items with a tag of zero or less keep their title and image.
        if (item->tag() <= 0)
            continue;
        item->setTitle(strokeWidthTitle(item->tag(), drawingUnits, unitToPoints, units));
        // The swatch is drawn only when the item has no image yet, so later calls only retitle the
        // items.
        if (item->image().isNull()) {
            QPixmap swatch(64, 20);
            swatch.fill(Qt::transparent);
            QPainter painter(&swatch);
            painter.setRenderHint(QPainter::Antialiasing);
            // The line is tag/10 pixels thick across a 64×20 swatch, with flat caps so that it
            // ends exactly at the edges.
            painter.setPen(QPen(Qt::black, item->tag() / 10.0, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(0, 10), QPointF(64, 10));
            painter.end();
            QIcon icon(swatch);
            icon.setIsMask(true);
            item->setImage(icon);
        }
    }
}

// A pf::Control is enabled through its own setEnabled, any other widget through QWidget's; null
// does nothing.
void VNQLStyleComponentController::setControlEnabled(QWidget* control, bool enabled)
{
    if (auto* pfControl = qobject_cast<pf::Control*>(control))
        pfControl->setEnabled(enabled);
    else if (control)
        control->setEnabled(enabled);
}

bool VNQLStyleComponentController::validateUserInterfaceItem(pf::UserInterfaceItem& item)
{
    const QString action = item.action();
    PWRasterizer* rasterizer = renderer();
    // Without a renderer the name is empty, so the title reads just "Delete " or "Copy ".
    const QString name = rasterizer ? rasterizer->displayName() : QString();
    if (action == QLatin1String("deleteComponentAction:")) {
        item.setTitle(QStringLiteral("%1 %2").arg(tr("Delete"), name));
        // Delete needs an editor whose style is neither locked nor read-only; Copy and Help are
        // always enabled.
        return m_styleEditor && !m_styleEditor->styleIsLocked() && !m_styleEditor->styleIsReadOnly();
    }
    if (action == QLatin1String("copyComponentAction:")) {
        item.setTitle(QStringLiteral("%1 %2").arg(tr("Copy"), name));
        return true;
    }
    if (action == QLatin1String("componentHelpAction:")) {
        item.setTitle(QStringLiteral("%1 %2...").arg(name, tr("Help")));
        return true;
    }
    // Items of the pane's own pop-ups carry no action of their own: the pop-up sends its.
    return action.isEmpty() || respondsTo(action);
}

pf::Ref<pf::Menu> VNQLStyleComponentController::componentMenu()
{
    // The items start with empty titles, which validateUserInterfaceItem fills with the renderer's
    // name.
    pf::Ref<pf::Menu> menu = pf::Menu::make();
    for (const char* action : {"copyComponentAction:", "deleteComponentAction:", "componentHelpAction:"}) {
        pf::Ref<pf::MenuItem> item = pf::MenuItem::make(QString(), QString::fromLatin1(action));
        item->setTarget(this);
        menu->addItem(item);
    }
    return menu;
}

// --- Helpers for the panes ------------------------------------------------------------------------

void VNQLStyleComponentController::enableLockControls(bool enabled)
{
    // Controls destroyed since they were added are skipped.
    for (const QPointer<QWidget>& control : std::as_const(m_lockControls))
        if (control)
            setControlEnabled(control, enabled);
}

void VNQLStyleComponentController::addLengthField(pf::Control* field)
{
    if (!field)
        return;
    // Duplicates are not checked, so a field added twice is updated twice.
    m_lengthFields.append(field);
    // A length field reads a length typed in any unit ("2mm") besides a plain number.
    if (auto formatter = field->formatter(); formatter && !dynamic_cast<LengthFormatter*>(formatter.get())) {
        auto lengths = std::make_shared<LengthFormatter>();
        static_cast<pf::NumberFormatter&>(*lengths) = *formatter;
        field->setFormatter(lengths);
    }
}

void VNQLStyleComponentController::updateLengthFields(double factor, const QString& units)
{
    for (const QPointer<pf::Control>& field : std::as_const(m_lengthFields))
        updateFormatterForControl(field, factor, 2, units);
}

pf::PopUpButton* VNQLStyleComponentController::taggedPopUp(pf::Reflective* target, const QString& action,
                                                           const QList<std::pair<QString, int>>& items)
{
    auto* popUp = new pf::PopUpButton;
    // Each title's item carries its paired tag, which selectedTag reads back.
    for (const auto& [title, tag] : items)
        popUp->addItemWithTitle(title)->setTag(tag);
    popUp->setTarget(target);
    popUp->setAction(action);
    popUp->setFixedHeight(22);
    // As wide as its longest item, so that whichever is chosen shows whole.
    popUp->setMinimumWidth(110);
    for (const auto& item : items)
        VNQLPaneControls::fitWidthTo(popUp, item.first);
    // Its items are plain choices: the pop-up sends its action, the lock disables the whole.
    popUp->setAutoenablesItems(false);
    return popUp;
}

// Tries the senders in order: a menu item's tag, then the pop-up's selected item's tag, then a
// segmented control's selected segment index, then a plain number. INT_MIN stands for nothing
// usable, including a pop-up with no selection.
int VNQLStyleComponentController::selectedTag(const QVariant& sender)
{
    if (pf::Ref<pf::MenuItem> item = pf::objectCast<pf::MenuItem>(sender))
        return item->tag();
    if (auto* popUp = qobject_cast<pf::PopUpButton*>(pf::Control::fromSender(sender)))
        return popUp->selectedItem() ? popUp->selectedItem()->tag() : INT_MIN;
    if (auto* segments = qobject_cast<pf::SegmentedControl*>(pf::Control::fromSender(sender)))
        return segments->selectedSegment();
    return pf::isNumber(sender) ? sender.toInt() : INT_MIN;
}

void VNQLStyleComponentController::selectTag(pf::PopUpButton* popUp, int tag)
{
    if (popUp)
        popUp->selectItemWithTag(tag);
}

void VNQLStyleComponentController::write(const QVariant& sender, const QString& keyPath)
{
    // A control sender gives its current value; any other sender is itself the value written.
    if (pf::Control* control = pf::Control::fromSender(sender))
        takeCommonValueFrom(control, keyPath);
    else
        takeCommonValueFromValue(sender, keyPath);
}

void VNQLStyleComponentController::setCheckbox(pf::Button* box, const QVariant& value)
{
    // Null, nil or false all clear the box; there is no mixed state.
    if (box)
        box->setState(pf::isNilOrNull(value) || !pf::variantToBool(value) ? pf::ControlState::Off
                                                                          : pf::ControlState::On);
}

void VNQLStyleComponentController::chooseImageFile(std::function<void(const QString& path)> chosen)
{
    // Accepts exactly one image file and no folders.
    auto panel = std::make_shared<pf::OpenPanel>();
    panel->setAllowedFileTypes(pf::Image::imageFileTypes());
    panel->setAllowsMultipleSelection(false);
    panel->setAllowsOtherFileTypes(false);
    panel->setCanCreateDirectories(false);
    panel->setCanChooseDirectories(false);
    panel->setMessage(tr("Choose an image"));
    // The panel lives until its sheet ends.
    panel->beginSheetModal(windowForSheet(), [panel, chosen = std::move(chosen)](int result) {
        // Only a result of 1 with at least one URL calls `chosen`, with the first URL's local
        // path; any other ending calls nothing.
        if (result == 1 && !panel->URLs().isEmpty())
            chosen(panel->URLs().first().toLocalFile());
    });
}

bool VNQLStyleComponentController::takeImageFromFile(const QString& path)
{
    // An unreadable file returns false and writes nothing.
    const QImage image = pf::ImageReader::read(path);
    if (image.isNull())
        return false;
    setCommonValue(image, QStringLiteral("image"));
    return true;
}

void VNQLStyleComponentController::chooseImageForComponent()
{
    // The callback holds only a weak reference, so a pane released before the sheet ends ignores
    // the chosen file.
    pf::Weak<pf::Object> weakSelf = shared_from_this();
    chooseImageFile([weakSelf](const QString& path) {
        if (auto self = std::dynamic_pointer_cast<VNQLStyleComponentController>(weakSelf.lock()))
            self->takeImageFromFile(path);
    });
}

QImage VNQLStyleComponentController::pasteboardImage()
{
    pf::Ref<pf::Pasteboard> board = pf::Pasteboard::general();
    // Empty image when there is no general pasteboard.
    if (!board)
        return {};
    pf::Ref<pf::Image> image = pf::ImageView::imageFromPasteboard(*board);
    return pixelsOfImage(image.get());
}

QImage VNQLStyleComponentController::pixelsOfImage(const pf::Image* image)
{
    if (!image)
        return {};
    // The first representation with a positive pixel size sets the bitmap size, so a
    // representation 200×100 pixels gives a 200×100 bitmap. Without one, the image's default
    // bitmap is used.
    for (const auto& rep : image->representations())
        if (rep && rep->pixelsWide() > 0 && rep->pixelsHigh() > 0)
            return image->bitmap(QSize(rep->pixelsWide(), rep->pixelsHigh()));
    return image->bitmap();
}

bool VNQLStyleComponentController::canPasteImage()
{
    // Converts the whole pasteboard image just to test it; true only when a non-null image
    // results.
    return !pasteboardImage().isNull();
}

void VNQLStyleComponentController::addImageRow(pf::View* view, QWidget* well, pf::Button* choose, pf::Button* paste)
{
    if (auto* imageWell = qobject_cast<pf::ImageView*>(well)) {
        imageWell->setImageFrameStyle(pf::ImageFrameStyle::GrayBezel);
        // Images are only ever scaled down, keeping their proportions.
        imageWell->setImageScaling(pf::ImageScaling::ProportionallyDown);
    }
    auto* row = new QWidget;
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(6);
    across->addWidget(well);
    // The choose and paste buttons stack at the top of a column beside the well, and the stretch
    // keeps them there.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(choose);
    buttons->addWidget(paste);
    buttons->addStretch(1);
    across->addLayout(buttons);
    across->addStretch(1);
    // At least 64 high plus 4, so a 48-high well gives a 68-high row.
    row->setFixedHeight(std::max(well->height(), 64) + 4);
    VNQLPaneControls::addRow(view, {}, {row});
}
