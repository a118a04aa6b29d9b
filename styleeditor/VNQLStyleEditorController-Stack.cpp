// The Style tab's header and pane stack: building the stack for a style, observing the style,
// units, collapse memory and renaming.
#include "styleeditor/VNQLStyleEditorController.h"

#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleComponentPlaceholder.h"

#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "library/PWXLibrary.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "widgets/Color+VNQLApplicationColors.h"
#include "widgets/RVCollapsibleContainerView.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace {

QString tr(const char* text)
{
    // Both files of the class translate in the same "VNQLStyleEditorController" context, so they
    // share one set of strings.
    return QCoreApplication::translate("VNQLStyleEditorController", text);
}

// Only the address matters: it tags the editor's observations of the shown style, so
// observeValueForKeyPath can tell them from the selection's "style" notices.
int g_styleContext = 0;

pf::Ref<pf::Image> groupEffectIcon()
{
    // Draws a 14-by-14 icon of two 8-point squares offset by 3 points; buildUIForStyleGroup gives
    // it to the containers of nested groups.
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(80, 80, 80), 1.0));
    painter.drawRect(QRectF(1.5, 1.5, 8, 8));
    painter.drawRect(QRectF(4.5, 4.5, 8, 8));
    painter.end();
    return pf::Image::fromQImage(image);
}

} // namespace

QStringList VNQLStyleEditorController::styleObservingKeypaths()
{
    // commonValueForKeyPath asserts its key is one of these. A change to each key is routed to the
    // setter of the same name, for example renderList to setRenderList.
    return {QStringLiteral("name"),   QStringLiteral("opacity"),       QStringLiteral("isStyleRegistered"),
            QStringLiteral("locked"), QStringLiteral("styleSharable"), QStringLiteral("renderList")};
}

// --- Building the stack ----------------------------------------------------------------------

void VNQLStyleEditorController::tearDownUIIfNeeded()
{
    // Each pane is cut loose from the editor and its container before the list is emptied, so a
    // pane still inside a call cannot reach either.
    for (const pf::Ref<VNQLStyleComponentController>& pane : std::as_const(mSubControllers))
        detachPane(pane.get());
    // The views go with their containers; the panes may still be running a call of theirs.
    const QList<pf::Ref<VNQLStyleComponentController>> old = mSubControllers;
    mSubControllers.clear();
    if (mStyleComponentStackView)
        mStyleComponentStackView->removeAllContentViews();
    // The empty block holds the copied list, so the panes' last references are released on the
    // next turn rather than inside a call of theirs.
    pf::RunLoop::main().perform([old] {}, 0);
}

void VNQLStyleEditorController::detachPane(VNQLStyleComponentController* pane)
{
    // Reverses what buildUIForStyleGroup set: the content is unloaded first, then the links back
    // to the editor and the container are cleared; null is ignored.
    if (!pane)
        return;
    pane->unloadContent();
    pane->setDataSource(nullptr);
    pane->setStyleEditorController(nullptr);
    pane->setHostingView(nullptr);
}

