/*
 * Registers both transformer classes and keeps a name-to-transformer registry guarded by its own
 * mutex. It also gives the multiplier its numeric conversions. The base reverse throws unless a
 * subclass allows reversal.
 */
#include "platform/foundation/ValueTransformer.h"

#include "platform/foundation/Exception.h"

#include <QMutex>

PF_DEFINE_CLASS_NAMED(pf::ValueTransformer, pf::Object, "pf::ValueTransformer")
{
}
PF_DEFINE_CLASS_NAMED(pf::MultiplierValueTransformer, pf::ValueTransformer, "pf::MultiplierValueTransformer")
{
}

namespace pf {

namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Ref<ValueTransformer>>& registry()
{
    static QHash<QString, Ref<ValueTransformer>> transformers;
    return transformers;
}

} // namespace

QVariant ValueTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (!allowsReverseTransformation())
        throw InternalInconsistencyException(
            QStringLiteral("%1: reverse transformation is not allowed").arg(className()));
    // Reached only when a subclass allows reversal without overriding it; the value then comes
    // back unchanged.
    return value;
}

void ValueTransformer::setValueTransformer(const Ref<ValueTransformer>& transformer, const QString& name)
{
    QMutexLocker lock(&registryMutex());
    // A null transformer removes the name; insert replaces any transformer already under it.
    if (transformer)
        registry().insert(name, transformer);
    else
        registry().remove(name);
}

Ref<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    // An unknown name yields an empty Ref.
    return registry().value(name);
}

QVariant MultiplierValueTransformer::transformedValue(const QVariant& value) const
{
    // Null and marker values pass through untouched, as they carry no number.
    if (isNilOrNull(value) || isMarker(value))
        return value;
    if (!isNumber(value))
        throw InvalidArgumentException(
            QStringLiteral("%1 expects a number, not %2").arg(className(), QString::fromUtf8(value.typeName())));
    // Every number, bools included, comes back as a double: 0.5 with a multiplier of 100 gives
    // 50.0.
    return value.toDouble() * m_multiplier;
}

QVariant MultiplierValueTransformer::reverseTransformedValue(const QVariant& value) const
{
    // A zero multiplier cannot be divided back out, so this defers to the base, which throws.
    if (!allowsReverseTransformation())
        return ValueTransformer::reverseTransformedValue(value);
    if (isNilOrNull(value) || isMarker(value))
        return value;
    if (!isNumber(value))
        throw InvalidArgumentException(
            QStringLiteral("%1 expects a number, not %2").arg(className(), QString::fromUtf8(value.typeName())));
    // Undoes the forward step: 50.0 with a multiplier of 100 gives 0.5.
    return value.toDouble() / m_multiplier;
}

} // namespace pf
