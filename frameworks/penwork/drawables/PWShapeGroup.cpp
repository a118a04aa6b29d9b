#include "frameworks/penwork/drawables/PWShapeGroup.h"

#include <QScopedValueRollback>

#include "frameworks/penwork/drawables/PWKnob.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPolygonF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kMembersKey = QStringLiteral("pw_shapeGroup_members");
const QString kReferenceRectKey = QStringLiteral("pw_shapeGroup_referenceRect");

const QStringList& ownGeometryKeys()
{
    static const QStringList keys{"location", "size", "angle", "offset"};
    return keys;
}

bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height())
        && r.width() >= 0.0 && r.height() >= 0.0;
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

// Whether `group` holds `target` at any depth; a damaged archive could otherwise make a group
// its own member and every walk over the members endless.
bool groupReaches(const PWShapeGroup* group, const PWDrawableObject* target, int depth = 0)
{
    if (depth > 10000)
        return true;
    for (const auto& member : group->members()) {
        if (member.get() == target)
            return true;
        if (auto* nested = dynamic_cast<const PWShapeGroup*>(member.get());
            nested && groupReaches(nested, target, depth + 1))
            return true;
    }
    return false;
}

} // namespace

PF_DEFINE_CLASS(PWShapeGroup, PWDrawableObject)
{
    b.protocol(pf::kCodingProtocol);
    b.property("members",
               [](const PWShapeGroup& self) -> QVariant {
                   QVariantList list;
                   for (const auto& member : self.members())
                       list.append(pf::toVariant(member));
                   return list;
               },
               {});
    b.property("countOfMembers", &PWShapeGroup::countOfMembers);
    b.property("referenceRect", &PWShapeGroup::referenceRect);
    b.method("objectAtPoint:", &PWShapeGroup::objectAtPoint);
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWShapeGroup", "Group"));
    });
}

PWShapeGroup::PWShapeGroup()
{
    observeOwnGeometry();
}

PWShapeGroup::PWShapeGroup(const PWShapeGroup& other) : PWDrawableObject(other), m_referenceRect(other.m_referenceRect)
{
    QList<pf::Ref<PWDrawableObject>> copies;
    for (const auto& member : other.m_members)
        if (auto copied = std::dynamic_pointer_cast<PWDrawableObject>(member->copy()))
            copies.append(copied);
    adoptMembers(copies);
    observeOwnGeometry();
}

PWShapeGroup::~PWShapeGroup()
{
    for (const QString& key : ownGeometryKeys())
        removeObserver(this, key);
}

void PWShapeGroup::observeOwnGeometry()
{
    for (const QString& key : ownGeometryKeys())
        addObserver(this, key);
}

void PWShapeGroup::observeValueForKeyPath(const QString& keyPath, pf::Reflective* object, const QVariantMap&, void*)
{
    if (object == this)
        clearMemberBounds();
}

pf::Ref<PWShapeGroup> PWShapeGroup::groupWithObjects(const QList<pf::Ref<PWDrawableObject>>& objects)
{
    QRectF reference;
    for (const auto& object : objects)
        if (object)
            reference = unite(reference, object->logicalBounds());
    return groupWithObjects(objects, reference);
}

pf::Ref<PWShapeGroup> PWShapeGroup::groupWithObjects(const QList<pf::Ref<PWDrawableObject>>& objects,
                                                     const QRectF& logicalBounds)
{
    auto group = std::make_shared<PWShapeGroup>();
    group->takeObjects(objects, logicalBounds);
    return group;
}

void PWShapeGroup::takeObjects(const QList<pf::Ref<PWDrawableObject>>& objects, const QRectF& logicalBounds)
{
    QList<pf::Ref<PWDrawableObject>> members;
    QSet<const PWDrawableObject*> seen; // a list lookup would make large groups quadratic
    for (const auto& object : objects)
        if (object && !seen.contains(object.get())) {
            seen.insert(object.get());
            members.append(object);
        }
    QRectF reference = logicalBounds;
    if (!finiteRect(reference))
        reference = QRectF();
    m_referenceRect = reference;
    m_location = reference.center();
    m_size = reference.size();
    adoptMembers(members);
}

