/*
 * Shows one slice as a row of the layers panel: an icon, an editable name field, a visibility
 * toggle and a colour well, framed for a 240-point cell and stretching with it. setObjectValue or
 * setSlice binds the cell to a slice and observes its visible, name and colour keys, initial
 * values included, so the controls fill at once and then follow the slice. unbind stops the
 * observing before any rebind and on destruction. The control actions write back to the bound
 * slice, and the row's context menu gains zoom and rename items.
 */
#include "inspectors/VNQLSliceCellView.h"

#include "drawing/PWXSlice.h"
#include "inspectors/VNQLRowControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorWell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

namespace {

// Observations of this cell carry this context; others are not ours.
int gSliceContext = 0;

// Each key here has a branch in observeValueForKeyPath; a key added here needs a branch there too.
const QStringList kObservedKeys = {QStringLiteral("visible"), QStringLiteral("name"), QStringLiteral("colour")};

} // namespace

PF_DEFINE_CLASS(VNQLSliceCellView, pf::TableCellView)
{
    using Self = VNQLSliceCellView;
    b.method("visibleSliceAction:", &Self::visibleSliceAction);
    b.method("zoomMainViewToObjectAction:", &Self::zoomMainViewToObjectAction);
    b.method("nameAction:", &Self::nameAction);
    b.method("colourAction:", &Self::colourAction);
    b.method("selectNameForEditingAction:", &Self::selectNameForEditingAction);
}

VNQLSliceCellView::VNQLSliceCellView(QWidget* parent) : pf::TableCellView(QRectF(0, 0, 240, 30), parent)
{
    const double width = 240;
    mIconView = new pf::ImageView(this);
    mIconView->setFrame(QRectF(8, 5, 20, 20));
    mIconView->setImageScaling(pf::ImageScaling::ProportionallyUpOrDown);

    mNameField = VNQLRowControls::nameField(this, this, QStringLiteral("nameAction:"));
    // The name field gets 240 - 32 - 46 = 162 points and widens with the cell, while the toggle
    // and the well keep to the right edge through their flexible left margin.
    mNameField->setFrame(QRectF(32, 5, width - 32 - 46, 20));
    mNameField->setAutoresizingMask(pf::ViewWidthSizable);

    mVisibleButton = VNQLRowControls::imageToggle(QStringLiteral("VN_Layer_Show-Template"),
                                                  QStringLiteral("VN_Layer_Hidden-Template"), this, this,
                                                  QStringLiteral("visibleSliceAction:"));
    mVisibleButton->setFrame(QRectF(width - 42, 6, 18, 18));
    mVisibleButton->setAutoresizingMask(pf::ViewMinXMargin);

    mColourWell = new pf::ColorWell(this);
    mColourWell->setFrame(QRectF(width - 20, 7, 16, 16));
    mColourWell->setAutoresizingMask(pf::ViewMinXMargin);
    mColourWell->setTarget(this);
    mColourWell->setAction(QStringLiteral("colourAction:"));
}

VNQLSliceCellView::~VNQLSliceCellView()
{
    // Stops observing the slice so it does not report changes to a destroyed cell.
    unbind();
}

void VNQLSliceCellView::setObjectValue(const QVariant& value)
{
    pf::Ref<PWXSlice> slice = pf::fromVariant<pf::Ref<PWXSlice>>(value);
    // A value that is not a slice clears both the stored object value and the binding.
    pf::TableCellView::setObjectValue(slice ? value : QVariant());
    setSlice(slice);
}

void VNQLSliceCellView::unbind()
{
    if (!mSlice)
        return;
    mSlice->removeObserver(this);
    mSlice.reset();
}

void VNQLSliceCellView::setSlice(const pf::Ref<PWXSlice>& slice)
{
    // Binding the same slice again returns early, so no key is observed twice. ObservingInitial
    // reports every key at once, which fills the controls before setSlice returns.
    if (slice == mSlice)
        return;
    unbind();
    mSlice = slice;
    if (!slice)
        return;
    setIcon(PWXSlice::icon());
    for (const QString& key : kObservedKeys)
        slice->addObserver(this, key, pf::ObservingNew | pf::ObservingInitial, &gSliceContext);
}

