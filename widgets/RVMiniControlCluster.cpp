/*
 * Groups mini controls into one control that holds them by pf::Ref and forwards drawing and flag
 * changes to each. A press goes to the topmost member under the point, which is remembered until
 * release. A hit on the link part goes to every member, and drags fan out that way only while a
 * link modifier is held. Visibility and alpha belong to the outermost cluster. Hiding fades alpha
 * on a repeating timer and clears visibility only when the fade ends.
 */
#include "widgets/RVMiniControlCluster.h"

#include "platform/foundation/Timer.h"

#include <QDateTime>

PF_DEFINE_CLASS(RVMiniControlCluster, RVMiniControl)
{
}

RVMiniControlCluster::RVMiniControlCluster(const QRectF& bounds) : RVMiniControl(bounds)
{
}

RVMiniControlCluster::~RVMiniControlCluster()
{
    // The timer is stopped first. Members then lose their back pointer, but only those that still
    // name this cluster.
    stopFade();
    for (const pf::Ref<RVMiniControl>& control : m_controls) {
        if (control->cluster() == this)
            control->setCluster(nullptr);
    }
}

bool RVMiniControlCluster::containsCluster(const RVMiniControlCluster* cluster) const
{
    // Walks from this cluster outward through its parents. The result is true when the given
    // cluster is this one or any cluster enclosing it.
    for (const RVMiniControlCluster* outer = this; outer; outer = outer->cluster()) {
        if (outer == cluster)
            return true;
    }
    return false;
}

void RVMiniControlCluster::addMiniControl(const pf::Ref<RVMiniControl>& control)
{
    if (!control || m_controls.contains(control))
        return;
    // A cluster inside itself would recurse for ever in drawing, hit testing and bounds.
    if (auto* inner = dynamic_cast<RVMiniControlCluster*>(control.get()); inner && containsCluster(inner))
        return;
    // A control moving between clusters leaves the old one first, so it never sits in two lists.
    if (RVMiniControlCluster* previous = control->cluster(); previous && previous != this)
        previous->removeMiniControl(control.get());
    m_controls.append(control);
    control->setCluster(this);
}

void RVMiniControlCluster::removeMiniControl(RVMiniControl* control)
{
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(),
                     [control](const pf::Ref<RVMiniControl>& member) { return member.get() == control; });
    if (found == m_controls.end())
        return;
    // Keep the control alive until its links are gone.
    const pf::Ref<RVMiniControl> removed = *found;
    m_controls.erase(found);
    for (auto name = m_controlNames.begin(); name != m_controlNames.end();) {
        if (name.value() == control)
            name = m_controlNames.erase(name);
        else
            ++name;
    }
    if (m_hitTarget == control) {
        m_hitTarget = nullptr;
        m_hitPart = kPartNone;
    }
    // The back pointer is cleared only if it still names this cluster, so a control already
    // re-parented keeps its new one.
    if (removed->cluster() == this)
        removed->setCluster(nullptr);
}

RVMiniControl* RVMiniControlCluster::controlAtIndex(int index) const
{
    return index >= 0 && index < m_controls.size() ? m_controls.at(index).get() : nullptr;
}

RVMiniControl* RVMiniControlCluster::controlForKey(const QString& key) const
{
    // A direct name wins. Otherwise nested clusters are searched depth first, in member order, and
    // the first match is returned.
    if (RVMiniControl* control = m_controlNames.value(key))
        return control;
    for (const pf::Ref<RVMiniControl>& member : m_controls) {
        if (auto* inner = dynamic_cast<RVMiniControlCluster*>(member.get())) {
            if (RVMiniControl* control = inner->controlForKey(key))
                return control;
        }
    }
    return nullptr;
}

void RVMiniControlCluster::setControl(RVMiniControl* control, const QString& key)
{
    if (control)
        m_controlNames.insert(key, control);
    else
        m_controlNames.remove(key);
}

void RVMiniControlCluster::stopFade()
{
    if (m_caTimer) {
        m_caTimer->invalidate();
        m_caTimer.reset();
    }
}

bool RVMiniControlCluster::isFading() const
{
    return m_caTimer != nullptr;
}

void RVMiniControlCluster::setVisible(bool visible)
{
    // Showing is immediate and cancels any fade. Hiding a visible cluster starts a fade, which
    // clears m_visible only when it ends.
    if (visible) {
        stopFade();
        setAlpha(1.0);
        m_visible = true;
    } else if (m_visible) {
        fadeControlAlphaWithTimeInterval(kFadeDuration);
    }
}

void RVMiniControlCluster::forceVisible(bool visible)
{
    // Unlike setVisible, hiding here is immediate and leaves alpha and any running fade as they
    // are.
    m_visible = visible;
    if (visible) {
        // A fade still running would hide the cluster again a moment later.
        stopFade();
        setAlpha(1.0);
    }
}

bool RVMiniControlCluster::visible() const
{
    // A nested cluster reports its outermost cluster's state, so its own flag is ignored while it
    // has a parent.
    if (RVMiniControlCluster* outer = cluster())
        return outer->visible();
    return m_visible;
}

double RVMiniControlCluster::alpha() const
{
    if (RVMiniControlCluster* outer = cluster())
        return outer->alpha();
    return m_controlAlpha;
}

void RVMiniControlCluster::setAlpha(double alpha)
{
    m_controlAlpha = alpha;
    setNeedsDisplay();
}

