/*
 * Builds and runs a layers-panel row for one drawable object. The constructor lays out fixed-frame
 * subviews in a 240 by 30 cell. setObjectValue or setDrawable then binds an object and registers
 * key observers, and observeValueForKeyPath copies the lock state, visibility and name into the
 * controls. Visual changes schedule a delayed icon redraw on the main run loop, and button actions
 * and context-menu items write back to the bound object. unbind cancels any pending redraw and
 * removes the observer, and it runs before every rebinding and in the destructor, so no callback
 * reaches a cell that has moved on or been destroyed.
 */
#include "inspectors/VNQLGraphicObjectCellView.h"

#include "drawing/PWDrawableObject+VNQLObjectNaming.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "inspectors/VNQLRowControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"
#include "widgets/Color+VNQLApplicationColors.h"

#include <QCoreApplication>

namespace {

// The icon is no key of its own: it is read at binding and after visual changes.
const QStringList kObservedKeys = {QStringLiteral("locked"), QStringLiteral("visible"), QStringLiteral("name")};

// Reads a toggle's new state from an action sender. A sender that is not a pf::Button counts as
// off, so the lock and visibility actions would then clear the flag.
bool senderIsOn(const QVariant& sender)
{
    auto* button = qobject_cast<pf::Button*>(pf::Control::fromSender(sender));
    return button && button->state() == pf::ControlState::On;
}

} // namespace

// Registers the action selectors by name, so the selector strings handed to the row controls and
// menu items in this file resolve to these methods.
PF_DEFINE_CLASS(VNQLGraphicObjectCellView, pf::TableCellView)
{
    using Self = VNQLGraphicObjectCellView;
    b.method("lockDrawableAction:", &Self::lockDrawableAction);
    b.method("visibleDrawableAction:", &Self::visibleDrawableAction);
    b.method("zoomMainViewToObjectAction:", &Self::zoomMainViewToObjectAction);
    b.method("nameAction:", &Self::nameAction);
    b.method("selectNameForEditingAction:", &Self::selectNameForEditingAction);
}

VNQLGraphicObjectCellView::VNQLGraphicObjectCellView(QWidget* parent) : pf::TableCellView(QRectF(0, 0, 240, 30), parent)
{
    // Every frame is placed from this width. The right-side controls are pinned by their minimum-X
    // margin and stay at the right edge as the cell widens, while the name field's width grows. At
    // 240 the name field spans x 36 to 144 (width 108), the kind label spans 146 to 198, the
    // visibility button 200 to 218 and the lock button 220 to 238.
    const double width = 240;
    mIconView = new pf::ImageView(this);
    mIconView->setFrame(QRectF(8, 3, 24, 24));
    mIconView->setImageScaling(pf::ImageScaling::ProportionallyUpOrDown);

    // The name: what the user reads and edits.
    mAuxInfoField = VNQLRowControls::nameField(this, this, QStringLiteral("nameAction:"));
    mAuxInfoField->setFrame(QRectF(36, 5, width - 36 - 96, 20));
    mAuxInfoField->setAutoresizingMask(pf::ViewWidthSizable);

    // The kind of object, small, beside the name.
    mNameField = pf::TextField::label(QString(), this);
    mNameField->setFrame(QRectF(width - 94, 8, 52, 14));
    mNameField->setAutoresizingMask(pf::ViewMinXMargin);
    mNameField->setAlignment(Qt::AlignRight);
    QFont small = mNameField->font();
    small.setPointSizeF(pf::Font::interfaceSize(9));
    mNameField->setFont(small);
    mNameField->cell()->setLineBreakMode(pf::LineBreakByTruncatingTail);
    mNameField->setTextColor(pf::Color(QColor(Qt::gray)));

    mVisibleButton = VNQLRowControls::imageToggle(QStringLiteral("VN_Layer_Show-Template"),
                                                  QStringLiteral("VN_Layer_Hidden-Template"), this, this,
                                                  QStringLiteral("visibleDrawableAction:"));
    mVisibleButton->setFrame(QRectF(width - 40, 6, 18, 18));
    mVisibleButton->setAutoresizingMask(pf::ViewMinXMargin);

    mLockButton = VNQLRowControls::imageToggle(QStringLiteral("VN_Layer_Locked-Template"),
                                               QStringLiteral("VN_Layer_Unlocked-Template"), this, this,
                                               QStringLiteral("lockDrawableAction:"));
    mLockButton->setFrame(QRectF(width - 20, 6, 18, 18));
    mLockButton->setAutoresizingMask(pf::ViewMinXMargin);

    mDeleteButton = new pf::Button(this);
    mDeleteButton->setHidden(true);
}

VNQLGraphicObjectCellView::~VNQLGraphicObjectCellView()
{
    unbind();
}

void VNQLGraphicObjectCellView::setObjectValue(const QVariant& value)
{
    // A value that is not a drawable object is stored as an empty variant, and setDrawable(null)
    // then leaves the cell unbound.
    pf::Ref<PWDrawableObject> object = pf::fromVariant<pf::Ref<PWDrawableObject>>(value);
    pf::TableCellView::setObjectValue(object ? value : QVariant());
    setDrawable(object);
}

void VNQLGraphicObjectCellView::unbind()
{
    // Cancels a pending icon redraw even when no object is bound, so a delayed update cannot fire
    // after rebinding or destruction.
    if (mPendingIconUpdate) {
        pf::RunLoop::main().cancel(mPendingIconUpdate);
        mPendingIconUpdate = 0;
    }
    if (!mDrawableObject)
        return;
    mDrawableObject->removeObserver(this);
    mDrawableObject.reset();
}

