#include "widgets/LengthFormatter.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("LengthFormatter", text);
}

// Where the unit word at the end of `text` starts: after the last character that can end a
// number. -1 when the text has no word there.
qsizetype unitWordStart(QStringView text)
{
    qsizetype start = text.size();
    while (start > 0) {
        const QChar c = text.at(start - 1);
        if (!(c.isLetter() || c == u'"' || c == u'\''))
            break;
        --start;
    }
    return start < text.size() ? start : -1;
}
} // namespace

LengthFormatter::LengthFormatter(int fractionDigits)
{
    setStyle(Style::Decimal);
    setMaximumFractionDigits(fractionDigits);
    setRoundingMode(RoundingMode::HalfEven);
    setLenient(true);
}

pf::Ref<RVUnitLength> LengthFormatter::unitForWord(QStringView word)
{
    const QString text = word.trimmed().toString();
    if (text.isEmpty())
        return nullptr;
    if (pf::Ref<RVUnitLength> unit = RVUnitLength::unitWithName(text))
        return unit;
    // Singular names and the spellings of the other side of the Atlantic.
    static const QHash<QString, pf::Ref<RVUnitLength> (*)()> spellings{
        {QStringLiteral("point"), &RVUnitLength::points},
        {QStringLiteral("pts"), &RVUnitLength::points},
        {QStringLiteral("millimetre"), &RVUnitLength::millimeters},
        {QStringLiteral("millimeter"), &RVUnitLength::millimeters},
        {QStringLiteral("millimeters"), &RVUnitLength::millimeters},
        {QStringLiteral("centimetre"), &RVUnitLength::centimeters},
        {QStringLiteral("centimeter"), &RVUnitLength::centimeters},
        {QStringLiteral("centimeters"), &RVUnitLength::centimeters},
        {QStringLiteral("metre"), &RVUnitLength::meters},
        {QStringLiteral("meter"), &RVUnitLength::meters},
        {QStringLiteral("meters"), &RVUnitLength::meters},
        {QStringLiteral("inch"), &RVUnitLength::inches},
        {QStringLiteral("\""), &RVUnitLength::inches},
        {QStringLiteral("foot"), &RVUnitLength::feet},
        {QStringLiteral("'"), &RVUnitLength::feet},
        {QStringLiteral("yard"), &RVUnitLength::yards},
    };
    if (const auto found = spellings.constFind(text.toLower()); found != spellings.constEnd())
        return (*found)();
    return nullptr;
}

bool LengthFormatter::getObjectValue(const QString& text, QVariant* value, QString* errorDescription) const
{
    // A plain number in the display unit, or with the field's own suffix.
    QString plainError;
    if (pf::NumberFormatter::getObjectValue(text, value, &plainError))
        return true;
    const auto refuse = [&](const QString& reason) {
        if (errorDescription)
            *errorDescription = reason;
        return false;
    };

    const QStringView trimmed = QStringView(text).trimmed();
    const qsizetype wordStart = unitWordStart(trimmed);
    if (wordStart <= 0)
        return refuse(plainError);
    const pf::Ref<RVUnitLength> unit = unitForWord(trimmed.sliced(wordStart));
    if (!unit)
        return refuse(tr("Unknown unit"));

    // The number before the unit, read as this formatter reads numbers but without its unit.
    pf::NumberFormatter plain(*this);
    plain.setMultiplier(std::nullopt);
    plain.setPositivePrefix(QString());
    plain.setNegativePrefix(QString());
    plain.setPositiveSuffix(QString());
    plain.setNegativeSuffix(QString());
    plain.setMinimum(std::nullopt);
    plain.setMaximum(std::nullopt);
    QVariant number;
    if (!plain.getObjectValue(trimmed.first(wordStart).trimmed().toString(), &number, nullptr))
        return refuse(tr("Invalid number"));

    // With a display unit, a typed length is a length as the field shows it (on the ground, for
    // a drawing at a scale): converted to the display unit, then stored through the multiplier
    // as a plain number would be. Without one it is a length on paper, in points.
    double stored = number.toDouble() * unit->conversionFactorForPoints();
    if (m_displayUnit && m_displayUnit->conversionFactorForPoints() > 0)
        stored = stored / m_displayUnit->conversionFactorForPoints() / multiplier().value_or(1.0);
    if (!std::isfinite(stored))
        return refuse(tr("Invalid number"));
    // Converting leaves binary noise (1 in is 72.00000000000001 pt): keep 15 significant digits.
    stored = QString::number(stored, 'g', 15).toDouble();
    if (stored == 0.0)
        stored = 0.0;
    if (minimum() && stored < *minimum())
        return refuse(tr("Minimum is %1").arg(stringFromNumber(*minimum())));
    if (maximum() && stored > *maximum())
        return refuse(tr("Maximum is %1").arg(stringFromNumber(*maximum())));
    if (value)
        *value = stored;
    return true;
}
