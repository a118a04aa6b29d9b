/*
 * The selection pane holds buttons that arrange, flip, duplicate and convert the selected objects.
 * Stacking calls the current drawing layer's editing operations directly, each as one named undo
 * step. Flips, single duplicates and conversions are performed on the current drawing view with
 * the translated action name as argument. Linear and polar duplicates go to whichever target the
 * application finds for the selector. viewWillAppear enables the four stacking buttons only while
 * some objects are left unselected, and validateMenuItem defers to the drawing view.
 */
#include "inspectors/VNQL_ZArrangerViewController.h"

#include "frameworks/penwork/editing/PWLayerEditing.h"

#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/view/PWDrawingView.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/UndoManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

// The selector names registered here are the ones the buttons and the convert pop-up's items are
// wired to.
PF_DEFINE_CLASS(VNQL_ZArrangerViewController, VNQLSelectionPane)
{
    b.method("arrangeFlipConvertHelpAction:", &VNQL_ZArrangerViewController::arrangeFlipConvertHelpAction);
    using C = VNQL_ZArrangerViewController;
    b.method("moveToBackAction:", &C::moveToBackAction);
    b.method("moveBackwardsAction:", &C::moveBackwardsAction);
    b.method("moveForwardsAction:", &C::moveForwardsAction);
    b.method("moveToFrontAction:", &C::moveToFrontAction);
    b.method("flipHorizontalAction:", &C::flipHorizontalAction);
    b.method("flipVerticalAction:", &C::flipVerticalAction);
    b.method("singleDuplicateAction:", &C::singleDuplicateAction);
    b.method("linearDuplicateAction:", &C::linearDuplicateAction);
    b.method("polarDuplicateAction:", &C::polarDuplicateAction);
    b.method("convertToPath:", &C::convertToPath);
    b.method("convertToShape:", &C::convertToShape);
    b.method("convertToShapeGroup:", &C::convertToShapeGroup);
    b.method("convertToTextShape:", &C::convertToTextShape);
    b.method("convertToTextPath:", &C::convertToTextPath);
    b.method("convertToTrack:", &C::convertToTrack);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_ZArrangerViewController", text);
}
} // namespace

// An empty nib name falls back to the class's own name.
VNQL_ZArrangerViewController::VNQL_ZArrangerViewController(const QString& nibName)
    : VNQLSelectionPane(nibName.isEmpty() ? QStringLiteral("VNQL_ZArrangerViewController") : nibName)
{
}

void VNQL_ZArrangerViewController::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makePaneView();
    // The order matters: indices 0 and 1 form the Front/Back row and 2 and 3 the Forward/Backward
    // row. viewWillAppear enables or disables all four together.
    mStackingButtons = {button(tr("Front"), tr("Move To Front"), "moveToFrontAction:"),
                        button(tr("Back"), tr("Move To Back"), "moveToBackAction:"),
                        button(tr("Forward"), tr("Move Forwards"), "moveForwardsAction:"),
                        button(tr("Backward"), tr("Move Backwards"), "moveBackwardsAction:")};
    addRow(view, {}, {label(tr("Arrange"))});
    addRow(view, {}, {mStackingButtons[0], mStackingButtons[1]});
    addRow(view, {}, {mStackingButtons[2], mStackingButtons[3]});
    addRow(view, {}, {label(tr("Flip"))});
    addRow(view, {},
           {button(tr("Horizontal"), tr("Flip Horizontally"), "flipHorizontalAction:"),
            button(tr("Vertical"), tr("Flip Vertically"), "flipVerticalAction:")});
    addRow(view, {}, {label(tr("Duplicate"))});
    addRow(view, {},
           {button(tr("Once"), tr("Duplicate Once"), "singleDuplicateAction:"),
            button(tr("Linear…"), tr("Linear Duplicate"), "linearDuplicateAction:"),
            button(tr("Polar…"), tr("Polar Duplicate"), "polarDuplicateAction:")});
    // Its first item, added without action or target, is the Convert heading; each later item
    // sends its selector to this pane.
    mConvertPopUpButton = new pf::PopUpButton(nullptr, true);
    mConvertPopUpButton->addItemWithTitle(tr("Convert"));
    // The titles stay as untranslated source strings here and are passed through tr in the loop,
    // so the translation lookup uses exactly these texts.
    const QList<std::pair<const char*, const char*>> conversions = {
        {"Convert To Path", "convertToPath:"},
        {"Convert To Shape", "convertToShape:"},
        {"Convert To Shape Group", "convertToShapeGroup:"},
        {"Convert To Text Shape", "convertToTextShape:"},
        {"Convert To Text Path", "convertToTextPath:"},
    };
    for (const auto& [title, action] : conversions) {
        pf::MenuItem* item = mConvertPopUpButton->addItemWithTitle(tr(title));
        item->setAction(QString::fromLatin1(action));
        // Targeting this pane sends each item to its registered method, which forwards to the
        // drawing view under the same title.
        item->setTarget(this);
    }
    mConvertPopUpButton->setFixedHeight(22);
    addRow(view, {}, {label(tr("Convert"))});
    addRow(view, {}, {mConvertPopUpButton});
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("arrangeFlipConvertHelpAction:"));
    finish(view);
    setView(view);
}

// Stacking is possible only while fewer objects are selected than exist in total. For example, 3
// of 5 gives enabled and 5 of 5 gives disabled, while a total of 0 never enables it. A negative
// selection count is clamped to 0 before the unsigned comparison.
bool VNQL_ZArrangerViewController::stackingEnabled() const
{
    // const_cast lets this const check call selectionCount.
    auto* self = const_cast<VNQL_ZArrangerViewController*>(this);
    return quint64(std::max<qint64>(0, self->selectionCount())) < m_totalObjectCount;
}

