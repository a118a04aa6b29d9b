#pragma once

#include "frameworks/measurement/RVUnitLength.h"
#include "platform/foundation/NumberFormatter.h"

// The formatter of a length field. Values are lengths in points; the field shows them through
// the formatter's multiplier and suffix, as set up by its owner. Besides a plain
// number in that unit it reads a number followed by any unit of length the program knows, by
// symbol or full name, with or without a space ("50mm", "8 cm", "2 inches"), and converts it.
class LengthFormatter : public pf::NumberFormatter {
public:
    // A decimal formatter, lenient, at most `fractionDigits` fraction digits, showing points.
    explicit LengthFormatter(int fractionDigits = 2);

    // The unit the field's plain numbers are in, when they are not lengths on paper: a drawing
    // at a scale shows ground lengths, and a length typed there is one on the ground. Null: a
    // typed length is a length on paper, converted straight to points. The multiplier and
    // suffix stay the owner's to set.
    pf::Ref<RVUnitLength> displayUnit() const { return m_displayUnit; }
    void setDisplayUnit(const pf::Ref<RVUnitLength>& unit) { m_displayUnit = unit; }

    bool getObjectValue(const QString& text, QVariant* value, QString* errorDescription) const override;

    // The unit a typed word names: a symbol exactly ("mm", "NM"), a full name in any case
    // ("Millimetres"), or a common spelling ("inch", "millimeters", "\""). Null for none.
    static pf::Ref<RVUnitLength> unitForWord(QStringView word);

private:
    pf::Ref<RVUnitLength> m_displayUnit;
};
