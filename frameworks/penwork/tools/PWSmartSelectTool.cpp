/*
 * Selects, on a click, every object of the clicked object's layer that matches it by style, by
 * class or by both, as the match mode says. mouseDownAtPoint gathers the matches, hands them to
 * the layer's selection and remembers whether anything was picked. mouseUpAtPoint reports and
 * clears that flag, so the controller learns whether the gesture did its job. The mode is a class
 * property and part of the tool settings, and both paths go through setMatchMode.
 */
#include "frameworks/penwork/tools/PWSmartSelectTool.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/ClassBuilder.h"

namespace {

const QString kMatchModeKey = QStringLiteral("matchMode");

} // namespace

PF_DEFINE_CLASS(PWSmartSelectTool, PWDrawingTool)
{
    b.property("matchMode", std::function<QVariant(const PWSmartSelectTool&)>([](const PWSmartSelectTool& tool) {
                   return QVariant(int(tool.matchMode()));
               }),
               std::function<void(PWSmartSelectTool&, const QVariant&)>(
                   [](PWSmartSelectTool& tool, const QVariant& value) { tool.setMatchMode(value.toInt()); }));
}

void PWSmartSelectTool::setMatchMode(int mode)
{
    // Values outside kMatchStyle..kMatchStyleAndKind are ignored and the mode stays as it was,
    // whether they come from the property or from saved settings.
    if (mode < kMatchStyle || mode > kMatchStyleAndKind)
        return;
    m_mode = MatchMode(mode);
}

bool PWSmartSelectTool::matches(const PWDrawableObject& model, const PWDrawableObject& candidate, MatchMode mode)
{
    auto sameStyle = [&] {
        const pf::Ref<PWStyle> a = model.style();
        const pf::Ref<PWStyle> b = candidate.style();
        // Two objects without a style count as alike; one with a style and one without never do.
        if (!a || !b)
            return !a && !b;
        // Either the very same style object, or two styles that compare equal.
        return a == b || a->isEqualToStyle(b.get());
    };
    // Compares class records by address, so a subclass never matches its base class.
    auto sameKind = [&] { return &model.objClass() == &candidate.objClass(); };
    switch (mode) {
    case kMatchStyle: return sameStyle();
    case kMatchKind: return sameKind();
    case kMatchStyleAndKind: return sameStyle() && sameKind();
    }
    // Reached only for a mode value outside the enum.
    return false;
}

int PWSmartSelectTool::mouseDownAtPoint(const QPointF&, PWDrawableObject* target, PWLayer* layer,
                                        const PWToolEvent& event, PWToolUndoDelegate*)
{
    // Cleared first, so a click on a non-object layer or on empty space reports no job done on
    // mouse up.
    m_selected = false;
    auto* owner = dynamic_cast<PWObjectOwnerLayer*>(layer);
    if (!owner)
        return 0;
    if (!target) {
        // Shift keeps the selection on an empty click; a plain click clears it.
        if (!event.shiftKey())
            owner->deselectAll();
        return 0;
    }
    QList<pf::Ref<PWDrawableObject>> alike;
    // The clicked object matches itself under every mode, so it is selected too whenever it is in
    // this layer's list.
    for (const pf::Ref<PWDrawableObject>& object : owner->objectList()) {
        if (object && matches(*target, *object, m_mode))
            alike.append(object);
    }
    // Shift adds the matches to the selection; without it they replace the selection.
    if (event.shiftKey())
        owner->addObjectsToSelection(alike);
    else
        owner->exchangeSelectionWithObjectsFromArray(alike);
    m_selected = !alike.isEmpty();
    return 0;
}

bool PWSmartSelectTool::mouseUpAtPoint(const QPointF&, int, PWLayer*, const PWToolEvent&, PWToolUndoDelegate*)
{
    // The flag is read and reset in one step, so it counts for one gesture only.
    const bool selected = m_selected;
    m_selected = false;
    return selected;
}

QVariantMap PWSmartSelectTool::toolSettings() const
{
    QVariantMap settings = PWDrawingTool::toolSettings();
    settings.insert(kMatchModeKey, int(m_mode));
    return settings;
}

void PWSmartSelectTool::applyToolSettings(const QVariantMap& settings)
{
    PWDrawingTool::applyToolSettings(settings);
    // Settings without the key leave the current mode alone.
    if (settings.contains(kMatchModeKey))
        setMatchMode(settings.value(kMatchModeKey).toInt());
}
