#include "frameworks/penwork/svg/PWSVGPlainXmlReader.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>

namespace {

// What a reader tells of a document, as lines: each element with its names and attributes, its
// character data, its end. Only what lies within the root element counts.
template <typename Reader>
QStringList tokensOf(Reader& reader)
{
    QStringList lines;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            lines << QStringLiteral("<%1|%2|%3|%4")
                         .arg(reader.namespaceUri(), reader.prefix(), reader.name(), reader.qualifiedName());
            for (const auto& attribute : reader.attributes())
                lines << QStringLiteral("  @%1|%2|%3=[%4]")
                             .arg(attribute.namespaceUri(), attribute.name(), attribute.qualifiedName(),
                                  attribute.value());
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            lines << QStringLiteral(">");
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                lines << QStringLiteral("  text[%1]").arg(reader.text());
            break;
        default: break;
        }
    }
    return lines;
}

// Qt's reading of `data`, through a device as the importer reads it; empty on an error.
QStringList qtTokens(const QByteArray& data)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&source);
    QStringList lines = tokensOf(reader);
    return reader.hasError() ? QStringList() : lines;
}

// The plain reading of `data`; empty where it stops.
QStringList plainTokens(const QByteArray& data)
{
    PWSVGPlainXmlReader reader(data);
    QStringList lines = tokensOf(reader);
    return reader.hasError() ? QStringList() : lines;
}

TEST(SVGPlainXmlReader, ReadsWhatItTakesAsQtDoes)
{
    const char* documents[] = {
        // Namespaces: default, prefixed, undeclared again, the xml prefix; attributes keep their order.
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" z=\"1\" a=\"2\">"
        "<use xlink:href=\"#a\" xml:space=\"preserve\"/><g xmlns=\"\"><rect/></g><x:g xmlns:x=\"urn:x\" x:k='v'/></svg>",
        // White space in values and text: tabs and line ends in values become spaces, "\r\n" one of
        // them; line ends in text become line feeds. Comments split text; '>' stands for itself.
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\r\n<!-- c -->\r\n"
        "<svg d=\"M 0\t0\r\n1\n2\r3\" q=\"a>b\">\r\n<text>a\r\nb\rc<!-- c -->d  <tspan>\xc3\xa9t\xc3\xa9</tspan>\n </text>"
        "<style>\n.a { fill: red }\n</style></svg>\n<!-- after -->\n",
        "<?xml version='1.0'?><svg/>",
        // The same past the first sixteen bytes of a value or text, and on the sixteenth and
        // seventeenth: a tab, a line end, "\r\n", a character of two bytes.
        "<svg d=\"M 100 200 L 300 400 L 500 600\t700 800\" e=\"0123456789abcde\nf\" "
        "f=\"0123456789abcdef\r\nxyz\" g=\"0123456789abcdefghijklmnopqrstu\xc3\xa9\">"
        "<text>0123456789abcdefghij\r\nklmnopqrstuvwxyz\tl</text></svg>",
        // Characters of two and three bytes before line ends, tabs and a carriage return that
        // ends a value or a text; names, values and text of one element side by side.
        "<svg xmlns:e=\"urn:\xe2\x82\xac\" e:a=\"\xe2\x82\xac\r\n\t\xc3\xa9\r\" b=\"\" "
        "c=\"x\xe2\x82\xac\ry\" h='say \"hi\"\tnow' i=\"it's\" j=\"tab last\t\"><text>\xe2\x82\xac\r\n\t\xc3\xa9\r</text><e:g e:a=\"1\" a=\"2\"/></svg>",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        const QByteArray data(text);
        const QStringList expected = qtTokens(data);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(plainTokens(data), expected);
    }
}

TEST(SVGPlainXmlReader, StopsAtWhatItLeavesToQt)
{
    // Each is either beyond what it reads or not well-formed; it stops at every one, and at more
    // attributes or namespace bindings than it compares one by one.
    const char* documents[] = {
        "<svg>&amp;</svg>",
        "<svg a=\"&#10;\"/>",
        "<svg><![CDATA[x]]></svg>",
        "<!DOCTYPE svg><svg/>",
        "<svg><?pi x?></svg>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><svg/>",
        "<?xml version=\"1.1\"?><svg/>",
        " <?xml version=\"1.0\"?><svg/>",
        "<svg a=\"1\" a=\"2\"/>",
        "<svg a=\"1\"b=\"2\"/>",
        "<svg a=\"<\"/>",
        "<svg a=\"0 1 2 3&amp;\"/>",
        "<svg a=\"0 1 2 3<\"/>",
        "<svg a=\"0123456789abcdefghij<\"/>",
        "<svg a=\"0123456789abcdefghij&amp;\" b=\"1\"/>",
        "<svg a=\"0123456789abcdefghij",
        "<svg><g:a/></svg>",
        "<svg xmlns:x=\"\"/>",
        "<svg xmlns:a=\"u\" xmlns:b=\"u\" a:k=\"1\" b:k=\"2\"/>",
        "<svg><g></svg>",
        "<svg><g>",
        "<svg/><svg/>",
        "<svg/>x",
        "<svg><!-- a -- b --></svg>",
        "<svg><text>a]]>b</text></svg>",
        "<svg>\x01</svg>",
        "<svg>abcdefgh\x7f</svg>",
        "<svg>0123456789abcdefghijklmnopqrstuvwxyz\x0b</svg>",
        "<svg>0123456789abcdefghijklmnopqrstuvwxyz\x7f</svg>",
        "<svg>\xef\xbf\xbe</svg>",
        "<svg>\xc3</svg>",
        "<svg>\xf0\x9f\x98\x80</svg>",
        "<a\xc3\xa9/>",
        "",
    };
    QByteArray manyAttributes = "<svg";
    for (int k = 0; k < 65; ++k)
        manyAttributes += " a" + QByteArray::number(k) + "=\"1\"";
    manyAttributes += "/>";
    QByteArray manyBindings = "<svg";
    for (int k = 0; k < 33; ++k)
        manyBindings += " xmlns:p" + QByteArray::number(k) + "=\"u\"";
    manyBindings += "/>";
    QList<QByteArray> all;
    for (const char* text : documents)
        all << QByteArray(text);
    all << manyAttributes << manyBindings;
    for (const QByteArray& data : all) {
        SCOPED_TRACE(data.constData());
        PWSVGPlainXmlReader reader(data);
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_TRUE(reader.hasError());
    }
}

TEST(SVGPlainXmlReader, ReadsTheFixturesAsQtDoes)
{
    // Every SVG document the tests use: where the plain reader takes one, it reads it as Qt does.
    int taken = 0;
    int documents = 0;
    QDirIterator it(quillory::test::fixturePath(QString()), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        ++documents;
        const QStringList plain = plainTokens(data);
        if (plain.isEmpty())
            continue;
        ++taken;
        EXPECT_EQ(plain, qtTokens(data));
    }
    EXPECT_GT(documents, 40);
    EXPECT_GT(taken, documents / 2);
}

} // namespace