pf::View* RVMiniControlCluster::view() const
{
    if (m_view)
        return m_view;
    return RVMiniControl::view();
}

QRectF RVMiniControlCluster::bounds() const
{
    // The result is the union of the members' bounds; the rectangle given at construction is not
    // used, and an empty cluster answers an empty rect.
    QRectF united;
    for (const pf::Ref<RVMiniControl>& member : m_controls)
        united = united.united(member->bounds());
    return united;
}

void RVMiniControlCluster::draw()
{
    if (!visible())
        return;
    // A copy: a member's drawing may not change the list, but a delegate it calls might.
    const QList<pf::Ref<RVMiniControl>> members = m_controls;
    for (const pf::Ref<RVMiniControl>& member : members)
        member->draw();
}

qint64 RVMiniControlCluster::hitTestPoint(QPointF point)
{
    // Members are tried last-added first, so later ones, which are drawn on top, win. The target
    // is recorded only on a hit.
    for (qsizetype i = m_controls.size() - 1; i >= 0; --i) {
        const pf::Ref<RVMiniControl>& member = m_controls.at(i);
        if (const qint64 part = member->hitTestPoint(point); part != kPartNone) {
            m_hitTarget = member.get();
            return part;
        }
    }
    return kPartNone;
}

bool RVMiniControlCluster::mouseDownAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    Q_UNUSED(part)
    if (!visible())
        return false;
    // Clearing first means a miss leaves no target from the previous press.
    m_hitTarget = nullptr;
    m_hitPart = hitTestPoint(point);
    if (m_hitPart == kPartNone)
        return false;
    // A hit on the link part goes to every member, each with that part code, and the press counts
    // as handled.
    if (m_hitPart == m_linkPart) {
        const QList<pf::Ref<RVMiniControl>> members = m_controls;
        for (const pf::Ref<RVMiniControl>& member : members)
            member->mouseDownAt(point, m_hitPart, modifierFlags);
        return true;
    }
    return m_hitTarget && m_hitTarget->mouseDownAt(point, m_hitPart, modifierFlags);
}

bool RVMiniControlCluster::mouseDraggedAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    Q_UNUSED(part)
    if (!visible() || !m_hitTarget)
        return false;
    // A link drag fans out only while a modifier in the mask is held; otherwise it goes to the hit
    // target alone.
    if (m_hitPart == m_linkPart && (qint64(modifierFlags) & m_linkModFlagsMask) != 0) {
        const QList<pf::Ref<RVMiniControl>> members = m_controls;
        for (const pf::Ref<RVMiniControl>& member : members)
            member->mouseDraggedAt(point, m_hitPart, modifierFlags);
        return true;
    }
    return m_hitTarget->mouseDraggedAt(point, m_hitPart, modifierFlags);
}

void RVMiniControlCluster::mouseUpAt(QPointF point, qint64 part, unsigned modifierFlags)
{
    Q_UNUSED(part)
    // A press ends even when the cluster faded out meanwhile, so its read-out is hidden.
    if (m_hitTarget) {
        if (m_hitPart == m_linkPart) {
            const QList<pf::Ref<RVMiniControl>> members = m_controls;
            for (const pf::Ref<RVMiniControl>& member : members)
                member->mouseUpAt(point, m_hitPart, modifierFlags);
        } else {
            m_hitTarget->mouseUpAt(point, m_hitPart, modifierFlags);
        }
    }
    // With the target cleared, drags return false until the next press.
    m_hitTarget = nullptr;
}

void RVMiniControlCluster::flagsChanged(unsigned modifierFlags)
{
    const QList<pf::Ref<RVMiniControl>> members = m_controls;
    for (const pf::Ref<RVMiniControl>& member : members)
        member->flagsChanged(modifierFlags);
}

void RVMiniControlCluster::setLinkControlPart(qint64 part, qint64 modifierKeyMask)
{
    m_linkPart = part;
    m_linkModFlagsMask = modifierKeyMask;
}

double RVMiniControlCluster::currentTime()
{
    // Wall-clock seconds with millisecond resolution; fades measure elapsed time by it.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void RVMiniControlCluster::fadeControlAlphaWithTimeInterval(double duration)
{
    // A fade already running is left alone, so repeated hides don't restart it.
    if (m_caTimer)
        return;
    m_fadeStartTime = currentTime();
    m_fadeDuration = duration;
    // The timer holds only a weak reference, so once the cluster is gone the next tick invalidates
    // the timer itself.
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    m_caTimer = pf::Timer::scheduledTimer(kFadeTickInterval, true, [weakSelf](pf::Timer& timer) {
        auto self = std::static_pointer_cast<RVMiniControlCluster>(weakSelf.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        self->fadeTick(currentTime());
    });
}

void RVMiniControlCluster::fadeTick(double now)
{
    const double elapsed = now - m_fadeStartTime;
    // A fade of no duration ends at once rather than dividing by zero.
    const bool finished = m_fadeDuration <= 0 || elapsed >= m_fadeDuration;
    // Alpha falls linearly: with a 0.5 s duration, a tick 0.2 s in sets 0.6, and a zero duration
    // sets 0 at the first tick.
    setAlpha(finished && m_fadeDuration <= 0 ? 0.0 : 1.0 - elapsed / m_fadeDuration);
    if (finished) {
        stopFade();
        // Visibility clears only after the fade, so the cluster keeps drawing while alpha falls.
        m_visible = false;
        setNeedsDisplay();
    }
}
