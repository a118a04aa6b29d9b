// The sidebar panes at the sidebar's narrowest width, in the fonts a Debian desktop uses:
// every label, button, field and pop-up shows its whole text inside the pane.
#include <gtest/gtest.h>

#include "app/RVCartavelDocument.h"
#include "drawing/PWDrawing+SlicesLayer.h"
#include "drawing/PWXSlice.h"
#include "drawing/PWXTaggedStroke.h"
#include "drawing/PWXTaperedStroke.h"
#include "drawing/VNQLDrawingExtensions.h"
#include "drawing/VNQLSlicesLayer.h"
#include "frameworks/penwork/drawables/PWArcPath.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/drawables/PWRegularPolygonPath.h"
#include "frameworks/penwork/drawables/PWRoundRectShape.h"
#include "frameworks/penwork/drawables/PWTextShape.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "frameworks/penwork/registries/PWStyleRegistry.h"
#include "frameworks/penwork/renderers/PWArrowStroke.h"
#include "frameworks/penwork/renderers/PWCIFilterTypeBlurGroup.h"
#include "frameworks/penwork/renderers/PWFillPattern.h"
#include "frameworks/penwork/renderers/PWGloomGroup.h"
#include "frameworks/penwork/renderers/PWGradientFill.h"
#include "frameworks/penwork/renderers/PWHatching.h"
#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWPathDecorator.h"
#include "frameworks/penwork/renderers/PWRepeatTransformGroup.h"
#include "frameworks/penwork/renderers/PWRoughStroke.h"
#include "frameworks/penwork/renderers/PWTilingFill.h"
#include "frameworks/penwork/renderers/PWZigZagFill.h"
#include "frameworks/penwork/renderers/PWZigZagStroke.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRastGroup.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "inspectors/VNQLGeometryController.h"
#include "inspectors/VNQLLayersController.h"
#include "inspectors/VNQLPaneControls.h"
#include "inspectors/VNQLTextController.h"
#include "library/PWXLibrary.h"
#include "library/PWXLibraryRegistryShim.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TextField.h"
#include "styleeditor/VNQLStyleComponentController.h"
#include "styleeditor/VNQLStyleEditorController.h"
#include "tests/support/ClippedText.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QScrollArea>

using pf::Ref;

namespace {

// One parameter of the suite: a font family matched by exact name against the installed families,
// and a point size that may be fractional.
struct DesktopFont {
    const char* family;
    double size;
};

// Googletest finds this overload by argument-dependent lookup and uses it to name the parameter in
// failure output, for example "DejaVu Sans 9", instead of dumping the struct's bytes.
void PrintTo(const DesktopFont& font, std::ostream* os)
{
    *os << font.family << " " << font.size;
}

// The sans-serif faces of a Debian desktop, at the sizes its desktops set, and the size Qt falls
// back to where no desktop sets one.
const DesktopFont kDesktopFonts[] = {{"DejaVu Sans", 9},      {"DejaVu Sans", 10}, {"DejaVu Sans", 11},
                                     {"Liberation Sans", 11}, {"Noto Sans", 9},    {"Noto Sans", 11}};

// Runs every test once per entry of kDesktopFonts; each run makes that font the application font
// and builds a drawing whose single object layer, named "Graph Paper", is active, so objects the
// tests add and select land on it and show in the panes.
class PaneLayoutTest : public ::testing::TestWithParam<DesktopFont> {
protected:
    void SetUp() override
    {
        const DesktopFont font = GetParam();
        // A missing family skips the run before any state changes, since Qt would substitute
        // another face and the widths measured would not be that family's; m_oldFont then stays
        // empty and TearDown restores nothing.
        if (!QFontDatabase::families().contains(QString::fromLatin1(font.family)))
            GTEST_SKIP() << font.family << " is not installed (scripts/install-deps installs it)";
        // Saved before the switch so TearDown can put the previous application font back and later
        // suites are not laid out in this one.
        m_oldFont = QApplication::font();
        QFont desktop(QString::fromLatin1(font.family));
        desktop.setPointSizeF(font.size);
        QApplication::setFont(desktop);
        VNQLDrawingExtensions::install();
        drawing = std::make_shared<PWDrawing>();
        layer = std::make_shared<PWObjectDrawingLayer>();
        layer->setLayerName(QStringLiteral("Graph Paper"));
        drawing->addLayer(layer);
        drawing->setActiveLayer(layer);
    }
    void TearDown() override
    {
        // Nothing to restore when SetUp skipped before saving the font.
        if (m_oldFont)
            QApplication::setFont(*m_oldFont);
    }

