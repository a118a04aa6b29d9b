/*
 * Holds the process-wide list of named tools, filled with the standard tools on the first call to
 * shared(), and links each tool to the user defaults. Registering a tool applies the settings
 * stored under its name, and saveDefaults writes every registered tool's settings back into one
 * dictionary. Lookups by name or by tool walk the list in registration order. A tool sits under at
 * most one name, and its m_registeredName follows the entry that holds it.
 */
#include "frameworks/penwork/tools/PWToolRegistry.h"

#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/support/RVLog.h"
#include "frameworks/penwork/tools/PWBezierPathTool.h"
#include "frameworks/penwork/tools/PWConnectableLineTool.h"
#include "frameworks/penwork/tools/PWFreehandTool.h"
#include "frameworks/penwork/tools/PWLineTool.h"
#include "frameworks/penwork/tools/PWLinearSelectTool.h"
#include "frameworks/penwork/tools/PWObjectCreationTool.h"
#include "frameworks/penwork/tools/PWPanTool.h"
#include "frameworks/penwork/tools/PWPathPointTool.h"
#include "frameworks/penwork/tools/PWPolygonTool.h"
#include "frameworks/penwork/tools/PWRoundEndRectangleTool.h"
#include "frameworks/penwork/tools/PWRulerTool.h"
#include "frameworks/penwork/tools/PWSelectAndEditTool.h"
#include "frameworks/penwork/tools/PWSmartSelectTool.h"
#include "frameworks/penwork/tools/PWTextPathTool.h"
#include "frameworks/penwork/tools/PWTextTool.h"
#include "frameworks/penwork/tools/PWZoomTool.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/UserDefaults.h"

namespace {

const QString kPersistentDataKey = QStringLiteral("persistentData");

} // namespace

PWToolRegistry& PWToolRegistry::shared()
{
    // Made once, on the first call, and never freed; the standard tools are registered before any
    // caller gets the registry, and the language runs this initialisation only once.
    static PWToolRegistry* registry = [] {
        auto* made = new PWToolRegistry();
        made->registerStandardTools();
        return made;
    }();
    return *registry;
}

PWToolRegistry::PWToolRegistry() = default;

void PWToolRegistry::registerStandardTools()
{
    using Mode = PWObjectCreationTool::CreationMode;
    // Creation tools share one class and differ only in the prototype they are given and their
    // creation mode.
    auto creation = [](pf::Ref<PWDrawableObject> prototype, Mode mode) {
        auto tool = std::make_shared<PWObjectCreationTool>();
        tool->setPrototype(std::move(prototype));
        tool->setCreationMode(mode);
        return tool;
    };
    const QRectF unit(-0.5, -0.5, 1.0, 1.0);

    // The order of these calls is the order toolNames and allTools answer; each call also applies
    // the settings stored under that name.
    registerTool(std::make_shared<PWSelectAndEditTool>(), kPWSelectToolName);
    registerTool(creation(PWDrawableShape::drawableShapeWithRect(unit), Mode::kBoxCreation), kPWRectangleToolName);
    registerTool(creation(PWRoundRectShape::roundRectShapeWithRect(unit, 8.0), Mode::kBoxCreation),
                 kPWRoundRectangleToolName);
    registerTool(creation(PWDrawableShape::drawableShapeWithOvalInRect(unit), Mode::kBoxCreation), kPWOvalToolName);
    registerTool(std::make_shared<PWLineTool>(), kPWLineToolName);
    registerTool(std::make_shared<PWBezierPathTool>(), kPWPathToolName);
    registerTool(std::make_shared<PWFreehandTool>(), kPWFreehandToolName);
    registerTool(creation(PWRegularPolygonPath::polygonWithCentre({}, 1.0, 6), Mode::kCentreCreation),
                 kPWStandardRegularPolygonPathToolName);
    registerTool(creation(PWArcPath::arcPathWithCentre({}, 1.0, 0.0, 90.0), Mode::kCentreCreation), kPWArcToolName);
    registerTool(std::make_shared<PWTextTool>(), kPWTextToolName);
    // The image tool places the picture it is given (setPrototype with an image shape).
    registerTool(creation(nullptr, Mode::kBoxCreation), kPWImageToolName);
    registerTool(std::make_shared<PWZoomTool>(), kPWZoomToolName);
    // The rest of the tools the tools palette offers, under the names it looks them up by.
    using PointMode = PWPathPointTool::Mode;
    // One class under two names, told apart by mode: registerTool rejects only the same tool
    // object twice, not two objects of one class.
    registerTool(std::make_shared<PWPathPointTool>(PointMode::kInsertPoint), kPWInsertPathPointToolName);
    registerTool(std::make_shared<PWPathPointTool>(PointMode::kDeletePoint), kPWDeletePathPointToolName);
    registerTool(std::make_shared<PWPanTool>(), kPWPanToolName);
    registerTool(std::make_shared<PWTextPathTool>(), kPWTextPathToolName);
    registerTool(std::make_shared<PWPolygonTool>(), kPWPolygonToolName);
    registerTool(std::make_shared<PWRoundEndRectangleTool>(), kPWRoundEndRectangleToolName);
    registerTool(
        creation(PWArcPath::arcPathWithCentre({}, 1.0, 0.0, 90.0, PWArcPath::kPieWedge), Mode::kCentreCreation),
        kPWWedgeToolName);
    registerTool(std::make_shared<PWLinearSelectTool>(), kPWLinearSelectToolName);
    registerTool(std::make_shared<PWRulerTool>(), kPWRulerToolName);
    registerTool(std::make_shared<PWSmartSelectTool>(), kPWSmartSelectToolName);
    using Shape = PWConnectableLineTool::Shape;
    registerTool(std::make_shared<PWConnectableLineTool>(Shape::kLine), kPWConnectableLineToolName);
    registerTool(std::make_shared<PWConnectableLineTool>(Shape::kTrack), kPWConnectableTrackToolName);
    registerTool(std::make_shared<PWConnectableLineTool>(Shape::kPolygon), kPWConnectablePolygonToolName);
    registerTool(std::make_shared<PWConnectableLineTool>(Shape::kFreehand), kPWConnectableFreehandToolName);
}