void PWShapeGroup::adoptMembers(const QList<pf::Ref<PWDrawableObject>>& members)
{
    m_members.clear();
    for (const auto& member : members) {
        auto* nested = dynamic_cast<const PWShapeGroup*>(member.get());
        if (member.get() != this && !(nested && m_wasContained && groupReaches(nested, this)))
            m_members.append(member);
    }
    for (const auto& member : m_members)
        member->setContainer(this);
    updateNestingDepth();
    clearBoundsCache();
}

int PWShapeGroup::membersNestingDepth() const
{
    int deepest = 0;
    for (const auto& member : m_members)
        if (auto* nested = dynamic_cast<const PWShapeGroup*>(member.get()))
            deepest = std::max(deepest, nested->nestingDepth());
    return deepest;
}

void PWShapeGroup::updateNestingDepth()
{
    m_nestingDepth = 1 + membersNestingDepth();
}

QTransform PWShapeGroup::groupTransform() const
{
    // Group space -> the unit square the base transform places; an axis of no extent keeps
    // scale 1 (every member lies on its centre line, so any factor maps it the same).
    const QPointF centre = m_referenceRect.center();
    // Placed where it was made (never moved, or its moves undone): members are where they were
    // put, exactly. Through the scales below they would come back off by rounding.
    if (angle() == 0.0 && offset() == QPointF() && location() == centre && size() == m_referenceRect.size())
        return QTransform();
    const double sx = m_referenceRect.width() > 0.0 ? 1.0 / m_referenceRect.width() : 1.0;
    const double sy = m_referenceRect.height() > 0.0 ? 1.0 / m_referenceRect.height() : 1.0;
    QTransform toUnit = QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(sx, sy);
    QTransform placed = transform();
    // The base transform scales the unit square by the size; an axis without extent has to
    // keep its members where they are rather than collapse them.
    if (m_referenceRect.width() <= 0.0 || m_referenceRect.height() <= 0.0) {
        QTransform t;
        const QPointF loc = location();
        t.translate(loc.x(), loc.y());
        t.rotateRadians(angle());
        t.scale(m_referenceRect.width() > 0.0 ? size().width() : 1.0,
                m_referenceRect.height() > 0.0 ? size().height() : 1.0);
        const QPointF off = offset();
        t.translate(-off.x(), -off.y());
        placed = t;
    }
    return toUnit * placed;
}

QTransform PWShapeGroup::renderingTransform() const
{
    return groupTransform() * containerTransform();
}

pf::Ref<PWDrawableObject> PWShapeGroup::objectAtPoint(const QPointF& point) const
{
    for (auto it = m_members.crbegin(); it != m_members.crend(); ++it) {
        const auto& member = *it;
        if (member->visible() && member->hitPart(point) != kNoPart)
            return member;
    }
    return nullptr;
}

QList<pf::Ref<PWDrawableObject>> PWShapeGroup::ungroup()
{
    const QList<pf::Ref<PWDrawableObject>> members = m_members;
    if (members.isEmpty())
        return members;
    const QRectF oldBounds = bounds();
    const QTransform placement = groupTransform();
    // Registered first, so undo runs it last: the members' edits are undone in one quiet batch
    // (opened by restoreMembers, registered last) and told once at its end.
    registerUndoOfMembers([this] { endMembersBatch(); });
    // A group placed where it was made hands its members nothing to take in: no edit, and
    // nothing to undo for each of them.
    if (!placement.isIdentity()) {
        // The members' changes are told once, below, not once a member: each telling would
        // measure the whole group again.
        const QScopedValueRollback quiet(m_quietMembers, true);
        for (const auto& member : members)
            member->group(this, placement);
    }
    // Registered after the members' own edits, so undo runs it first: the members are back in
    // the group when their edits are undone, and those record their redo with its undo manager.
    registerUndoOfMembers([this, members] { restoreMembers(members); });
    notifyVisualChange();
    m_members.clear();
    for (const auto& member : members) {
        member->setContainer(nullptr);
        member->clearBoundsCache();
    }
    clearBoundsCache();
    notifyGeometryChange(oldBounds);
    return members;
}

