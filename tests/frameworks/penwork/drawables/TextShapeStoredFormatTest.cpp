// A text shape read from a file written as the program stores it, not only round-tripped:
// what the stored keys say is what the shape does.
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray storedShape()
{
    QFile file(quillory::test::fixturePath(QStringLiteral("drawings/text-shape-grows-with-text.plist")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(TextShapeStoredFormat, AShapeStoredAsGrowingWithItsTextGrows)
{
    const QByteArray data = storedShape();
    ASSERT_TRUE(data.contains("<key>pw_textShape_growsWithText</key>"));
    pf::Error error;
    auto shape = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWTextShape>(data, &error);
    ASSERT_TRUE(shape) << error.description().toStdString();
    EXPECT_TRUE(shape->growsWithText());
    EXPECT_EQ(shape->text(), QStringLiteral("Heading"));
    EXPECT_EQ(shape->size(), QSizeF(46, 18));
    const double width = shape->size().width();
    shape->setText(QStringLiteral("Heading and a good deal more"));
    EXPECT_GT(shape->size().width(), width + 50);

    // Without the key the box keeps its size.
    QByteArray without = data;
    without.replace("<key>pw_textShape_growsWithText</key>", "<key>unknown</key>");
    auto fixed = pf::KeyedUnarchiver::unarchiveObjectOfClass<PWTextShape>(without, &error);
    ASSERT_TRUE(fixed) << error.description().toStdString();
    EXPECT_FALSE(fixed->growsWithText());
    fixed->setText(QStringLiteral("Heading and a good deal more"));
    EXPECT_EQ(fixed->size(), QSizeF(46, 18));
}