void VNQLSliceCellView::observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap&,
                                               void* context)
{
    // The context rejects notifications that other code registered; the values are read from the
    // slice again rather than from the change map.
    if (context != &gSliceContext || !mSlice)
        return;
    if (keyPath == QLatin1String("visible"))
        setSliceVisible(mSlice->isVisible());
    else if (keyPath == QLatin1String("name"))
        setName(mSlice->name());
    else if (keyPath == QLatin1String("colour"))
        setColour(mSlice->colour());
}

void VNQLSliceCellView::setSliceVisible(bool visible)
{
    mVisibleButton->setState(visible ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLSliceCellView::setName(const QString& name)
{
    mNameField->setStringValue(name);
}

void VNQLSliceCellView::setIcon(const QImage& icon)
{
    mIconView->setImage(icon.isNull() ? nullptr : pf::Image::fromQImage(icon));
}

void VNQLSliceCellView::setColour(const QColor& colour)
{
    // An invalid colour is shown as white.
    mColourWell->setColor(pf::Color(colour.isValid() ? colour : QColor(Qt::white)));
}

QString VNQLSliceCellView::titleForTypedName(const QString& typed, qint64 position)
{
    // Example with position 3: typed "Header 3" has the suffix " 3" and gives "Header", while
    // "Header 13" does not end with " 3" and is kept whole. A position of 0 or less never strips
    // anything.
    QString title = typed.trimmed();
    const QString suffix = QStringLiteral(" %1").arg(position);
    if (position > 0 && title.endsWith(suffix) && title.size() > suffix.size())
        title.chop(suffix.size());
    return title.trimmed();
}

void VNQLSliceCellView::nameAction(const QVariant&)
{
    if (!mSlice)
        return;
    // The position in the shown name is one-based, hence index() + 1. The new title is written
    // through the title key, not through name.
    const QString title = titleForTypedName(mNameField->stringValue(), mSlice->index() + 1);
    if (title.isEmpty()) {
        // An empty name changes nothing; the field shows the name again.
        setName(mSlice->name());
        return;
    }
    mSlice->setValueForKey(title, QStringLiteral("title"));
}

void VNQLSliceCellView::visibleSliceAction(const QVariant& sender)
{
    auto* button = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    // A sender that is not a button changes nothing.
    if (mSlice && button)
        mSlice->setVisible(button->state() == pf::ControlState::On);
}

void VNQLSliceCellView::zoomMainViewToObjectAction(const QVariant& sender)
{
    if (mSlice)
        mSlice->zoomToSlice(sender);
}

void VNQLSliceCellView::colourAction(const QVariant&)
{
    if (mSlice)
        mSlice->setColour(mColourWell->color().qColor());
}

void VNQLSliceCellView::selectNameForEditingAction(const QVariant&)
{
    VNQLRowControls::beginRenaming(mNameField);
}

void VNQLSliceCellView::updateRowContextualMenu(pf::Menu& menu)
{
    // Items go in at positions 0, 1 and 2, ahead of whatever the menu already holds: zoom, then
    // rename with the slice's current name in curly quotes, then a separator. A cell with no slice
    // leaves the menu as it is.
    if (!mSlice)
        return;
    pf::Ref<pf::MenuItem> zoom =
        pf::MenuItem::make(tr("Zoom Main View to This"), QStringLiteral("zoomMainViewToObjectAction:"));
    zoom->setTarget(this);
    menu.insertItem(zoom, 0);
    pf::Ref<pf::MenuItem> rename =
        pf::MenuItem::make(QStringLiteral("%1 \u201C%2\u201D").arg(tr("Rename Slice"), mSlice->name()),
                           QStringLiteral("selectNameForEditingAction:"));
    rename->setTarget(this);
    menu.insertItem(rename, 1);
    menu.insertItem(pf::MenuItem::separator(), 2);
}