void VNQLStyleEditorController::buildUIForStyle(const pf::Ref<PWStyle>& style)
{
    // Called from setContent and the deferred rebuildUI. The order matters: the view loads so the
    // outlets exist, renaming ends, the old panes go, then come the header, control states, the
    // stack, units and layout.
    PF_ASSERT(style, "unexpected object where style should be");
    ++m_buildCount;
    if (!isViewLoaded())
        view();
    setRenamingMode(false);
    tearDownUIIfNeeded();
    showStyleInPreview(style);

    // Worked: a registered style in library "Sketches" reads In Library “Sketches”. A text-only
    // ad-hoc style reads Ad-Hoc Style (Text Only). The masters line replaces either of these.
    QString line = tr("Ad-Hoc Style");
    bool libraryEditable = true;
    if (style->isStyleRegistered()) {
        // A registered style found in no library keeps the ad-hoc line and stays editable.
        if (pf::Ref<PWXLibrary> library = PWXLibrary::libraryContainingItemWithUniqueID(style->uniqueKey())) {
            line = QStringLiteral("%1 \u201c%2\u201d").arg(tr("In Library"), library->name());
            libraryEditable = library->allowsContentChanges();
        }
    }
    const bool textOnly = style->isPureTextStyle();
    if (textOnly)
        line = QStringLiteral("%1 (%2)").arg(line, tr("Text Only"));
    const bool mastersStyle = styleIsSymbolMasters();
    // When a selected symbol draws with this style rather than a local one, the library-bound
    // controls are disabled and so are Reset, Clone and the action menu.
    if (mastersStyle) {
        line = tr("Clip art draws with its master's style");
        libraryEditable = false;
    }
    if (mLockedLibraryIconView)
        mLockedLibraryIconView->setHidden(libraryEditable);
    if (mLibraryInfoTextView)
        showHeaderText(mLibraryInfoTextView, line);
    for (QWidget* control : std::initializer_list<QWidget*>{mResetButton, mCloneButton, mActionMenuPopUp})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, !mastersStyle);
    for (QWidget* control : std::initializer_list<QWidget*>{mComponentMenuPopUp, mSharedCheckbox, mSharedIconView,
                                                            mEditableCheckbox, mEditableIconView})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, libraryEditable);
    if (mComponentMenuPopUp)
        mComponentMenuPopUp->setHidden(textOnly);

    if (mStyleComponentStackView)
        buildUIForStyleGroup(style.get(), mStyleComponentStackView, nullptr);
    // Pushes the current conversion factor to the panes just built, which don't receive it any
    // other way.
    setShowsDrawingUnits(m_displaysDrawingUnits);
    fitStackToContent();
    // The style adopts the drawing's undo manager only if it has none; with no drawing set this
    // passes null.
    if (!style->undoManager())
        style->setUndoManager(undoManager());
}

void VNQLStyleEditorController::buildUIForStyleGroup(PWRastGroup* group, RVCollapsibleContainerView* parentContainer,
                                                     VNQLStyleComponentController* parentController)
{
    PF_ASSERT(parentContainer, "no parent view for building group UI for %s",
              group ? qPrintable(group->description()) : "nil");
    PF_ASSERT(group, "expected valid style group");
    PF_ASSERT(group->isKindOf(PWRastGroup::staticClass()), "expected valid rast group");
    // The render list is walked from its end, so its containers are added in reverse order.
    const QList<pf::Ref<PWRasterizer>> renderers = group->renderList();
    for (auto it = renderers.crbegin(); it != renderers.crend(); ++it) {
        PWRasterizer* renderer = it->get();
        auto* container = new RVCollapsibleContainerView(QRectF(0, 0, 100, 20));
        container->setTitle(renderer->displayName());
        container->setAllowsReordering(true);
        container->setCloseButton(RVCollapsibleContainerView::closeButton());
        container->setTitleBarStyle(2);
        parentContainer->addViewToContent(container);
        container->setDelegate(this);

        // The pane class is looked up by prefix plus the renderer's class name. A missing class,
        // one that is not a component controller, or a creation that fails gets a placeholder, so
        // every renderer has a pane.
        const QString nibName = subcontrollerNibNameForComponentClass(renderer->className());
        const pf::Class* cls = pf::Class::named(nibName);
        pf::Ref<VNQLStyleComponentController> pane;
        if (cls && cls->isSubclassOf(VNQLStyleComponentController::staticClass()))
            pane = std::dynamic_pointer_cast<VNQLStyleComponentController>(cls->create());
        if (!pane)
            pane = std::make_shared<VNQLStyleComponentPlaceholder>();
        PF_ASSERT(pane->view(), "subcontroller has no assigned view. This is an error.");

        // The collapse state is keyed by nib name, so panes with the same nib name share one
        // stored state.
        const bool collapsed = pf::variantToBool(mStackCollapseStates.value(pane->nibName()));
        // While this is set, selectedContentForObjectController answers the pane with this
        // renderer; it covers setDataSource and the loading in content(), and is cleared before
        // the next renderer.
        mTempRasterizer = renderer;
        pane->setStyleEditorController(this);
        pane->setHostingView(container);
        container->setCollapsed(collapsed);
        // The title checkbox targets the pane itself, not the editor.
        if (pf::Button* check = container->titleCheckbox()) {
            check->setTarget(pane.get());
            check->setAction(QStringLiteral("enabledAction:"));
            check->setToolTip(tr("Enable Component"));
        }
        pane->setDataSource(this);
        pane->content();
        mTempRasterizer = nullptr;

        mSubControllers.append(pane);
        if (parentController)
            parentController->addSubcontroller(pane.get());
        if (auto* paneView = qobject_cast<pf::View*>(pane->view()))
            container->addViewToContent(paneView);
        container->setIgnoredViewCount(1);

        // A nested group's children are built inside this container with this pane as their parent
        // controller. Both levels accept drags from other views, and the group gets a darker title
        // bar and the group icon.
        if (auto* subgroup = dynamic_cast<PWRastGroup*>(renderer)) {
            buildUIForStyleGroup(subgroup, container, pane.get());
            container->setAllowsDragsFromOtherViews(true);
            parentContainer->setAllowsDragsFromOtherViews(true);
            container->setTitleBarColour(VNQLWindowBackgroundColour().shadowWithLevel(0.1));
            container->setAuxiliaryIcon(groupEffectIcon());
        }
    }
}

