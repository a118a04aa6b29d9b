/*
 * Animates keys of a view or window by running an AnimationRun, a QVariantAnimation made a child
 * of the target widget and named with a prefix plus the key. A later change of the same key finds
 * that child by name, interrupts it and continues from its current value. Timing comes from the
 * container's animationForKey, with an enclosing AnimationContext's duration taking precedence,
 * and each run holds the group's change token until it ends. A value pair that cannot be stepped,
 * or a duration of zero, is applied at once, and the delegate is then told the change finished.
 */
#include "platform/ui/Animator.h"

#include "platform/ui/AnimatablePropertyContainer.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QColor>
#include <QVariantAnimation>

#include <cmath>

namespace pf {

namespace {

const char* const kRunPrefix = "pf::Animator:";

// One running change of a key, owned by its target so it goes when the target does.
class AnimationRun : public QVariantAnimation {
public:
    // Making the target its parent means Qt deletes the run with the target, and findChild can
    // find it.
    AnimationRun(QObject* target, const QString& key, std::shared_ptr<Animation> settings,
                 std::shared_ptr<void> groupChange, std::function<void(const QVariant&)> apply)
        : QVariantAnimation(target), m_settings(std::move(settings)), m_groupChange(std::move(groupChange)),
          m_apply(std::move(apply))
    {
        setObjectName(QString::fromLatin1(kRunPrefix) + key);
        connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Value signals that arrive after end has run are ignored.
            if (!m_done)
                m_apply(value);
        });
        connect(this, &QAbstractAnimation::finished, this, [this] { end(true); });
    }

    // A target going away ends the run without telling anyone but its group.
    ~AnimationRun() override = default;

    void interrupt()
    {
        stop();
        end(false);
    }

private:
    // Runs once, whether from the finished signal or from interrupt. Clearing the name hides the
    // run from runningChange while deleteLater is pending. A natural finish applies the exact end
    // value, while an interrupt leaves the latest step for the next run to start from.
    void end(bool finished)
    {
        if (m_done)
            return;
        m_done = true;
        setObjectName(QString());
        if (finished)
            m_apply(endValue());
        if (AnimationDelegate* delegate = m_settings->delegate())
            delegate->animationDidStop(*m_settings, finished);
        // Releasing the token tells the group that this change is over.
        m_groupChange.reset();
        deleteLater();
    }

    std::shared_ptr<Animation> m_settings;
    std::shared_ptr<void> m_groupChange;
    std::function<void(const QVariant&)> m_apply;
    bool m_done = false;
};