void VNQLGraphicObjectCellView::setDrawable(const pf::Ref<PWDrawableObject>& object)
{
    // Rebinding the same object does nothing, which avoids registering the observers twice.
    if (object == mDrawableObject)
        return;
    unbind();
    mDrawableObject = object;
    if (!object)
        return;
    // The kind label is filled once, at binding, and is not observed, so it does not follow later
    // changes.
    mNameField->setStringValue(PWDrawableObjectVNQLObjectNaming::auxiliaryInfoString(*object));
    // ObservingInitial makes each observer fire at once, so the lock state, visibility and name
    // appear without a separate initial update.
    for (const QString& key : kObservedKeys)
        object->addObserver(this, key, pf::ObservingNew | pf::ObservingInitial);
    // The visual-change key is registered with no options, so it reports only later changes;
    // updateIcon below draws the first icon.
    object->addObserver(this, PWDrawableObject::kVisualChangeKey, 0);
    updateIcon();
}

void VNQLGraphicObjectCellView::observeValueForKeyPath(const QString& keyPath, pf::Reflective*, const QVariantMap&,
                                                       void*)
{
    if (!mDrawableObject)
        return;
    if (keyPath == QLatin1String("locked"))
        setLocked(mDrawableObject->locked());
    else if (keyPath == QLatin1String("visible"))
        setObjectVisible(mDrawableObject->visible());
    else if (keyPath == QLatin1String("name"))
        setName(mDrawableObject->name());
    else if (keyPath == PWDrawableObject::kVisualChangeKey)
        setVisual_change();
}

// Locking disables the icon, the name field and the visibility button and greys the name. The lock
// button stays enabled so the object can be unlocked.
void VNQLGraphicObjectCellView::setLocked(bool locked)
{
    mLockButton->setState(locked ? pf::ControlState::On : pf::ControlState::Off);
    mIconView->setEnabled(!locked);
    mAuxInfoField->setEnabled(!locked);
    mAuxInfoField->setEditable(!locked);
    mVisibleButton->setEnabled(!locked);
    mAuxInfoField->setTextColor(locked ? pf::Color(QColor(Qt::gray)) : VNQLUnselectedTitleTextColour());
}

void VNQLGraphicObjectCellView::setObjectVisible(bool visible)
{
    mVisibleButton->setState(visible ? pf::ControlState::On : pf::ControlState::Off);
}

void VNQLGraphicObjectCellView::setName(const QString& name)
{
    mAuxInfoField->setStringValue(name);
}

void VNQLGraphicObjectCellView::setIcon(const QImage& icon)
{
    // A null image clears the view instead of wrapping an empty image.
    mIconView->setImage(icon.isNull() ? nullptr : pf::Image::fromQImage(icon));
}

void VNQLGraphicObjectCellView::setVisual_change()
{
    // Bursts of changes (a drag) redraw the icon once, after they stop.
    if (mPendingIconUpdate)
        pf::RunLoop::main().cancel(mPendingIconUpdate);
    // The guarded pointer keeps the block from touching a deleted cell. The block clears the
    // handle before redrawing, so a later unbind does not cancel a task that has already run. For
    // example, changes at 0, 0.1 and 0.25 s redraw once, at about 0.45 s.
    QPointer<VNQLGraphicObjectCellView> self(this);
    mPendingIconUpdate = pf::RunLoop::main().perform(
        [self] {
            if (self) {
                self->mPendingIconUpdate = 0;
                self->updateIcon();
            }
        },
        kIconUpdateDelay);
}

void VNQLGraphicObjectCellView::updateIcon()
{
    if (mDrawableObject)
        setIcon(mDrawableObject->icon());
}

void VNQLGraphicObjectCellView::lockDrawableAction(const QVariant& sender)
{
    if (mDrawableObject)
        mDrawableObject->setLocked(senderIsOn(sender));
}

void VNQLGraphicObjectCellView::visibleDrawableAction(const QVariant& sender)
{
    if (mDrawableObject)
        mDrawableObject->setVisible(senderIsOn(sender));
}

void VNQLGraphicObjectCellView::zoomMainViewToObjectAction(const QVariant&)
{
    if (mDrawableObject)
        mDrawableObject->zoomViewToObject();
}

void VNQLGraphicObjectCellView::nameAction(const QVariant&)
{
    if (mDrawableObject)
        mDrawableObject->assignUserName(mAuxInfoField->stringValue(), true);
}

void VNQLGraphicObjectCellView::selectNameForEditingAction(const QVariant&)
{
    // A locked object cannot be renamed from the menu, in line with its name field being
    // non-editable while locked.
    if (!mDrawableObject || mDrawableObject->locked())
        return;
    VNQLRowControls::beginRenaming(mAuxInfoField);
}

void VNQLGraphicObjectCellView::updateRowContextualMenu(pf::Menu& menu)
{
    if (!mDrawableObject)
        return;
    // The items are inserted at indices 0, 1 and 2, so zoom, rename and a separator lead the menu
    // ahead of its existing items. The rename title quotes the current name, for example Rename
    // “Circle 3”.
    pf::Ref<pf::MenuItem> zoom =
        pf::MenuItem::make(tr("Zoom Main View to This"), QStringLiteral("zoomMainViewToObjectAction:"));
    zoom->setTarget(this);
    menu.insertItem(zoom, 0);
    pf::Ref<pf::MenuItem> rename =
        pf::MenuItem::make(QStringLiteral("%1 \u201C%2\u201D").arg(tr("Rename"), mDrawableObject->name()),
                           QStringLiteral("selectNameForEditingAction:"));
    rename->setTarget(this);
    menu.insertItem(rename, 1);
    menu.insertItem(pf::MenuItem::separator(), 2);
}
