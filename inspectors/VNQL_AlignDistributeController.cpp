/*
 * Builds the align-and-distribute pane and routes its buttons to the current drawing layer.
 * loadView lays out one row of vertical-edge align buttons, one row of horizontal-edge align
 * buttons, four distribute buttons and a help button, each naming its action by a selector string
 * registered below. Each action sets the pane's title to the localised operation name, then hands
 * that title to the layer's matching operation. The distribute buttons are kept in
 * mDistributeButtons so that viewWillAppear can enable them only while more than two objects are
 * selected.
 */
#include "inspectors/VNQL_AlignDistributeController.h"

#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

// Buttons name their action by selector string, so each string here must match the one passed to
// button() or addHelpButton in loadView character for character.
PF_DEFINE_CLASS(VNQL_AlignDistributeController, VNQLSelectionPane)
{
    b.method("alignDistributeHelpAction:", &VNQL_AlignDistributeController::alignDistributeHelpAction);
    using C = VNQL_AlignDistributeController;
    b.method("alignTopAction:", &C::alignTopAction);
    b.method("alignMiddleAction:", &C::alignMiddleAction);
    b.method("alignBottomAction:", &C::alignBottomAction);
    b.method("alignLeftAction:", &C::alignLeftAction);
    b.method("alignCenterAction:", &C::alignCenterAction);
    b.method("alignRightAction:", &C::alignRightAction);
    b.method("distributeVerticalCentres:", &C::distributeVerticalCentres);
    b.method("distributeVerticalSpace:", &C::distributeVerticalSpace);
    b.method("distributeHorizontalCentres:", &C::distributeHorizontalCentres);
    b.method("distributeHorizontalSpace:", &C::distributeHorizontalSpace);
}

namespace {
// Translates in a context named after this class; the anonymous namespace keeps this tr local to
// the file.
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_AlignDistributeController", text);
}
} // namespace

// An empty nib name falls back to the class name.
VNQL_AlignDistributeController::VNQL_AlignDistributeController(const QString& nibName)
    : VNQLSelectionPane(nibName.isEmpty() ? QStringLiteral("VNQL_AlignDistributeController") : nibName)
{
}

void VNQL_AlignDistributeController::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makePaneView();
    addRow(view, {}, {label(tr("Align"))});
    addRow(view, {},
           {button(tr("Top"), tr("Align Top Edges"), "alignTopAction:"),
            button(tr("Middle"), tr("Align Vertical Centers"), "alignMiddleAction:"),
            button(tr("Bottom"), tr("Align Bottom Edges"), "alignBottomAction:")});
    addRow(view, {},
           {button(tr("Left"), tr("Align Left Edges"), "alignLeftAction:"),
            button(tr("Centre"), tr("Align Horizontal Centers"), "alignCenterAction:"),
            button(tr("Right"), tr("Align Right Edges"), "alignRightAction:")});
    // The order matters: rows below pick the buttons by index, [0] and [1] being the vertical pair
    // and [2] and [3] the horizontal pair.
    mDistributeButtons = {button(tr("V Space"), tr("Distribute Vertical Space"), "distributeVerticalSpace:"),
                          button(tr("V Centres"), tr("Distribute Vertical Centers"), "distributeVerticalCentres:"),
                          button(tr("H Space"), tr("Distribute Horizontal Space"), "distributeHorizontalSpace:"),
                          button(tr("H Centres"), tr("Distribute Horizontal Centers"), "distributeHorizontalCentres:")};
    addRow(view, {}, {label(tr("Distribute"))});
    addRow(view, {}, {mDistributeButtons[0], mDistributeButtons[1]});
    addRow(view, {}, {mDistributeButtons[2], mDistributeButtons[3]});
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("alignDistributeHelpAction:"));
    finish(view);
    setView(view);
}

// True only for three or more selected objects: a count of 2 gives false, 3 gives true.
bool VNQL_AlignDistributeController::distributionEnabled()
{
    return selectionCount() > 2;
}

void VNQL_AlignDistributeController::viewWillAppear()
{
    // Called for its effect before the buttons are touched, so that the view, and with it
    // mDistributeButtons, exists when they are enabled.
    view();
    const bool enabled = distributionEnabled();
    // A QPointer to a button destroyed since loadView reads as null, so such a button is skipped.
    for (const QPointer<pf::Button>& button : std::as_const(mDistributeButtons))
        if (button)
            button->setEnabled(enabled);
}

// Defines one action method: the title is set first even if there is no current drawing layer, and
// the layer operation then receives that same title string.
#define VNQL_ALIGN_ACTION(action, name, operation)                                                                     \
    void VNQL_AlignDistributeController::action(const QVariant&)                                                       \
    {                                                                                                                  \
        setTitle(tr(name));                                                                                            \
        if (pf::Ref<PWObjectDrawingLayer> layer = currentDrawingLayer())                                               \
            layer->operation(title());                                                                                 \
    }

// Each title string matches the tool tip of its button in loadView, so both come from one
// translation entry.
VNQL_ALIGN_ACTION(alignTopAction, "Align Top Edges", alignTopEdges)
VNQL_ALIGN_ACTION(alignMiddleAction, "Align Vertical Centers", alignVerticalCentres)
VNQL_ALIGN_ACTION(alignBottomAction, "Align Bottom Edges", alignBottomEdges)
VNQL_ALIGN_ACTION(alignLeftAction, "Align Left Edges", alignLeftEdges)
VNQL_ALIGN_ACTION(alignCenterAction, "Align Horizontal Centers", alignHorizontalCentres)
VNQL_ALIGN_ACTION(alignRightAction, "Align Right Edges", alignRightEdges)
VNQL_ALIGN_ACTION(distributeVerticalCentres, "Distribute Vertical Centers", distributeVerticalCentres)
VNQL_ALIGN_ACTION(distributeVerticalSpace, "Distribute Vertical Space", distributeVerticalSpace)
VNQL_ALIGN_ACTION(distributeHorizontalCentres, "Distribute Horizontal Centers", distributeHorizontalCentres)
VNQL_ALIGN_ACTION(distributeHorizontalSpace, "Distribute Horizontal Space", distributeHorizontalSpace)

void VNQL_AlignDistributeController::alignDistributeHelpAction(const QVariant&)
{
    // Opens the help page registered under this identifier.
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("align-and-distribute-objects"));
}
