/*
 * Edits a tiling fill's tile image and the opacity it is drawn at. loadView builds an image well
 * with Choose and Paste buttons and an opacity field with a stepper. The opacity action writes
 * into the shown fill, and the setters registered here show values coming back from the fill in
 * the controls. A chosen file's bytes and a pasted image's TIFF bytes both go through
 * takeImageData, which hands them to the fill, refreshes the well and names the undo step.
 */
#include "styleeditor/VNQLStyleEditSub_PWTilingFill.h"

#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

// Each selector string must match the action string its control is given in loadView, or that
// control's action reaches nothing.
PF_DEFINE_CLASS(VNQLStyleEditSub_PWTilingFill, VNQLStyleComponentController)
{
    using C = VNQLStyleEditSub_PWTilingFill;
    b.method("fileButtonAction:", &C::fileButtonAction);
    b.method("pasteButtonAction:", &C::pasteButtonAction);
    b.method("opacityAction:", &C::opacityAction);
    b.method("setImage:", &C::setImage);
    b.method("setOpacity:", &C::setOpacity);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQLStyleEditSub_PWTilingFill", text);
}
} // namespace

// An empty nib name falls back to the class's own name, so subclasses can pass theirs.
VNQLStyleEditSub_PWTilingFill::VNQLStyleEditSub_PWTilingFill(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleEditSub_PWTilingFill") : nibName)
{
}

const pf::Class& VNQLStyleEditSub_PWTilingFill::managedObjectClass() const
{
    return PWTilingFill::staticClass();
}

QStringList VNQLStyleEditSub_PWTilingFill::keyPathsOfInterest() const
{
    return {"enabled", "image", "opacity"};
}

PWTilingFill* VNQLStyleEditSub_PWTilingFill::tilingFill() const
{
    // Null when the shown component is not a tiling fill; takeImageData then answers false.
    return dynamic_cast<PWTilingFill*>(representedComponent().get());
}

void VNQLStyleEditSub_PWTilingFill::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makeComponentView();
    mImageView = new pf::ImageView;
    mImageView->setFixedSize(64, 64);
    mFileButton = pushButton(tr("Choose..."), this, QStringLiteral("fileButtonAction:"), tr("Choose an image file"));
    mPasteButton = pushButton(tr("Paste"), this, QStringLiteral("pasteButtonAction:"), tr("Paste an image"));
    addImageRow(view, mImageView, mFileButton, mPasteButton);
    mOpacityTextField = numberField(this, QStringLiteral("opacityAction:"), decimalFormatter(2));
    mOpacityStepper = stepper(this, QStringLiteral("opacityAction:"), 0.05, 0.0, 1.0);
    addRow(view, tr("Opacity:"), {mOpacityTextField, mOpacityStepper});
    // Only these four controls follow the lock, so the image well itself is never disabled.
    for (QWidget* control :
         std::initializer_list<QWidget*>{mOpacityTextField, mOpacityStepper, mPasteButton, mFileButton})
        addLockControl(control);
    finish(view);
    setView(view);
}

bool VNQLStyleEditSub_PWTilingFill::takeImageData(const QByteArray& data)
{
    PWTilingFill* current = tilingFill();
    // Empty bytes, no fill, or bytes the fill rejects return false before the refresh and the undo
    // naming, so a failed choice leaves no named step.
    if (!current || data.isEmpty() || !current->setImageData(data))
        return false;
    // Reloads "image" so the new image reaches the well through setImage.
    reloadDataForKeyPath(QStringLiteral("image"));
    if (pf::UndoManager* undo = dataSourceUndoManager())
        undo->setActionName(tr("Change Tiling Image"));
    return true;
}

void VNQLStyleEditSub_PWTilingFill::fileButtonAction(const QVariant&)
{
    // The chooser callback holds only a weak reference, so if the pane is gone by the time it
    // runs, it does nothing.
    pf::Weak<VNQLStyleComponentController> weakSelf =
        std::static_pointer_cast<VNQLStyleComponentController>(shared_from_this());
    chooseImageFile([weakSelf](const QString& path) {
        auto self = std::dynamic_pointer_cast<VNQLStyleEditSub_PWTilingFill>(weakSelf.lock());
        if (!self)
            return;
        // An unreadable file gives empty bytes, which are skipped.
        const QByteArray data = pf::ImageReader::fileData(path);
        if (!data.isEmpty())
            self->takeImageData(data);
    });
}

void VNQLStyleEditSub_PWTilingFill::pasteButtonAction(const QVariant&)
{
    const QImage image = pasteboardImage();
    if (image.isNull())
        return;
    // The pasted image is turned into TIFF bytes so it takes the same path as a file's bytes.
    const QByteArray tiff = pf::Image::fromQImage(image)->TIFFRepresentation();
    if (!tiff.isEmpty())
        takeImageData(tiff);
}

void VNQLStyleEditSub_PWTilingFill::opacityAction(const QVariant& sender)
{
    write(sender, QStringLiteral("opacity"));
}

void VNQLStyleEditSub_PWTilingFill::setImage(const QVariant& value)
{
    if (!mImageView)
        return;
    const QImage image = value.value<QImage>();
    // A null image clears the well rather than showing an empty image.
    mImageView->setImage(image.isNull() ? nullptr : pf::Image::fromQImage(image));
}

void VNQLStyleEditSub_PWTilingFill::setOpacity(const QVariant& value)
{
    VNQLPaneControls::showNumber(mOpacityTextField, mOpacityStepper, value);
}

void VNQLStyleEditSub_PWTilingFill::setStatesForLock(bool isLocked, bool isEnabled)
{
    // The controls are usable only when the pane is enabled and not locked.
    enableLockControls(isEnabled && !isLocked);
}