void VNQLStyleEditorController::fitStackToContent()
{
    if (!mStyleComponentStackView)
        return;
    // Worked: with the lowest hosted view ending at 310.4 and a 20-point title bar, the minimum
    // height is ceil(310.4 + 20 + 8) = 339.
    mStyleComponentStackView->arrangeSubviews();
    double bottom = 0;
    for (pf::View* view : mStyleComponentStackView->hostedViews())
        bottom = std::max(bottom, view->frame().bottom());
    mStyleComponentStackView->setMinimumHeight(int(std::ceil(bottom + mStyleComponentStackView->titleBarHeight() + 8)));
}

void VNQLStyleEditorController::rebuildUI()
{
    // Each call cancels the pending rebuild, so a burst of render-list changes rebuilds once on
    // the next turn.
    if (m_pendingRebuild)
        pf::RunLoop::main().cancel(m_pendingRebuild);
    // The token is weak: a block running after the editor is gone returns without touching this.
    const std::weak_ptr<void> alive = livenessToken();
    // Held weakly so a pending rebuild keeps no style alive; a style already released is not
    // rebuilt.
    const pf::Weak<PWStyle> wanted = style();
    m_pendingRebuild = pf::RunLoop::main().perform(
        [this, alive, wanted] {
            if (alive.expired())
                return;
            m_pendingRebuild = 0;
            // The tab may show another style by now: that one was built when it came.
            pf::Ref<PWStyle> target = wanted.lock();
            if (target && target == style())
                buildUIForStyle(target);
        },
        0);
}

VNQLStyleComponentController* VNQLStyleEditorController::subcontrollerForComponent(const PWRasterizer* renderer) const
{
    // A linear search by identity of the represented renderer; nullptr when no pane shows it.
    for (const auto& pane : mSubControllers)
        if (pane->representedComponent().get() == renderer)
            return pane.get();
    return nullptr;
}

VNQLStyleComponentController* VNQLStyleEditorController::subcontrollerForView(const QWidget* view) const
{
    // Only loaded panes are compared, so the lookup never forces a pane's view to load.
    for (const auto& pane : mSubControllers)
        if (pane->isViewLoaded() && pane->view() == view)
            return pane.get();
    return nullptr;
}

VNQLStyleComponentController*
VNQLStyleEditorController::subcontrollerForHostingView(const RVCollapsibleContainerView* view) const
{
    for (const auto& pane : mSubControllers)
        if (pane->hostingView() == view)
            return pane.get();
    return nullptr;
}

