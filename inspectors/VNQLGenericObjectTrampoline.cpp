/*
 * Hands the common values the base controller works out to a separate target object instead of to
 * the pane's own setters. The target is held as a raw pointer beside a weak liveness token, so
 * once the target is gone trampolineTarget answers null and the forwarding methods do nothing but
 * run the change hook. A mixed value goes to a "setMixedValueFor<Key>" method when the target has
 * one, or else, as a localized placeholder string, back through the ordinary setter path.
 */
#include "inspectors/VNQLGenericObjectTrampoline.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Markers.h"
#include "platform/ui/Bundle.h"
#include "widgets/String+CamelCase.h"

PF_DEFINE_CLASS(VNQLGenericObjectTrampoline, VNQLGenericObjectController)
{
}

pf::Reflective* VNQLGenericObjectTrampoline::trampolineTarget() const
{
    // The raw pointer is handed out only while the token taken when the target was set is alive,
    // so callers get null rather than a pointer to a target that has gone.
    return m_targetToken.expired() ? nullptr : m_target;
}

void VNQLGenericObjectTrampoline::setTrampolineTarget(pf::Reflective* target)
{
    m_target = target;
    // A null target leaves a default token, which counts as expired, so trampolineTarget answers
    // null.
    m_targetToken = target ? target->livenessToken() : std::weak_ptr<void>();
}

void VNQLGenericObjectTrampoline::setValueForKeyPathInPane(const QVariant& value, const QString& keyPath)
{
    if (pf::isMultipleValuesMarker(value)) {
        setMixedValueForKeyPath(keyPath);
    } else if (pf::Reflective* target = trampolineTarget()) {
        const QString key = lastComponent(keyPath);
        try {
            // Only the key path's last component is set on the target; a target that throws a
            // pf::Exception for that key is logged, and the throw goes no further, so the hook
            // below still runs.
            target->setValueForKey(value, key);
        } catch (const pf::Exception& e) {
            RVLogObjCMethod("%s does not implement -%s (%s)", qPrintable(target->className()),
                            qPrintable(pf::setterSelector(key)), qPrintable(e.reason()));
        }
    }
    // Runs whether or not there is a target. When a mixed value falls back to the placeholder, the
    // hook runs twice: once with the placeholder string (inner call) and then with the marker.
    observedValueForKeyDidChangeTo(keyPath, value);
}

void VNQLGenericObjectTrampoline::setMixedValueForKeyPath(const QString& keyPath)
{
    pf::Reflective* target = trampolineTarget();
    if (!target)
        return;
    // The selector is "setMixedValueFor" plus the last component with its first letter capitalized
    // and its camel case kept.
    const QString selector =
        QStringLiteral("setMixedValueFor") + capitalizedStringPreservingCamelCase(lastComponent(keyPath));
    if (target->respondsTo(selector)) {
        target->perform(selector);
        return;
    }
    RVLogObjCMethod("%s does not respond to -%s, attempting to set generic multiple values string instead",
                    qPrintable(target->className()), qPrintable(selector));
    // The placeholder is a plain string, not the marker, so this call takes the setValueForKey
    // branch and cannot come back here.
    setValueForKeyPathInPane(
        pf::Bundle::main().localizedString(QStringLiteral("<multiple values>"), QStringLiteral("<multiple values>")),
        keyPath);
}