void PWShapeGroup::registerUndoOfMembers(const std::function<void()>& action)
{
    if (RVUndoManager* manager = undoManager()) {
        std::weak_ptr<void> alive = livenessToken();
        manager->registerUndo(this, [alive, action] {
            if (!alive.expired())
                action();
        });
    }
}

void PWShapeGroup::restoreMembers(const QList<pf::Ref<PWDrawableObject>>& members)
{
    registerUndoOfMembers([this] { releaseMembers(); });
    adoptMembers(members);
    notifyVisualChange();
    // The members' edits undone next (registered before this) make a batch up to the
    // endMembersBatch that ungroup registered first.
    m_batchBounds = bounds();
    m_quietMembers = true;
}

void PWShapeGroup::releaseMembers()
{
    const QList<pf::Ref<PWDrawableObject>> members = m_members;
    const QRectF oldBounds = bounds();
    registerUndoOfMembers([this, members] { restoreMembers(members); });
    notifyVisualChange();
    m_quietMembers = false;
    m_members.clear();
    for (const auto& member : members) {
        member->setContainer(nullptr);
        member->clearBoundsCache();
    }
    clearBoundsCache();
    notifyGeometryChange(oldBounds);
}

void PWShapeGroup::beginMembersBatch()
{
    registerUndoOfMembers([this] { endMembersBatch(); });
    m_batchBounds = bounds();
    m_quietMembers = true;
}

void PWShapeGroup::endMembersBatch()
{
    registerUndoOfMembers([this] { beginMembersBatch(); });
    if (!m_quietMembers)
        return;
    m_quietMembers = false;
    clearMemberBounds();
    clearBoundsCache();
    notifyGeometryChange(m_batchBounds);
    notifyVisualChange();
}

void PWShapeGroup::clearMemberBounds() const
{
    for (const auto& member : m_members)
        member->clearBoundsCache();
}

// Drawing and geometry ----------------------------------------------------------------------

QRectF PWShapeGroup::bounds() const
{
    if (hasCachedBounds())
        return cachedBounds();
    QRectF result;
    for (const auto& member : m_members) {
        member->clearBoundsCache();
        result = unite(result, member->bounds());
    }
    setCachedBounds(result);
    return result;
}

QRectF PWShapeGroup::logicalBounds() const
{
    QRectF result;
    for (const auto& member : m_members)
        result = unite(result, member->logicalBounds());
    return result;
}

quint64 PWShapeGroup::geometryChecksum() const
{
    quint64 seed = PWDrawableObject::geometryChecksum();
    for (const auto& member : m_members)
        seed = qHashMulti(seed, member->geometryChecksum());
    return seed;
}

void PWShapeGroup::drawContent()
{
    if (!visible())
        return;
    // Members wholly outside the clip would draw nothing: a group of many members (a long
    // text's pieces, a map) draws only those the clip shows.
    const pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || !context->painter().hasClipping()) {
        for (const auto& member : m_members)
            member->drawContent();
        return;
    }
    const QRectF shown = context->painter().clipBoundingRect();
    PWShapeGroup::bounds(); // the members' bounds, up to date with the group's transform
    for (const auto& member : m_members) {
        const QRectF reach = member->bounds();
        if (reach.left() <= shown.right() && shown.left() <= reach.right() && reach.top() <= shown.bottom()
            && shown.top() <= reach.bottom())
            member->drawContent();
    }
}

void PWShapeGroup::drawContentWithStyle(PWStyle* style)
{
    if (!visible())
        return;
    for (const auto& member : m_members)
        member->drawContentWithStyle(style);
}

QRectF PWShapeGroup::membersExtentInGroupSpace() const
{
    // From the members' outlines rather than their bounds: the bounds of a turned group's
    // members are upright boxes, and taken back into group space they would frame far more
    // than the members.
    bool invertible = false;
    const QTransform toGroup = renderingTransform().inverted(&invertible);
    if (!invertible)
        return QRectF();
    QRectF extent;
    for (const auto& member : m_members) {
        const pf::Ref<pf::BezierPath> path = member->renderingPath();
        if (path && !path->isEmpty())
            extent = unite(extent, path->transformed(toGroup)->bounds());
    }
    return finiteRect(extent) ? extent : QRectF();
}

