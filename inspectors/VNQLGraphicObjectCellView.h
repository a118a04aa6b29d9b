/*
 * Declares the cell's interface. Binding goes through setObjectValue or setDrawable, the setters
 * mirror the object's state when the observer callback calls them, and the action methods are
 * reached by selector name. The row-cell overrides supply renaming and the context menu, and the
 * accessors expose the subviews to callers.
 */
#pragma once

#include "inspectors/VNQLLayersRowCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableCellView.h"
#include "platform/ui/TextField.h"

#include <QPointer>

class PWDrawableObject;

// The cell of a drawable object's row in the layers panel: its icon, its name (editable),
// lock and visibility buttons. It follows the object by key-value observing; the icon is
// redrawn a moment after the object's look stops changing.
class VNQLGraphicObjectCellView
    : public pf::TableCellView
    , public VNQLLayersRowCell {
    Q_OBJECT
    PF_CLASS(VNQLGraphicObjectCellView)
public:
    // Seconds to wait after the last visual change before the icon is redrawn.
    static constexpr double kIconUpdateDelay = 0.2;

    explicit VNQLGraphicObjectCellView(QWidget* parent = nullptr);
    ~VNQLGraphicObjectCellView() override;

    void setObjectValue(const QVariant& value) override;
    pf::Ref<PWDrawableObject> drawable() const { return mDrawableObject; }
    void setDrawable(const pf::Ref<PWDrawableObject>& object);

    pf::TextField* nameField() const { return mNameField; }
    pf::TextField* auxInfoField() const { return mAuxInfoField; }
    pf::Button* lockButton() const { return mLockButton; }
    pf::Button* visibleButton() const { return mVisibleButton; }

    void setLocked(bool locked);
    void setObjectVisible(bool visible);
    void setName(const QString& name);
    void setIcon(const QImage& icon);
    void setVisual_change();
    void updateIcon();

    void lockDrawableAction(const QVariant& sender);
    void visibleDrawableAction(const QVariant& sender);
    void zoomMainViewToObjectAction(const QVariant& sender);
    void nameAction(const QVariant& sender);
    void selectNameForEditingAction(const QVariant& sender) override;
    void updateRowContextualMenu(pf::Menu& menu) override;

    void observeValueForKeyPath(const QString& keyPath, pf::Reflective* object, const QVariantMap& change,
                                void* context) override;

private:
    void unbind();

    // As the constructor sets them up, mNameField shows the object's kind and mAuxInfoField shows
    // its editable name.
    QPointer<pf::TextField> mNameField;
    QPointer<pf::TextField> mAuxInfoField;
    QPointer<pf::ImageView> mIconView;
    QPointer<pf::Button> mDeleteButton;
    QPointer<pf::Button> mLockButton;
    QPointer<pf::Button> mVisibleButton;
    // Strong reference to the bound object; it is null while the cell is unbound.
    pf::Ref<PWDrawableObject> mDrawableObject;
    // Run-loop handle of the scheduled icon redraw; 0 means no redraw is pending.
    quint64 mPendingIconUpdate = 0;
};