    // Four passes of the event loop rather than one, so layout and update events posted while
    // earlier events are handled also run before the panes are measured.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Puts the object on the test layer and hands the same reference back, so a case can add,
    // adjust and select an object in one expression.
    template <class T>
    Ref<T> add(const Ref<T>& object)
    {
        layer->addObject(object);
        return object;
    }
    // The width a pane's content gets: the sidebar's, less the scroll bar when one shows.
    static int visibleWidth(QWidget* root)
    {
        // Starts from the root's own width; e.g. a root 200 wide with a visible scroll area whose
        // viewport's right edge maps to x = 185 in the root gives 185.
        int width = root->width();
        // Hidden scroll areas are passed over, and with several visible the narrowest viewport
        // edge wins, so text is judged against the tightest room any visible part of the pane has.
        for (auto* scroll : root->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                width = std::min(width, scroll->mapTo(root, QPoint(scroll->viewport()->width(), 0)).x());
        return width;
    }

    Ref<PWDrawing> drawing;
    Ref<PWObjectDrawingLayer> layer;
    // Empty until SetUp has saved the font, which is how TearDown tells a skipped run from a real
    // one.
    std::optional<QFont> m_oldFont;
};

// Encodes a solid red image of the given pixel size as PNG bytes in memory, so image shapes get
// real, decodable data without files on disk.
QByteArray pngOf(const QSize& size)
{
    QImage pixels(size, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    return png;
}

TEST_P(PaneLayoutTest, GeometryPanesShowTheirWholeTextAtTheSidebarsNarrowestWidth)
{
    auto tab = std::make_shared<VNQLGeometryController>();
    QWidget* view = tab->view();
    // Width is the sidebar's minimum, the narrowest case the test names.
    view->resize(int(RVCartavelDocument::kSidebarMinimumSize), 1400);
    view->show();
    tab->setDrawing(drawing);

    pf::BezierPath straight;
    straight.moveTo({1234.56, 1234.56});
    straight.lineTo({2345.67, 1234.56});
    // Long numbers in every field: positions and sizes past a thousand points.
    const QRectF big(1234.56, 1234.56, 1584.32, 999.99);
    // Each case adds its objects to the layer and returns the ones to select; the name goes into
    // SCOPED_TRACE so a clipped text is reported against the selection that produced it.
    struct Case {
        const char* name;
        std::function<QList<Ref<PWDrawableObject>>()> make;
    };
    const QList<Case> cases = {
        {"round rectangles of two styles",
         [&] {
             auto a = add(PWRoundRectShape::roundRectShapeWithRect(big, 12.5));
             auto b = add(PWRoundRectShape::roundRectShapeWithRect(big.translated(50, 0), 8));
             // The second rectangle gets its own fill style while the first keeps its default, so
             // the selection mixes styles.
             b->setStyle(PWStyle::styleWithFillColour(pf::Color(QColor(Qt::red)), pf::Color(QColor(Qt::blue))));
             return QList<Ref<PWDrawableObject>>{a, b};
         }},
        {"a line", [&] { return QList<Ref<PWDrawableObject>>{add(PWDrawablePath::drawablePathWithPath(straight))}; }},
        {"an arc",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWArcPath::arcPathWithCentre({1500, 1500}, 300, 12.5, 270.25))};
         }},
        {"a polygon",
         [&] {
             return QList<Ref<PWDrawableObject>>{add(PWRegularPolygonPath::polygonWithCentre({1500, 1500}, 300, 6))};
         }},
        {"images",
         [&] {
             auto a = add(std::make_shared<PWImageShape>(pngOf({30, 20})));
             auto b = add(std::make_shared<PWImageShape>(pngOf({30, 20})));
             // Two images of the same pixel size with only the first resized, so the selection's
             // sizes differ.
             a->setSize(QSizeF(1234.5, 999.9));
             return QList<Ref<PWDrawableObject>>{a, b};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole selection with this case's objects; objects of earlier cases stay on
        // the layer but are no longer selected.
        layer->exchangeSelectionWithObjectsFromArray(c.make());
        settle();
        // Guards against a vacuous pass: with no pane installed clippedTexts would find nothing to
        // report.
        ASSERT_FALSE(tab->installedSubcontrollers().isEmpty());
        // Each clipped text becomes its own failure rather than stopping at the first, so one run
        // lists every control that does not fit.
        for (const QString& clip : quillory::test::clippedTexts(view, visibleWidth(view)))
            ADD_FAILURE() << clip.toStdString();
    }

    // The slice pane.
    drawing->addLayer(std::make_shared<VNQLSlicesLayer>());
    // Looks up the slices layer just added; the assertion stops the test if none is found.
    Ref<VNQLSlicesLayer> slices = slicesLayer(*drawing);
    ASSERT_TRUE(slices);
    auto slice = std::make_shared<PWXSlice>();
    slice->setBounds(big);
    slice->setTitle(QStringLiteral("Harbour"));
    slices->addSlice(slice);
    slices->selectSlice(slice, false);
    // Making the slices layer active, with one slice selected, is what brings the slice pane into
    // the tab.
    drawing->setActiveLayer(slices);
    settle();
    // Prefixed "slice: " so these failures are told apart from the object cases above.
    for (const QString& clip : quillory::test::clippedTexts(view, visibleWidth(view)))
        ADD_FAILURE() << "slice: " << clip.toStdString();
}

TEST_P(PaneLayoutTest, LayersPanelShowsItsWholeTextAtTheSidebarsNarrowestWidth)
{
    // Three small rectangles at x = 0, 10 and 20 give the layer content before the controller is
    // made.
    for (int i = 0; i < 3; ++i)
        add(PWRoundRectShape::roundRectShapeWithRect(QRectF(10 * i, 0, 40, 40), 4));
    auto controller = std::make_shared<VNQLLayersController>();
    QWidget* view = controller->view();
    view->resize(int(RVCartavelDocument::kSidebarMinimumSize), 900);
    view->show();
    controller->setDrawing(drawing);
    settle();
    // clippedTexts appends every text it examined to this list, clipped or not.
    QStringList checked;
    for (const QString& clip : quillory::test::clippedTexts(view, visibleWidth(view), &checked))
        ADD_FAILURE() << clip.toStdString();
    // Proves the check reached the layer rows: the layer name set in SetUp must be among the texts
    // examined.
    EXPECT_TRUE(checked.contains(QStringLiteral("Graph Paper"))) << qPrintable(checked.join(u'|'));
}

TEST_P(PaneLayoutTest, NumberFieldsFittedToARangeShowItsWidestValues)
{
    // low and high bound the value, digits is the decimals shown, unit says whether a unit suffix
    // follows, and widest is the text the field must show whole; e.g. -360 to 360 with two digits
    // gives "-359.99".
    struct Case {
        double low, high;
        int digits;
        bool unit;
        const char* widest;
    };
    const Case cases[] = {
        {-360, 360, 2, false, "-359.99"}, {0, 1, 2, true, "0.99cm"},        {-10, 10, 2, true, "-9.99cm"},
        {-1, 1, 2, false, "-0.99"},       {0, 100, 2, false, "99.99"},      {0, 100, 2, false, "100"},
        {0, 50, 0, false, "49"},          {0, 5000, 2, false, "-4,999.99"}, // past a thousand the field keeps its usual
                                                                            // width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widest);
        std::unique_ptr<pf::View> pane(VNQLPaneControls::makePaneView());
        pf::TextField* field = VNQLPaneControls::numberField(nullptr, QStringLiteral("noAction:"));
        // Taken before fitting, so EXPECT_LE below shows fitting never widens a field past its
        // usual width.
        const int usual = field->width();
        VNQLPaneControls::fitFieldToRange(field, c.low, c.high, c.digits, c.unit);
        VNQLPaneControls::addRow(pane.get(), QStringLiteral("Value:"),
                                 {field, VNQLPaneControls::stepper(nullptr, QStringLiteral("noAction:"))});
        VNQLPaneControls::finish(pane.get());
        // Laid out at the sidebar's minimum width and the pane's own minimum height.
        pane->resize(int(RVCartavelDocument::kSidebarMinimumSize), pane->minimumHeight());
        pane->show();
        // With the formatter removed the string is shown exactly as given rather than reformatted
        // from a number.
        field->setFormatter(nullptr);
        field->setStringValue(QString::fromUtf8(c.widest));
        settle();
        EXPECT_LE(field->width(), usual);
        for (const QString& clip : quillory::test::clippedTexts(pane.get()))
            ADD_FAILURE() << clip.toStdString();
    }
}

// One renderer of every kind the Style tab has a pane for; the groups hold a child each, and
// the plain stroke and fill cast shadows so the shadow controls show.
QList<Ref<PWRasterizer>> everyComponentKind()
{
    auto stroke = std::make_shared<PWStroke>();
    stroke->setShadow(std::make_shared<pf::Shadow>());
    // Not one of the presets: its menu shows "Other (7.0pt)".
    stroke->setWidth(7.0);
    auto fill = std::make_shared<PWFill>();
    fill->setShadow(std::make_shared<pf::Shadow>());
    auto group = std::make_shared<PWRastGroup>();
    group->addRenderer(std::make_shared<PWFill>());
    auto gloom = std::make_shared<PWGloomGroup>();
    gloom->addRenderer(std::make_shared<PWStroke>());
    auto blur = std::make_shared<PWCIFilterTypeBlurGroup>();
    blur->addRenderer(std::make_shared<PWFill>());
    auto repeat = std::make_shared<PWRepeatTransformGroup>();
    repeat->addRenderer(std::make_shared<PWRoughStroke>());
    // Eighteen renderers, one of each kind; the style test adds them to one style in this order.
    return {fill,
            std::make_shared<PWGradientFill>(),
            std::make_shared<PWHatching>(),
            std::make_shared<PWTilingFill>(),
            std::make_shared<PWFillPattern>(),
            std::make_shared<PWZigZagFill>(),
            group,
            gloom,
            blur,
            repeat,
            stroke,
            std::make_shared<PWArrowStroke>(),
            std::make_shared<PWRoughStroke>(),
            std::make_shared<PWZigZagStroke>(),
            std::make_shared<PWXTaggedStroke>(),
            std::make_shared<PWXTaperedStroke>(),
            std::make_shared<PWPathDecorator>(),
            std::make_shared<PWImageAdornment>()};
}

TEST_P(PaneLayoutTest, StylePanesShowTheirWholeTextAtTheSidebarsNarrowestWidth)
{
    // The library registry is reset and its shim made the shared style registry for this test; the
    // previous registry is kept so it can be put back after.
    PWXLibrary::resetRegistryForTesting();
    const Ref<PWStyleRegistry> previousRegistry = PWStyleRegistry::sharedRegistry();
    PWStyleRegistry::setSharedRegistry(PWXLibraryRegistryShim::shim());
    {
        // The braces end the editor's life before the shared registry and the library registry are
        // restored below.
        auto editor = std::make_shared<VNQLStyleEditorController>();
        QWidget* view = editor->view();
        view->resize(int(RVCartavelDocument::kSidebarMinimumSize), 900);
        view->show();
        editor->setDrawing(drawing);
        auto style = std::make_shared<PWStyle>();
        style->setName(QStringLiteral("Harbour Wall Outline"));
        for (const auto& renderer : everyComponentKind())
            style->addRenderer(renderer);
        layer->exchangeSelectionWithObjectsFromArray(
            {add(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 60, 40), style))});
        settle();

