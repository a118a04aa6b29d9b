#include "frameworks/penwork/svg/PWSVGElement.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Each attribute of `element` as "key=[value]", in order.
QStringList attributeLines(const PWSVGElement& element)
{
    QStringList lines;
    for (const auto& [key, value] : element.attributes)
        lines << QStringLiteral("%1=[%2]").arg(key, value);
    return lines;
}

std::unique_ptr<PWSVGElement> readDocument(const QByteArray& data)
{
    pf::Error error;
    std::unique_ptr<PWSVGElement> root = PWSVGDocumentReader::read(data, &error);
    EXPECT_TRUE(root) << error.description().toStdString();
    return root;
}

TEST(SVGDocumentReader, ElementsCarryTheirAttributesAsWritten)
{
    // Read plainly, and (with a character reference) by Qt: the same tree either way.
    for (const QByteArray& entity : {QByteArray(), QByteArray("&#65;")}) {
        SCOPED_TRACE(entity.constData());
        const QByteArray data =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:x\" width=\"3\">"
            "<rect x=\"1.5\" y=\"\" class=\" a  b \" fill=\"#0a0\" s:fill=\"red\" x:k=\"v\" "
            "id=\"r\xc3\xa9"
            + entity + "\"/><use xlink:href=\"#r\" href=\"#q\"/><x:g/></svg>";
        const std::unique_ptr<PWSVGElement> root = readDocument(data);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->children.size(), 3u);
        EXPECT_EQ(root->name, u"svg");
        EXPECT_EQ(attributeLines(*root), QStringList({QStringLiteral("width=[3]")}));
        const PWSVGElement& rect = *root->children[0];
        EXPECT_EQ(rect.name, u"rect");
        // A second attribute of one local name in the SVG namespace replaces the first.
        EXPECT_EQ(attributeLines(rect),
                  QStringList({QStringLiteral("x=[1.5]"), QStringLiteral("y=[]"), QStringLiteral("class=[ a  b ]"),
                               QStringLiteral("fill=[red]"), QStringLiteral("x:k=[v]"),
                               QStringLiteral("id=[r\u00e9") + (entity.isEmpty() ? "" : "A") + "]"}));
        EXPECT_EQ(rect.classes, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        // An attribute given empty is there, and empty rather than null.
        ASSERT_TRUE(rect.attributes.find(QLatin1StringView("y")));
        EXPECT_FALSE(rect.attributes.find(QLatin1StringView("y"))->isNull());
        EXPECT_TRUE(rect.attribute(QLatin1StringView("height")).isNull());
        const PWSVGElement& use = *root->children[1];
        EXPECT_EQ(attributeLines(use), QStringList({QStringLiteral("xlink:href=[#r]"), QStringLiteral("href=[#q]")}));
        EXPECT_EQ(use.href(), u"#q");
        EXPECT_EQ(root->children[2]->name, u"x:g");
        EXPECT_TRUE(root->children[0]->classes.size() == 2 && root->children[1]->classes.isEmpty());
    }
}

TEST(SVGDocumentReader, AttributeValuesAreStringsOfTheirOwn)
{
    // One element's values share their storage: each must still behave as a string of its own,
    // kept after the tree is gone, changed without touching the others, ended by a null. Read
    // plainly, and by Qt where a character reference stands in the last value.
    for (const char* stroke : {"none", "non&#101;"}) {
        SCOPED_TRACE(stroke);
        std::unique_ptr<PWSVGElement> root =
            readDocument(QByteArray("<svg><rect x=\"10\" y=\"20\" width=\"300\" fill=\"#123456\" stroke=\"") + stroke
                         + "\"/></svg>");
        ASSERT_TRUE(root);
        const PWSVGElement& rect = *root->children[0];
        QString x = rect.attribute(QLatin1StringView("x"));
        QString width = rect.attribute(QLatin1StringView("width"));
        QString fill = rect.attribute(QLatin1StringView("fill"));
        auto terminated = [](const QString& text) {
            return QStringView(reinterpret_cast<const char16_t*>(text.utf16())).toString();
        };
        EXPECT_EQ(terminated(x), u"10");
        EXPECT_EQ(terminated(width), u"300");
        EXPECT_EQ(terminated(rect.attribute(QLatin1StringView("stroke"))), u"none");
        x.append(QStringLiteral("5"));
        width[0] = u'4';
        EXPECT_EQ(rect.attribute(QLatin1StringView("x")), u"10");
        EXPECT_EQ(rect.attribute(QLatin1StringView("y")), u"20");
        EXPECT_EQ(rect.attribute(QLatin1StringView("width")), u"300");
        root.reset();
        // Whatever the freed tree's memory is used for next, the kept values stand.
        QStringList filler;
        for (int k = 0; k < 1000; ++k)
            filler << QString(k % 64 + 1, QChar(u'z'));
        EXPECT_EQ(x, u"105");
        EXPECT_EQ(width, u"400");
        EXPECT_EQ(fill, u"#123456");
        // The last holder of the storage may grow its value in place, over what were the values
        // after it.
        fill.append(QStringLiteral("789abcdef"));
        EXPECT_EQ(fill, u"#123456789abcdef");
    }
}

TEST(SVGDocumentReader, ManyDistinctNamesReadAsWritten)
{
    // More names than are kept for sharing: names alike in length and letters, and names that
    // differ in one letter only, each of them first or last, many times over.
    QList<QByteArray> names;
    for (int k = 0; k < 100; ++k)
        names << "a" + QByteArray::number(k) + "z";
    for (char first = 'a'; first < 'f'; ++first)
        for (char middle = 'a'; middle < 'f'; ++middle)
            for (char last = 'a'; last < 'f'; ++last)
                names << QByteArray("x") + first + middle + last;
    QByteArray data = "<svg>";
    QStringList expected;
    for (qsizetype start = 0; start < names.size(); start += 50) {
        data += "<g";
        for (qsizetype k = start; k < std::min(start + 50, names.size()); ++k) {
            data += " " + names[k] + "=\"" + QByteArray::number(k) + "\"";
            expected << QStringLiteral("%1=[%2]").arg(QString::fromLatin1(names[k])).arg(k);
        }
        data += "/>";
    }
    data += "</svg>";
    const std::unique_ptr<PWSVGElement> root = readDocument(data);
    ASSERT_TRUE(root);
    QStringList lines;
    for (const auto& child : root->children)
        lines += attributeLines(*child);
    EXPECT_EQ(lines, expected);
}

} // namespace