void VNQLStyleEditorController::removeComponentController(VNQLStyleComponentController* pane)
{
    // Removes the pane's view from the top stack only. A pane whose view is not loaded, or is not
    // a pf::View, is left alone, and mSubControllers is unchanged either way.
    if (pane && pane->isViewLoaded() && mStyleComponentStackView)
        if (auto* view = qobject_cast<pf::View*>(pane->view()))
            mStyleComponentStackView->removeViewFromContent(view);
}

QList<pf::Ref<pf::Object>> VNQLStyleEditorController::selectedContentForObjectController(VNQLGenericObjectController*)
{
    // Non-empty only while buildUIForStyleGroup has set mTempRasterizer. The renderer is handed
    // out via shared_from_this, so it must be owned by a shared pointer.
    if (!mTempRasterizer)
        return {};
    return {std::static_pointer_cast<pf::Object>(mTempRasterizer->shared_from_this())};
}

pf::UndoManager* VNQLStyleEditorController::undoManager() const
{
    PWDrawing* current = drawing();
    // Null when no drawing is set or the drawing has been released.
    return current ? current->undoManager() : nullptr;
}

// --- Observing the style -----------------------------------------------------------------------

void VNQLStyleEditorController::startObserving(const pf::Ref<PWStyle>& style)
{
    if (!style)
        return;
    // True only during registration. ObservingInitial calls every setter at once, and
    // setRenderList checks this flag so that the initial call does not schedule a second build.
    m_startingObservation = true;
    for (const QString& keyPath : styleObservingKeypaths()) {
        // A key path the style rejects is logged and skipped; the remaining ones are still
        // observed.
        try {
            style->addObserver(this, keyPath, pf::ObservingNew | pf::ObservingInitial, &g_styleContext);
        } catch (const pf::Exception&) {
            RVLog(kReactiveEvent,
                  QStringLiteral("an error ocurred registering for KVO on -[%1 %2] '%3'")
                      .arg(style->className(), keyPath, style->name()));
        }
    }
    m_startingObservation = false;
}

void VNQLStyleEditorController::stopObserving(const pf::Ref<PWStyle>& style)
{
    if (!style)
        return;
    for (const QString& keyPath : styleObservingKeypaths()) {
        try {
            // The same key paths and context as startObserving; each failure is logged and the
            // rest are still removed.
            style->removeObserver(this, keyPath, &g_styleContext);
        } catch (const pf::Exception&) {
            RVLog(kReactiveEvent, QStringLiteral("an error occurred removing observer for '%1'").arg(keyPath));
        }
    }
}

void VNQLStyleEditorController::observeValueForKeyPath(const QString& keyPath, pf::Reflective* object,
                                                       const QVariantMap&, void* context)
{
    // Notices of the shown styles' own keys arrive under g_styleContext. Those from a style that
    // has since left mStyleList are dropped.
    if (context == &g_styleContext) {
        bool known = false;
        for (const auto& shown : std::as_const(mStyleList))
            known = known || shown.get() == object;
        if (!known)
            return;
        // The last key path component names the setter. The value shown is common to all shown
        // styles, so any disagreement switches the header to Multiple Styles.
        const QString key = keyPath.section(QLatin1Char('.'), -1);
        const QVariant value = commonValueForKeyPath(key);
        if (pf::isMultipleValuesMarker(value))
            multipleStylesSelected();
        else if (respondsTo(pf::setterSelector(key)))
            setValueForKey(value, key);
        return;
    }
    if (keyPath == QLatin1String("style")) {
        // An object of the selection changed its style: show the selection's styles again, at
        // once for a few objects, and once at the end of this turn when many change together.
        if (mSelectionCache.size() <= kImmediateRestyleLimit) {
            setContentFromSelectedStyles();
        } else if (!m_pendingRestyle) {
            const std::weak_ptr<void> alive = livenessToken();
            m_pendingRestyle = pf::RunLoop::main().perform(
                [this, alive] {
                    if (alive.expired())
                        return;
                    m_pendingRestyle = 0;
                    setContentFromSelectedStyles();
                },
                0, {pf::kCommonModes});
        }
    }
}