        // A set of class names, so several panes of one kind count once; the list below checks
        // that each expected kind appears, not how many.
        QSet<QString> kinds;
        for (VNQLStyleComponentController* pane : editor->subcontrollers())
            kinds.insert(pane->className());
        for (const char* kind :
             {"VNQLStyleEditSub_PWStroke", "VNQLStyleEditSub_PWArrowStroke", "VNQLStyleEditSub_PWRoughStroke",
              "VNQLStyleEditSub_PWZigZagStroke", "VNQLStyleEditSub_PWXTaggedStroke",
              "VNQLStyleEditSub_PWXTaperedStroke", "VNQLStyleEditSub_PWFill", "VNQLStyleEditSub_PWGradientFill",
              "VNQLStyleEditSub_PWHatching", "VNQLStyleEditSub_PWTilingFill", "VNQLStyleEditSub_PWFillPattern",
              "VNQLStyleEditSub_PWZigZagFill", "VNQLStyleEditSub_PWGloomGroup",
              "VNQLStyleEditSub_PWCIFilterTypeBlurGroup", "VNQLStyleEditSub_PWRepeatTransformGroup",
              "VNQLStyleEditSub_PWPathDecorator", "VNQLStyleEditSub_PWImageAdornment", "VNQLStyleComponentPlaceholder"})
            EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;