void VNQL_ZArrangerViewController::viewWillAppear()
{
    // view() is called before the buttons are touched, so they exist when they are enabled.
    view();
    // Computed once and applied to all four stacking buttons; buttons already destroyed are
    // skipped through their guarded pointers.
    const bool enabled = stackingEnabled();
    for (const QPointer<pf::Button>& button : std::as_const(mStackingButtons))
        if (button)
            button->setEnabled(enabled);
}

bool VNQL_ZArrangerViewController::validateMenuItem(pf::MenuItem& item)
{
    PWDrawingView* drawingView = currentDrawingView();
    // An item is valid only when a current drawing view exists, answers the item's action and
    // validates the item itself. With no view, every item is disabled.
    return drawingView && drawingView->respondsTo(item.action()) && drawingView->validateMenuItem(item);
}

// Stacking order

void VNQL_ZArrangerViewController::arrange(Stacking how, const QString& actionName)
{
    // The layer's own stacking operations: one new order of the whole layer, one undo step.
    pf::Ref<PWObjectDrawingLayer> layer = currentDrawingLayer();
    // Without a current drawing layer, nothing is arranged and no undo step is recorded.
    if (!layer)
        return;
    // Each case maps to one PWLayerEditing operation, which receives the caller's translated name
    // for its undo step.
    switch (how) {
    case Stacking::ToBack: PWLayerEditing::sendToBack(*layer, actionName); break;
    case Stacking::ToFront: PWLayerEditing::bringToFront(*layer, actionName); break;
    case Stacking::Backwards: PWLayerEditing::sendBackward(*layer, actionName); break;
    case Stacking::Forwards: PWLayerEditing::bringForward(*layer, actionName); break;
    }
}

void VNQL_ZArrangerViewController::moveToBackAction(const QVariant&)
{
    arrange(Stacking::ToBack, tr("Move To Back"));
}
void VNQL_ZArrangerViewController::moveBackwardsAction(const QVariant&)
{
    arrange(Stacking::Backwards, tr("Move Backwards"));
}
void VNQL_ZArrangerViewController::moveForwardsAction(const QVariant&)
{
    arrange(Stacking::Forwards, tr("Move Forwards"));
}
void VNQL_ZArrangerViewController::moveToFrontAction(const QVariant&)
{
    arrange(Stacking::ToFront, tr("Move To Front"));
}

// Sent on

void VNQL_ZArrangerViewController::sendToDrawingView(const QString& selector, const QString& actionName)
{
    PWDrawingView* view = currentDrawingView();
    // Without a current drawing view, nothing happens and the pane's title is left unchanged.
    if (!view)
        return;
    // The title is set before the perform, and the same action name is the performed selector's
    // only argument.
    setTitle(actionName);
    view->perform(selector, {actionName});
}

void VNQL_ZArrangerViewController::sendToDocument(const QString& selector)
{
    pf::Application* application = pf::Application::shared();
    // The application resolves the target for the selector, so these actions reach whatever object
    // answers it, not necessarily the drawing view.
    pf::Reflective* target = application ? application->targetForAction(selector) : nullptr;
    // When no target answers, the action does nothing; when one does, it is sent a null argument.
    if (target)
        target->perform(selector, {QVariant()});
}

void VNQL_ZArrangerViewController::flipHorizontalAction(const QVariant&)
{
    sendToDrawingView(QStringLiteral("toggleHorizontalFlip:"), tr("Flip Horizontally"));
}
void VNQL_ZArrangerViewController::flipVerticalAction(const QVariant&)
{
    sendToDrawingView(QStringLiteral("toggleVerticalFlip:"), tr("Flip Vertically"));
}
void VNQL_ZArrangerViewController::singleDuplicateAction(const QVariant&)
{
    sendToDrawingView(QStringLiteral("duplicate:"), tr("Duplicate Once"));
}
void VNQL_ZArrangerViewController::linearDuplicateAction(const QVariant&)
{
    // Unlike the single duplicate, these two go through the application's target lookup and carry
    // no action name.
    sendToDocument(QStringLiteral("linearDuplicate:"));
}
void VNQL_ZArrangerViewController::polarDuplicateAction(const QVariant&)
{
    sendToDocument(QStringLiteral("polarDuplicate:"));
}
void VNQL_ZArrangerViewController::convertToPath(const QVariant&)
{
    sendToDrawingView(QStringLiteral("convertToPath:"), tr("Convert To Path"));
}
void VNQL_ZArrangerViewController::convertToShape(const QVariant&)
{
    sendToDrawingView(QStringLiteral("convertToShape:"), tr("Convert To Shape"));
}
void VNQL_ZArrangerViewController::convertToShapeGroup(const QVariant&)
{
    sendToDrawingView(QStringLiteral("convertToShapeGroup:"), tr("Convert To Shape Group"));
}
void VNQL_ZArrangerViewController::convertToTextShape(const QVariant&)
{
    sendToDrawingView(QStringLiteral("convertToTextShape:"), tr("Convert To Text Shape"));
}
void VNQL_ZArrangerViewController::convertToTextPath(const QVariant&)
{
    sendToDrawingView(QStringLiteral("convertToTextPath:"), tr("Convert To Text Path"));
}

void VNQL_ZArrangerViewController::arrangeFlipConvertHelpAction(const QVariant&)
{
    // Shows the help page for the arrange, duplicate and convert section.
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("arrange-duplicate-and-convert-objects"));
}