QVariant VNQLStyleEditorController::commonValueForKeyPath(const QString& keyPath) const
{
    PF_ASSERT(styleObservingKeypaths().contains(keyPath),
              "keyPath '%s' used as getter not present in -styleObservingKeypaths", qPrintable(keyPath));
    // The first style's value is kept unless another differs, giving the multiple-values marker,
    // or a style throws, giving the not-applicable marker. Worked: opacities 0.5 and 0.5 give 0.5;
    // 0.5 and 1.0 give the marker. An empty list gives an invalid QVariant.
    QVariant common;
    for (const pf::Ref<PWStyle>& style : mStyleList) {
        QVariant value;
        try {
            value = style->valueForKeyPath(keyPath);
        } catch (const pf::Exception&) {
            return pf::notApplicableMarker();
        }
        if (!common.isValid())
            common = value;
        else if (!pf::isEqual(common, value))
            return pf::multipleValuesMarker();
    }
    return common;
}

void VNQLStyleEditorController::setCommonValue(const QVariant& value, const QString& keyPath)
{
    // Writes the value to every shown style in turn, without comparing old values.
    for (const pf::Ref<PWStyle>& style : std::as_const(mStyleList))
        style->setValueForKeyPath(value, keyPath);
}

// --- Header setters ----------------------------------------------------------------------------

void VNQLStyleEditorController::setName(const QVariant& name)
{
    if (mStyleNameTextView)
        showHeaderText(mStyleNameTextView, pf::isNilOrNull(name) ? QString() : name.toString());
}

void VNQLStyleEditorController::setOpacity(const QVariant& opacity)
{
    // The field and the stepper both show the raw 0-to-1 value.
    if (mMasterOpacityTextField)
        mMasterOpacityTextField->setDoubleValue(opacity.toDouble());
    if (mMasterOpacityStepper)
        mMasterOpacityStepper->setDoubleValue(opacity.toDouble());
}

void VNQLStyleEditorController::setLocked(const QVariant& value)
{
    // A read-only style shows as locked even when its locked key is false. Locking disables the
    // header controls and every pane.
    const bool locked = pf::variantToBool(value) || styleIsReadOnly();
    if (mEditableCheckbox)
        mEditableCheckbox->setState(locked ? pf::ControlState::Off : pf::ControlState::On);
    setStateIcon(mEditableIconView,
                 locked ? QStringLiteral("VNST_editable-OFF-Template") : QStringLiteral("VNST_editable"),
                 &m_editableIconName);
    for (QWidget* control : std::initializer_list<QWidget*>{mSharedCheckbox, mMasterOpacityStepper,
                                                            mMasterOpacityTextField, mComponentMenuPopUp})
        if (control)
            VNQLStyleComponentController::setControlEnabled(control, !locked);
    for (const auto& pane : std::as_const(mSubControllers))
        pane->setLocked(locked);
}

void VNQLStyleEditorController::setStyleSharable(const QVariant& value)
{
    const bool on = pf::variantToBool(value);
    if (mSharedCheckbox)
        mSharedCheckbox->setState(on ? pf::ControlState::On : pf::ControlState::Off);
    setStateIcon(mSharedIconView, on ? QStringLiteral("VNST_global-style-ON") : QStringLiteral("VNST_global-style-OFF"),
                 &m_sharedIconName);
}

void VNQLStyleEditorController::setRenderList(const QVariant&)
{
    // The new list itself is ignored: rebuildUI reads the style's render list on the next turn.
    if (!m_startingObservation)
        rebuildUI();
}

void VNQLStyleEditorController::styleSharingChanged(const pf::Notification&)
{
    // Follows the global switch, hiding the Shared controls when it is off. When it turns on, the
    // checkbox is refreshed from the style, since it may have missed changes while hidden.
    const bool enabled = PWStyle::styleSharingEnabled();
    if (mSharedCheckbox)
        mSharedCheckbox->setVisible(enabled);
    if (mSharedIconView)
        mSharedIconView->setVisible(enabled);
    if (enabled && style())
        setStyleSharable(style()->styleSharable());
}

// --- Units ---------------------------------------------------------------------------------------