        // The stack is as tall as its panes: show it all at the sidebar's width.
        view->resize(view->width(), std::max(900, view->sizeHint().height()));
        settle();
        // The header against the tab's width, the panes against the room their scroll view shows.
        QStringList checked;
        for (const QString& clip : quillory::test::clippedTexts(view, view->width()))
            ADD_FAILURE() << clip.toStdString();
        // The assertion stops the test if the tab has no scroll area, since the pane check below
        // measures against its viewport.
        auto* scroll = view->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        for (const QString& clip :
             quillory::test::clippedTexts(scroll->viewport(), scroll->viewport()->width(), &checked))
            ADD_FAILURE() << clip.toStdString();
        // "Square" must be among the texts examined, showing the check reached into the panes
        // inside the scroll view.
        EXPECT_TRUE(checked.contains(QStringLiteral("Square"))) << qPrintable(checked.join(u'|'));
        // A width without a preset: whole, or shortened with the whole in its tool tip.
        bool otherShown = false;
        // Every pop-up in the tab is searched; otherShown ends as the verdict of the last one
        // whose selected item has that title, and stays false if none has.
        for (auto* popUp : view->findChildren<pf::PopUpButton*>())
            if (popUp->titleOfSelectedItem() == QStringLiteral("Other (7.0pt)"))
                otherShown = popUp->displayedTitle() == popUp->titleOfSelectedItem()
                    || popUp->toolTip() == popUp->titleOfSelectedItem();
        EXPECT_TRUE(otherShown);

