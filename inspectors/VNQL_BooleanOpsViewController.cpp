/*
 * Builds the shape-combining pane and routes its five buttons to the current drawing layer.
 * loadView lays out three buttons in one row, two in a second row and a help button, each naming
 * its action by a selector string registered below. Each action sets the pane's title to the
 * localised operation name, then passes that title to the layer's matching operation on the
 * selected objects; with no current drawing layer only the title changes.
 */
#include "inspectors/VNQL_BooleanOpsViewController.h"

#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/HelpManager.h"
#include "platform/ui/TextField.h"

#include <QCoreApplication>

// These selector strings must match the ones passed to button() and addHelpButton in loadView
// exactly.
PF_DEFINE_CLASS(VNQL_BooleanOpsViewController, VNQLSelectionPane)
{
    b.method("booleanOpsHelpAction:", &VNQL_BooleanOpsViewController::booleanOpsHelpAction);
    using C = VNQL_BooleanOpsViewController;
    b.method("unionAction:", &C::unionAction);
    b.method("differenceAction:", &C::differenceAction);
    b.method("intersectionAction:", &C::intersectionAction);
    b.method("appendAction:", &C::appendAction);
    b.method("cookieCutterAction:", &C::cookieCutterAction);
}

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("VNQL_BooleanOpsViewController", text);
}
} // namespace

VNQL_BooleanOpsViewController::VNQL_BooleanOpsViewController(const QString& nibName)
    : VNQLSelectionPane(nibName.isEmpty() ? QStringLiteral("VNQL_BooleanOpsViewController") : nibName)
{
}

void VNQL_BooleanOpsViewController::loadView()
{
    using namespace VNQLPaneControls;
    pf::View* view = makePaneView();
    addRow(view, {}, {label(tr("Combine"))});
    addRow(view, {},
           {button(tr("Union"), tr("Union"), "unionAction:"),
            button(tr("Intersect"), tr("Intersection"), "intersectionAction:"),
            button(tr("Difference"), tr("Difference"), "differenceAction:")});
    // The "Divide" button reaches cookieCutterAction, whose layer operation is
    // cookieCutterSelectedObjects.
    addRow(view, {},
           {button(tr("Append"), tr("Append"), "appendAction:"),
            button(tr("Divide"), tr("Divide"), "cookieCutterAction:")});
    VNQLPaneControls::addHelpButton(view, this, QStringLiteral("booleanOpsHelpAction:"));
    finish(view);
    setView(view);
}

#define VNQL_BOOLEAN_ACTION(action, name, operation)                                                                   \
    void VNQL_BooleanOpsViewController::action(const QVariant&)                                                        \
    {                                                                                                                  \
        setTitle(tr(name));                                                                                            \
        if (pf::Ref<PWObjectDrawingLayer> layer = currentDrawingLayer())                                               \
            layer->operation(title());                                                                                 \
    }

// Button titles and layer operations are not named alike: "Append" runs combineSelectedObjects and
// "Divide" runs cookieCutterSelectedObjects.
VNQL_BOOLEAN_ACTION(unionAction, "Union", unionSelectedObjects)
VNQL_BOOLEAN_ACTION(differenceAction, "Difference", diffSelectedObjects)
VNQL_BOOLEAN_ACTION(intersectionAction, "Intersection", intersectionSelectedObjects)
VNQL_BOOLEAN_ACTION(appendAction, "Append", combineSelectedObjects)
VNQL_BOOLEAN_ACTION(cookieCutterAction, "Divide", cookieCutterSelectedObjects)

void VNQL_BooleanOpsViewController::booleanOpsHelpAction(const QVariant&)
{
    pf::HelpManager::showHelpForIdentifier(QStringLiteral("combine-and-clip-shapes"));
}
