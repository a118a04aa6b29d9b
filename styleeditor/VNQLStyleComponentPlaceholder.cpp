/*
 * A pane with no settings of its own: its view is only the common top row, with the renderer's
 * enable checkbox.
 */
#include "styleeditor/VNQLStyleComponentPlaceholder.h"

#include "inspectors/VNQLPaneControls.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/View.h"

PF_DEFINE_CLASS(VNQLStyleComponentPlaceholder, VNQLStyleComponentController)
{
}

// An empty nib name falls back to the class's own name.
VNQLStyleComponentPlaceholder::VNQLStyleComponentPlaceholder(const QString& nibName)
    : VNQLStyleComponentController(nibName.isEmpty() ? QStringLiteral("VNQLStyleComponentPlaceholder") : nibName)
{
}

void VNQLStyleComponentPlaceholder::loadView()
{
    pf::View* view = makeComponentView();
    VNQLPaneControls::finish(view);
    setView(view);
}