        // Two objects of different styles: the header says so, whole.
        layer->exchangeSelectionWithObjectsFromArray(
            {add(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 60, 40), style)),
             add(PWDrawableShape::drawableShapeWithRect(QRectF(80, 0, 60, 40)))});
        settle();
        checked.clear();
        for (const QString& clip : quillory::test::clippedTexts(view, view->width(), &checked))
            ADD_FAILURE() << clip.toStdString();
        EXPECT_TRUE(checked.contains(QStringLiteral("Multiple Styles"))) << qPrintable(checked.join(u'|'));
        // Hidden before the editor is destroyed at the end of the block.
        view->hide();
    }
    PWStyleRegistry::setSharedRegistry(previousRegistry);
    PWXLibrary::resetRegistryForTesting();
    // Clears the preference stored under kVNQLStyleEditorCollapseState so later tests start
    // without what this one left there.
    pf::UserDefaults::standard().removeObjectForKey(kVNQLStyleEditorCollapseState);
}

TEST_P(PaneLayoutTest, TextPaneShowsItsWholeTextAtTheSidebarsNarrowestWidth)
{
    auto tab = std::make_shared<VNQLTextController>();
    QWidget* view = tab->view();
    view->resize(int(RVCartavelDocument::kSidebarMinimumSize), 1200);
    view->show();
    tab->setDrawing(drawing);
    auto style = std::dynamic_pointer_cast<PWStyle>(PWStyle::defaultTextStyle()->mutableCopy());
    auto text = add(PWTextShape::textShapeWithRect(QRectF(20, 20, 300, 50), QStringLiteral("Harbour"), style));
    layer->exchangeSelectionWithObjectsFromArray({text});
    settle();
    QStringList checked;
    for (const QString& clip : quillory::test::clippedTexts(view, visibleWidth(view), &checked))
        ADD_FAILURE() << clip.toStdString();
    // More than five texts must be examined, so a pane that failed to fill would not pass on a
    // handful of labels.
    EXPECT_GT(checked.size(), 5) << qPrintable(checked.join(u'|'));
    // The font and face menus shorten a long name in the middle and give it whole in a tool tip.
    int fontMenus = 0;
    for (auto* popUp : view->findChildren<pf::PopUpButton*>()) {
        // The font and face pop-ups are told apart from the others by their middle-truncating line
        // break mode; exactly two must be found.
        if (popUp->cell()->lineBreakMode() != pf::LineBreakByTruncatingMiddle)
            continue;
        ++fontMenus;
        EXPECT_FALSE(popUp->titleOfSelectedItem().isEmpty());
        // The tool tip must match the selected title in full, whether or not the button shortens
        // it.
        EXPECT_EQ(popUp->toolTip(), popUp->titleOfSelectedItem());
    }
    EXPECT_EQ(fontMenus, 2);
}

// Names each instantiation from the family without spaces and the size as an integer, e.g. "DejaVu
// Sans" at 11 gives DejaVuSans_11; gtest names must be identifiers, and the truncation keeps them
// unique only because every size listed is whole.
INSTANTIATE_TEST_SUITE_P(DesktopFonts, PaneLayoutTest, ::testing::ValuesIn(kDesktopFonts), [](const auto& info) {
    return QString::fromLatin1(info.param.family).remove(u' ').toStdString() + "_"
        + std::to_string(int(info.param.size));
});

} // namespace
