// Named images found among a bundle's resources.
#include "platform/ui/BundleImageSource.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Asks for a .pdf name while only an .svg with the same base name exists, so the lookup has to
// match on the name whatever extension is asked for. The -Template suffix is expected to mark the
// image as a template.
TEST(BundleImageSourceTest, FindsResourcesByNameWhateverTheExtensionAsked)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile svg(root.filePath(QStringLiteral("VN_TestArrow-Template.svg")));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12"><rect width="24" height="12"/></svg>)");
    svg.close();

    // The argument-less install is called before any ASSERT, so an early return cannot skip it.
    pf::BundleImageSource::install(root.path());
    pf::Ref<pf::Image> image = pf::Image::imageNamed(QStringLiteral("VN_TestArrow-Template.pdf"));
    pf::BundleImageSource::install();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(24, 12));
    EXPECT_TRUE(image->isTemplate());
    EXPECT_TRUE(image->representations().first()->isVector());
}

} // namespace