AnimationRun* runningChange(const QObject* target, const QString& key)
{
    // The lookup matches only direct children whose name is the prefix plus the exact key.
    return target ? target->findChild<AnimationRun*>(QString::fromLatin1(kRunPrefix) + key, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// The pair of values as QVariantAnimation can step between them, or false when it cannot.
bool steppable(QVariant& from, QVariant& to)
{
    // Mixed number types are all converted to double, so 0 (int) to 1.0 can be animated; NaN or
    // infinite values make the pair unsteppable, and the new value is then set at once.
    if (isNumber(from) && isNumber(to)) {
        from = from.toDouble();
        to = to.toDouble();
        return std::isfinite(from.toDouble()) && std::isfinite(to.toDouble());
    }
    // Other values must be of the same type and one of the four listed; QPointF against QRectF,
    // for example, is not stepped.
    if (from.typeId() != to.typeId())
        return false;
    switch (from.typeId()) {
    case QMetaType::QPointF:
    case QMetaType::QSizeF:
    case QMetaType::QRectF:
    case QMetaType::QColor: return true;
    default: return false;
    }
}

} // namespace

Animator::Animator(View* view) : m_target(view), m_container(view), m_view(view)
{
}

Animator::Animator(Window* window) : m_target(window), m_container(window), m_window(window)
{
}

void Animator::setFrame(const QRectF& frame)
{
    if (!m_target)
        return;
    // A view's frame is animated as two keys, origin and size, each with its own run; a window has
    // a single "frame" key.
    if (m_view) {
        setFrameOrigin(frame.topLeft());
        setFrameSize(frame.size());
        return;
    }
    Window* window = m_window;
    animateValue(QStringLiteral("frame"), window->frame(), frame,
                 [window](const QVariant& value) { window->setFrame(value.toRectF(), true); });
}

void Animator::setFrameOrigin(QPointF origin)
{
    if (!m_target)
        return;
    if (m_view) {
        View* view = m_view;
        animateValue(QStringLiteral("frameOrigin"), view->frame().topLeft(), origin,
                     [view](const QVariant& value) { view->setFrameOrigin(value.toPointF()); });
        return;
    }
    Window* window = m_window;
    animateValue(QStringLiteral("frameOrigin"), window->frame().topLeft(), origin,
                 [window](const QVariant& value) { window->setFrameOrigin(value.toPointF()); });
}

void Animator::setFrameSize(QSizeF size)
{
    // Frame size is animated only for views; for a window this call does nothing.
    if (!m_target || !m_view)
        return;
    View* view = m_view;
    animateValue(QStringLiteral("frameSize"), view->frame().size(), size,
                 [view](const QVariant& value) { view->setFrameSize(value.toSizeF()); });
}

void Animator::setAlphaValue(double alpha)
{
    if (!m_target)
        return;
    if (m_view) {
        View* view = m_view;
        animateValue(QStringLiteral("alphaValue"), view->alphaValue(), alpha,
                     [view](const QVariant& value) { view->setAlphaValue(value.toDouble()); });
        return;
    }
    Window* window = m_window;
    animateValue(QStringLiteral("alphaValue"), window->alphaValue(), alpha,
                 [window](const QVariant& value) { window->setAlphaValue(value.toDouble()); });
}

void Animator::setValue(const QString& key, const QVariant& value)
{
    if (!m_target)
        return;
    Reflective* object = m_view ? static_cast<Reflective*>(m_view) : static_cast<Reflective*>(m_window);
    // The step callback checks the guard because object is a raw pointer that dies with the
    // widget.
    QPointer<QWidget> guard = m_target;
    animateValue(key, object->valueForKey(key), value, [object, guard, key](const QVariant& step) {
        if (guard)
            object->setValueForKey(step, key);
    });
}

void Animator::animateValue(const QString& key, const QVariant& from, const QVariant& to,
                            std::function<void(const QVariant&)> apply)
{
    QWidget* target = m_target;
    if (!target || !apply)
        return;
    // Carry on from wherever a running change of the key got to.
    QVariant start = from;
    if (AnimationRun* running = runningChange(target, key)) {
        // currentValue is invalid before the run's first step; start then falls back to from.
        start = running->currentValue().isValid() ? running->currentValue() : from;
        running->interrupt();
    }
    std::shared_ptr<Animation> settings = m_container->animationForKey(key);
    AnimationContext* group = AnimationContext::current();
    std::shared_ptr<void> groupChange = group ? group->beginChange() : nullptr;
    // Without settings the duration is 0 and the value is set at once.
    const double duration = settings ? (group ? group->duration() : settings->duration()) : 0.0;
    QVariant end = to;
    // The steppable check converts start and end in place, so the immediate path applies the
    // original `to`. In that path the group token is released as this function returns.
    if (duration <= 0 || !steppable(start, end)) {
        apply(to);
        if (settings && settings->delegate())
            settings->delegate()->animationDidStop(*settings, true);
        return;
    }
    auto* run = new AnimationRun(target, key, settings, std::move(groupChange), std::move(apply));
    run->setStartValue(start);
    run->setEndValue(end);
    // Seconds are converted to milliseconds: 0.25 becomes 250.
    run->setDuration(int(std::lround(duration * 1000)));
    run->setEasingCurve(settings->easingCurve());
    run->start();
}

bool Animator::isAnimating(const QObject* target, const QString& key)
{
    return runningChange(target, key) != nullptr;
}

} // namespace pf