void PWShapeGroup::drawSelectedState()
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context || isPendingCreation())
        return;
    const QRectF members = membersExtentInGroupSpace();
    if (members.isNull()) {
        PWDrawableObject::drawSelectedState();
        return;
    }
    const QColor colour = selectionMarkColour();
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    // The frame: the members' extent in the group's own space, placed as the group places its
    // members, so that it turns with the group.
    QPen pen(locked() ? QColor(Qt::gray) : colour);
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(renderingTransform().map(QPolygonF(members)));
    // The handles the group answers to (hitPart finds the same ones), then the location mark
    // that moving and turning go by, in the selection colour too: drawn in black it would be
    // lost among the members it sits on.
    PWKnob* knobs = knobsToDraw();
    const QTransform toView = containerTransform();
    for (int part : knobParts())
        knobs->drawKnob(toView.map(knobPoint(part)), locked() ? PWKnob::kLockedKnobType : PWKnob::kControlKnobType,
                        angle(), colour);
    if (!locked())
        knobs->drawKnob(toView.map(location()), PWKnob::kLocationKnobType, angle(), colour);
}

bool PWShapeGroup::hitTest(const QPointF& point) const
{
    return bool(objectAtPoint(point));
}

QList<pf::Ref<PWStyle>> PWShapeGroup::allStyles() const
{
    // Each style once, found through a set: a group can hold a whole map's objects.
    QList<pf::Ref<PWStyle>> styles;
    QSet<const PWStyle*> seen;
    for (const auto& member : m_members)
        for (const auto& style : member->allStyles())
            if (style && !seen.contains(style.get())) {
                seen.insert(style.get());
                styles.append(style);
            }
    return styles;
}

void PWShapeGroup::replaceStyles(const QHash<const PWStyle*, pf::Ref<PWStyle>>& replacements)
{
    for (const auto& member : m_members)
        member->replaceStyles(replacements);
}

bool PWShapeGroup::objectIsValid() const
{
    return !m_members.isEmpty();
}

QString PWShapeGroup::displayName() const
{
    return displayNameForClass(objClass());
}

QStringList PWShapeGroup::searchableStrings() const
{
    QStringList strings = PWDrawableObject::searchableStrings();
    for (const auto& member : m_members)
        strings.append(member->searchableStrings());
    return strings;
}

// Container ---------------------------------------------------------------------------------

PWDrawableContainer* PWShapeGroup::outerContainer() const
{
    return m_outer && !m_outerAlive.expired() && container() ? m_outer : nullptr;
}

void PWShapeGroup::takeOuterContainer(PWDrawableContainer* container)
{
    m_outer = nullptr;
    m_outerAlive.reset();
    if (auto* group = dynamic_cast<PWShapeGroup*>(container)) {
        m_outer = group->outerContainer();
        m_outerAlive = m_outer ? group->m_outerAlive : std::weak_ptr<void>();
    } else if (pf::Reflective* reflective = container ? container->containerAsReflective() : nullptr) {
        m_outer = container;
        m_outerAlive = reflective->livenessToken();
    }
}

PWDrawing* PWShapeGroup::drawing() const
{
    PWDrawableContainer* c = outerContainer();
    return c ? c->drawing() : nullptr;
}
PWLayer* PWShapeGroup::layer() const
{
    PWDrawableContainer* c = outerContainer();
    return c ? c->layer() : nullptr;
}
RVUndoManager* PWShapeGroup::undoManager() const
{
    PWDrawableContainer* c = outerContainer();
    return c ? c->undoManager() : nullptr;
}

PWImageDataManager* PWShapeGroup::imageManager() const
{
    PWDrawableContainer* c = outerContainer();
    return c ? c->imageManager() : nullptr;
}

qint64 PWShapeGroup::indexOfObject(const PWDrawableObject* object) const
{
    for (qsizetype i = 0; i < m_members.size(); ++i)
        if (m_members.at(i).get() == object)
            return i;
    return pf::kNotFound;
}

// Members are never selected on their own: the group is.
bool PWShapeGroup::isSelectedObject(const PWDrawableObject*) const
{
    return false;
}