// False for a null tool or an empty name. A tool already listed keeps its one entry: true only
// when asked for under the same name again, and its settings are not reloaded. A taken name passes
// to the new tool in the same place in the order; registering B as "Line" where A was "Line"
// clears A's registered name, stores B and loads B's settings.
bool PWToolRegistry::registerTool(const pf::Ref<PWDrawingTool>& tool, const QString& name)
{
    if (!tool || name.isEmpty())
        return false;
    // Checked before the name lookup so one tool object can never hold two entries.
    for (const Entry& entry : m_entries) {
        if (entry.tool == tool)
            return entry.name == name;
    }
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it != m_entries.end()) {
        it->tool->m_registeredName.clear();
        it->tool = tool;
    } else {
        m_entries.push_back({name, tool});
    }
    tool->m_registeredName = name;
    loadSettings(*tool, name);
    return true;
}

// Linear search in registration order; null when no entry has the name, which includes the empty
// name since registerTool never stores it.
pf::Ref<PWDrawingTool> PWToolRegistry::toolWithName(const QString& name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.name == name)
            return entry.tool;
    }
    return nullptr;
}

bool PWToolRegistry::containsToolNamed(const QString& name) const
{
    return bool(toolWithName(name));
}

bool PWToolRegistry::containsTool(const PWDrawingTool* tool) const
{
    // Matches by object identity, so another instance of a registered tool's class is not
    // contained; null never is.
    return tool
        && std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.tool.get() == tool; });
}

QStringList PWToolRegistry::toolNames() const
{
    QStringList names;
    for (const Entry& entry : m_entries)
        names.append(entry.name);
    return names;
}

QList<pf::Ref<PWDrawingTool>> PWToolRegistry::allTools() const
{
    QList<pf::Ref<PWDrawingTool>> tools;
    for (const Entry& entry : m_entries)
        tools.append(entry.tool);
    return tools;
}

void PWToolRegistry::saveDefaults() const
{
    // Settings of tools not registered in this run are kept for a later one.
    QVariantMap all = pf::UserDefaults::standard().dictionaryForKey(kPWDrawingToolSettingsDefaultsKey);
    for (const Entry& entry : m_entries) {
        QVariantMap settings = entry.tool->toolSettings();
        // The persistent data goes inside the tool's own settings map under the persistentData
        // key, overriding any setting of that name.
        if (const auto data = entry.tool->persistentData())
            settings.insert(kPersistentDataKey, *data);
        // An empty map removes the stored entry instead of saving it, so stale settings are not
        // applied at the next registration.
        if (settings.isEmpty())
            all.remove(entry.name);
        else
            all.insert(entry.name, settings);
    }
    pf::UserDefaults::standard().setObject(all, kPWDrawingToolSettingsDefaultsKey);
}

// Anything stored under the name that is not a dictionary is ignored and the tool keeps its
// defaults. applyToolSettings gets the whole map, persistentData entry included; the data is
// offered on its own only when it is a byte array, and a refusal is just logged.
void PWToolRegistry::loadSettings(PWDrawingTool& tool, const QString& name) const
{
    const QVariant stored =
        pf::UserDefaults::standard().dictionaryForKey(kPWDrawingToolSettingsDefaultsKey).value(name);
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap settings = stored.toMap();
    // Damaged settings must not stop the tool from being registered: it keeps its defaults.
    try {
        tool.applyToolSettings(settings);
        const QVariant data = settings.value(kPersistentDataKey);
        // Reached only when applyToolSettings did not throw; an exception skips the persistent
        // data as well.
        if (data.typeId() == QMetaType::QByteArray && !tool.shouldLoadPersistentData(data.toByteArray()))
            RVLog(kInfoEvent, QStringLiteral("Tool '%1' did not take its stored data").arg(name));
    } catch (const pf::Exception& exception) {
        RVLog(kInfoEvent,
              QStringLiteral("Tool '%1' was unable to load its settings: %2").arg(name, exception.reason()));
    }
}
