// The document's sheets at their smallest size, in the fonts a Debian desktop uses: every
// label, button and field shows its whole text.
#include "DocumentTestSupport.h"

#include "app/CVLDrawingGridController.h"
#include "app/CVLVectorizingOptionsController.h"
#include "app/RVCartavelPrintAccessoryController.h"
#include "app/VNQLExportController.h"
#include "inspectors/CVLParallelDuplicateController.h"
#include "inspectors/RVLinearDuplicateController.h"
#include "inspectors/RVPolarDuplicateController.h"
#include "tests/support/ClippedText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLayout>

namespace {

// A font family and point size that one parameterized run applies to the whole application.
struct DesktopFont {
    const char* family;
    double size;
};

// gtest uses this overload to print the parameter in messages, e.g. "DejaVu Sans 10".
void PrintTo(const DesktopFont& font, std::ostream* os)
{
    *os << font.family << " " << font.size;
}

class SheetLayoutTest : public ::testing::TestWithParam<DesktopFont> {
protected:
    void SetUp() override
    {
        // Without the family installed, Qt would substitute another font and measure other text
        // widths, so the run is skipped instead.
        if (!QFontDatabase::families().contains(QString::fromLatin1(GetParam().family)))
            GTEST_SKIP() << GetParam().family << " is not installed (scripts/install-deps installs it)";
        // Stored only after the skip check, so a skipped run leaves m_oldFont empty and TearDown
        // restores nothing.
        m_oldFont = QApplication::font();
        QFont desktop(QString::fromLatin1(GetParam().family));
        desktop.setPointSizeF(GetParam().size);
        QApplication::setFont(desktop);
    }
    void TearDown() override
    {
        if (m_oldFont)
            QApplication::setFont(*m_oldFont);
    }

    // Shrinks the widget to the least its layout allows and lists the text it cuts off.
    static QStringList clippedAtLeastSize(QWidget* widget)
    {
        // Shown first so the widget is polished and its layout built before sizes are read.
        widget->show();
        // A sheet laid out by frames keeps the size it was made with.
        if (widget->layout())
            widget->layout()->activate();
        // The larger of the layout's hint and any set minimum, per dimension: a hint of 300x200
        // with a minimum of 320x150 gives 320x200.
        const QSize least = widget->minimumSizeHint().expandedTo(widget->minimumSize());
        // A widget reporting no valid size keeps its current size rather than collapsing.
        if (least.width() > 0 && least.height() > 0)
            widget->resize(least);
        // Several passes of the event loop let posted resize and layout events reach the child
        // widgets before measuring.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QStringList checked;
        // Also fills checked with the texts it examined.
        QStringList clipped = quillory::test::clippedTexts(widget, widget->width(), &checked);
        // If nothing was examined, the sheet fails instead of passing without a check.
        if (checked.isEmpty())
            clipped.append(QStringLiteral("no text found to check"));
        widget->hide();
        return clipped;
    }

    // Empty unless SetUp replaced the font.
    std::optional<QFont> m_oldFont;
};

TEST_P(SheetLayoutTest, EverySheetShowsItsWholeTextAtItsSmallestSize)
{
    // A name for failure messages and a factory that builds the window inside the loop, after
    // SetUp has set the font.
    struct Sheet {
        const char* name;
        std::function<QWidget*()> widget;
    };
    // The controllers live for the whole test, as the program keeps them.
    auto grid = CVLDrawingGridController::drawingGridController();
    auto exporter = VNQLExportController::exportController();
    auto tracing = std::make_shared<CVLVectorizingOptionsController>();
    auto linear = std::make_shared<RVLinearDuplicateController>();
    auto polar = std::make_shared<RVPolarDuplicateController>();
    auto parallel = std::make_shared<CVLParallelDuplicateController>();
    const QList<Sheet> sheets = {
        {"Drawing Setup", [&] { return grid->window(); }},
        {"Export", [&] { return exporter->window(); }},
        {"Trace Image", [&] { return tracing->window(); }},
        {"Linear duplicate", [&] { return linear->window(); }},
        {"Polar duplicate", [&] { return polar->window(); }},
        {"Parallel duplicate", [&] { return parallel->window(); }},
        {"Print accessory",
         [&] { return RVCartavelPrintAccessoryController::sharedPrintAccessoryController().view(); }},
    };
    for (const Sheet& sheet : sheets) {
        QWidget* widget = sheet.widget();
        // A null widget stops the whole test, since measuring it would dereference null.
        ASSERT_TRUE(widget) << sheet.name;
        // Each clipped text is its own non-fatal failure, so one run lists every cut-off text of
        // every sheet.
        for (const QString& clip : clippedAtLeastSize(widget))
            ADD_FAILURE() << sheet.name << ": " << clip.toStdString();
    }
}

// Three runs; the generator removes spaces and appends the truncated size, so {"DejaVu Sans", 10}
// is named "DejaVuSans_10" and {"Liberation Sans", 11} "LiberationSans_11".
INSTANTIATE_TEST_SUITE_P(DesktopFonts, SheetLayoutTest,
                         ::testing::Values(DesktopFont{"DejaVu Sans", 10}, DesktopFont{"DejaVu Sans", 11},
                                           DesktopFont{"Liberation Sans", 11}),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param.family).remove(u' ').toStdString() + "_"
                                 + std::to_string(int(info.param.size));
                         });

} // namespace
