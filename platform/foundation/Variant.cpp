/*
 * Classifies, compares, reads as booleans and describes the QVariants that carry model values,
 * including Ref<Object> objects and markers. isNumber is the shared test of numeric type. isEqual
 * recurses through lists and maps and hands objects to their own isEqual, and describe recurses in
 * the same way to build log text.
 */
#include "platform/foundation/Variant.h"

#include "platform/foundation/Object.h"

#include <cmath>

namespace pf {

bool isNumber(const QVariant& v)
{
    // The answer rests on the type id alone, so a QString holding "3" is no number.
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

namespace {

bool isIntegral(const QVariant& v)
{
    const int id = v.metaType().id();
    // Bools and chars count as integral, so true compares equal to 1.
    return isNumber(v) && id != QMetaType::Double && id != QMetaType::Float;
}

} // namespace

bool variantToBool(const QVariant& value)
{
    // Invalid and null values both read as false.
    if (!value.isValid() || isNull(value))
        return false;
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        const QChar first = text.at(0).toUpper();
        // Only the first letter is tested: " yes", "True" and "Tuesday" all read as true.
        if (first == QLatin1Char('Y') || first == QLatin1Char('T'))
            return true;
        bool ok = false;
        const double number = text.toDouble(&ok);
        // "0.0" reads false and "2" true; "no" fails to parse and so reads false.
        return ok && number != 0;
    }
    // QVariant rounds reals before it tests them, which would read 0.1 as false.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return value.toDouble() != 0;
    return value.toBool();
}

Ref<Object> objectFromVariant(const QVariant& value)
{
    // Only a QVariant whose type is exactly Ref<Object> counts; any other type gives null without
    // conversion.
    if (value.metaType() != QMetaType::fromType<Ref<Object>>())
        return nullptr;
    return value.value<Ref<Object>>();
}

bool holdsObject(const QVariant& value)
{
    // Also requires that the held pointer is non-null.
    return value.metaType() == QMetaType::fromType<Ref<Object>>() && value.value<Ref<Object>>();
}

bool isEqual(const QVariant& a, const QVariant& b)
{
    // Two invalid values are equal; an invalid value equals nothing valid.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (isNumber(a) && isNumber(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const bool aUnsigned = a.metaType().id() == QMetaType::ULongLong;
            const bool bUnsigned = b.metaType().id() == QMetaType::ULongLong;
            // When either side is ULongLong, the signed side must not be negative. ULongLong
            // 2^64-1 against LongLong -1 converts to the same bits, yet compares false.
            if (aUnsigned || bUnsigned) {
                const qulonglong ua = a.toULongLong(), ub = b.toULongLong();
                return ua == ub && (aUnsigned ? true : a.toLongLong() >= 0) && (bUnsigned ? true : b.toLongLong() >= 0);
            }
            // Integers of different widths compare by value: int 5 equals qlonglong 5.
            return a.toLongLong() == b.toLongLong();
        }
        // Mixed integer and real compare as doubles, so int 2 equals 2.0.
        return a.toDouble() == b.toDouble();
    }
    const bool aObject = a.metaType() == QMetaType::fromType<Ref<Object>>();
    const bool bObject = b.metaType() == QMetaType::fromType<Ref<Object>>();
    if (aObject || bObject) {
        // An object never equals a value of another type.
        if (!(aObject && bObject))
            return false;
        const Ref<Object> oa = a.value<Ref<Object>>(), ob = b.value<Ref<Object>>();
        // The same pointer, including both null, is equal without asking the object.
        if (oa == ob)
            return true;
        return oa && ob && oa->isEqual(ob.get());
    }
    if (a.metaType() == QMetaType::fromType<QVariantList>() && b.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!isEqual(la.at(i), lb.at(i)))
                return false;
        return true;
    }
    if (a.metaType() == QMetaType::fromType<QVariantMap>() && b.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // Equal sizes, plus every key of `ma` found in `mb`, means both maps hold the same keys.
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.constBegin(); it != ma.constEnd(); ++it) {
            auto other = mb.constFind(it.key());
            if (other == mb.constEnd() || !isEqual(it.value(), other.value()))
                return false;
        }
        return true;
    }
    // Other types must match exactly, so a QString "1" and a QByteArray "1" differ.
    return a.metaType() == b.metaType() && a == b;
}

QString describe(const QVariant& value)
{
    // Keeps an invalid value, "(null)", apart from a null value, "<null>".
    if (!value.isValid())
        return QStringLiteral("(null)");
    if (isNull(value))
        return QStringLiteral("<null>");
    if (isMultipleValuesMarker(value))
        return QStringLiteral("<MULTIPLE VALUES MARKER>");
    if (isNotApplicableMarker(value))
        return QStringLiteral("<NOT APPLICABLE MARKER>");
    if (isNoSelectionMarker(value))
        return QStringLiteral("<NO SELECTION MARKER>");
    if (value.metaType() == QMetaType::fromType<Ref<Object>>()) {
        const Ref<Object> object = value.value<Ref<Object>>();
        // A null Ref prints as "(null)", like an invalid value.
        return object ? object->description() : QStringLiteral("(null)");
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QStringList parts;
        for (const QVariant& member : value.toList())
            parts.append(describe(member));
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts.append(it.key() + QStringLiteral(" = ") + describe(it.value()));
        return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    if (value.canConvert<QString>())
        return value.toString();
    // For a type with no text form, only its type name is shown, in angle brackets.
    return QStringLiteral("<%1>").arg(QString::fromUtf8(value.typeName()));
}

} // namespace pf