QVariant PWShapeGroup::metadataObjectForKey(const QString& key) const
{
    return PWDrawableObject::metadataObjectForKey(key);
}

void PWShapeGroup::objectNeedsDisplayInRect(PWDrawableObject*, const QRectF& rect)
{
    if (m_quietMembers)
        return;
    if (PWDrawableContainer* c = container())
        c->objectNeedsDisplayInRect(this, rect);
    announceVisualChange();
}

void PWShapeGroup::objectDidChangeGeometry(PWDrawableObject*, const QRectF& oldBounds)
{
    if (m_quietMembers)
        return;
    // Whatever the group covered before is within its cached bounds or, failing a cache, within
    // its members' bounds now together with the changed member's old ones.
    const QRectF old = hasCachedBounds() ? cachedBounds() : unite(bounds(), oldBounds);
    notifyGeometryChange(old);
}

QColor PWShapeGroup::selectionColour() const
{
    PWDrawableContainer* c = container();
    return c ? c->selectionColour() : PWDrawableContainer::selectionColour();
}

void PWShapeGroup::setContainer(PWDrawableContainer* container)
{
    const PWDrawableContainer* outerBefore = outerContainer();
    // The outer container first: the object's own set-up asks for the undo manager.
    takeOuterContainer(container);
    PWDrawableObject::setContainer(container);
    if (this->container())
        m_wasContained = true;
    else
        takeOuterContainer(nullptr);
    // Members reach the drawing (undo manager, image manager) through the group, so they are
    // told when that changes. They render with the container's transform too, so their bounds
    // are measured again, as when the group itself moves.
    if (outerContainer() != outerBefore)
        tellMembersOfMove();
    else
        clearMemberBounds();
}

void PWShapeGroup::containerDidMove()
{
    PWDrawableContainer* current = container();
    takeOuterContainer(current);
    PWDrawableObject::setContainer(current);
    tellMembersOfMove();
}

void PWShapeGroup::tellMembersOfMove()
{
    for (const auto& member : m_members)
        member->containerDidMove();
}

// Copying and archiving ---------------------------------------------------------------------

pf::Ref<pf::Object> PWShapeGroup::copy() const
{
    return std::make_shared<PWShapeGroup>(*this);
}

void PWShapeGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWDrawableObject::encodeWithCoder(coder);
    QVariantList list;
    for (const auto& member : m_members)
        list.append(pf::toVariant(member));
    coder.encodePropertyListValue(list, kMembersKey);
    coder.encodeRect(m_referenceRect, kReferenceRectKey);
}

namespace {

thread_local int t_readingLevels = 0;

pf::Exception nestingTooDeep()
{
    return pf::Exception(QStringLiteral("PWShapeGroupNesting"),
                         QCoreApplication::translate("PWShapeGroup", "its groups nest more than %1 levels deep")
                             .arg(PWShapeGroup::kMaxNesting));
}

} // namespace

PWShapeGroup::ReadingLevel::ReadingLevel()
{
    if (++t_readingLevels > kMaxNesting) {
        --t_readingLevels;
        throw nestingTooDeep();
    }
}

PWShapeGroup::ReadingLevel::~ReadingLevel()
{
    --t_readingLevels;
}

void PWShapeGroup::refuseDeepNesting() const
{
    if (m_nestingDepth > kMaxNesting)
        throw nestingTooDeep();
}

void PWShapeGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    const ReadingLevel level;
    PWDrawableObject::initWithCoder(coder);
    QList<pf::Ref<PWDrawableObject>> members;
    QSet<const PWDrawableObject*> seen;
    for (const pf::Ref<pf::Object>& value : coder.decodeObjectList(kMembersKey))
        if (auto member = std::dynamic_pointer_cast<PWDrawableObject>(value); member && !seen.contains(member.get())) {
            seen.insert(member.get());
            members.append(member);
        }
    // The reference rectangle before the members: they are placed through the group's
    // transform, which it sets.
    const QRectF reference = coder.decodeRect(kReferenceRectKey);
    if (finiteRect(reference))
        m_referenceRect = reference;
    adoptMembers(members);
    refuseDeepNesting();
    if (!finiteRect(reference))
        m_referenceRect = logicalBounds();
    clearMemberBounds();
}