void VNQLStyleEditorController::setShowsDrawingUnits(bool shows)
{
    // The choice is kept even when no drawing can supply units, so setDrawing and
    // drawingUnitsChanged re-apply it later.
    m_displaysDrawingUnits = shows;
    double factor = 1.0;
    QString units = QStringLiteral("pt");
    // Before a drawing is set there is no unit to convert to: points until then.
    if (PWDrawing* current = drawing(); shows && current) {
        // Worked: a drawing unit of 2.835 points gives a factor of 1/2.835 ≈ 0.353, and values are
        // shown in that drawing's abbreviated units.
        const double toPoints = current->unitToPointsConversionFactor();
        // A non-finite or non-positive factor keeps points instead of dividing by it.
        if (std::isfinite(toPoints) && toPoints > 0) {
            factor = 1.0 / toPoints;
            units = current->abbreviatedDrawingUnits();
        }
    }
    changeUnitsConversionFactorTo(factor, units);
    // Stored on every call, including the calls that only re-apply the choice.
    pf::UserDefaults::standard().setBool(shows, kVNQLStyleEditorShowsDrawingUnits);
}

void VNQLStyleEditorController::changeUnitsConversionFactorTo(double factor, const QString& units)
{
    // Panes built later receive the factor from buildUIForStyle, which calls setShowsDrawingUnits.
    m_unitsFactor = factor;
    m_units = units;
    for (const auto& pane : std::as_const(mSubControllers))
        pane->changeUnitsConversionFactorTo(factor, units);
}

void VNQLStyleEditorController::drawingUnitsChanged(const pf::Notification&)
{
    setShowsDrawingUnits(m_displaysDrawingUnits);
}

// --- Collapse memory -------------------------------------------------------------------------------

void VNQLStyleEditorController::containerViewDidCollapse(RVCollapsibleContainerView& container)
{
    // The pane is found through the container's first hosted view. Its nib name is marked 1 and
    // the whole map is saved to user defaults, so later panes with that nib name start collapsed.
    // The stack is refitted even when no pane is found.
    const QList<pf::View*> hosted = container.hostedViews();
    if (VNQLStyleComponentController* pane = hosted.isEmpty() ? nullptr : subcontrollerForView(hosted.first())) {
        mStackCollapseStates.insert(pane->nibName(), 1);
        pf::UserDefaults::standard().setObject(mStackCollapseStates, kVNQLStyleEditorCollapseState);
    }
    fitStackToContent();
}

void VNQLStyleEditorController::containerViewDidUncollapse(RVCollapsibleContainerView& container)
{
    // Mirrors containerViewDidCollapse, storing 0 so that later panes with that nib name start
    // expanded.
    const QList<pf::View*> hosted = container.hostedViews();
    if (VNQLStyleComponentController* pane = hosted.isEmpty() ? nullptr : subcontrollerForView(hosted.first())) {
        mStackCollapseStates.insert(pane->nibName(), 0);
        pf::UserDefaults::standard().setObject(mStackCollapseStates, kVNQLStyleEditorCollapseState);
    }
    fitStackToContent();
}

// --- Renaming ---------------------------------------------------------------------------------------

void VNQLStyleEditorController::setRenamingMode(bool active)
{
    // Without the name field nothing changes, and the flag stays as it was.
    if (!mStyleNameTextView)
        return;
    // Acts only on a change of mode; the text is selected on entering renaming and not again.
    if (active && !m_renamingModeActive) {
        mStyleNameTextView->setEditable(true);
        mStyleNameTextView->setSelectable(true);
        mStyleNameTextView->setBezeled(true);
        mStyleNameTextView->selectText();
        m_renamingModeActive = true;
    } else if (!active && m_renamingModeActive) {
        mStyleNameTextView->setEditable(false);
        mStyleNameTextView->setSelectable(false);
        mStyleNameTextView->setBezeled(false);
        m_renamingModeActive = false;
    }
}

void VNQLStyleEditorController::handleNameDoubleClick()
{
    // Double clicks go through the same path as the menu's Rename Style, with an empty sender.
    renameAction({});
}
