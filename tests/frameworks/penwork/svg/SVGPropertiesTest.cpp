#include "frameworks/penwork/svg/PWSVGProperties.h"

#include <gtest/gtest.h>

namespace {

TEST(SVGProperties, NamesFindTheirProperty)
{
    // Every property by its own name, names alike in length and first letter among them.
    for (int i = 0; i < PWSVGProperties::kCount; ++i) {
        const auto property = PWSVGProperty(i);
        const QString name = PWSVGProperties::nameOf(property);
        EXPECT_EQ(PWSVGProperties::named(name), property) << name.toStdString();
    }
    EXPECT_EQ(PWSVGProperties::named(u"clip-rule"), PWSVGProperty::ClipRule);
    EXPECT_EQ(PWSVGProperties::named(u"clip-path"), PWSVGProperty::ClipPath);
    EXPECT_EQ(PWSVGProperties::named(u"marker-end"), PWSVGProperty::MarkerEnd);
    EXPECT_EQ(PWSVGProperties::named(u"marker-mid"), PWSVGProperty::MarkerMid);
    // Names matched exactly: not in another case, not as a prefix or with more, not empty.
    const char16_t* others[] = {u"Fill",         u"fil", u"fills",      u"fill-",     u"",
                                u"stroke-widtH", u"x",   u"clip-paths", u"f\u00efll", u"color-interpolation-filters-x"};
    for (const char16_t* other : others)
        EXPECT_FALSE(PWSVGProperties::named(QStringView(other))) << QString::fromUtf16(other).toStdString();
}

} // namespace
