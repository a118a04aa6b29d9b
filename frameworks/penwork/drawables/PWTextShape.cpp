/*
 * Implements the text shape. It registers the shape's properties, methods and class settings,
 * keeps its text, attributes, clip flag, layout mode and runs in m_content, and sends each content
 * setter through changeText. Every such change registers undo, is announced as a geometry change
 * and refits a growing box. Drawing, bounds and overflow use the style's text adornment when there
 * is one, otherwise a plain layout built from the attributes and cached in m_plainLayouts. A
 * growing box is resized to its unwrapped text with the aligned point of its top edge held still,
 * and the grows flag is archived only when set.
 */
#include "frameworks/penwork/drawables/PWTextShape.h"

#include "frameworks/penwork/support/PWClassSettings.h"

#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/support/RVUndoManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/graphics/GraphicsContext.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTextDocument>

#include <atomic>
#include <cmath>

namespace {

const QString kArchivePrefix = QStringLiteral("pw_textShape");
// Written only for text that grows, so a file without it keeps every box as stored.
const QString kGrowsWithTextKey = QStringLiteral("pw_textShape_growsWithText");

// These two settings live only in process-wide atomics. The three below are read through
// PWClassSettings under their keys, with these variables as the fallback.
std::atomic<bool> s_allowsGraphicStyle{true};
std::atomic<bool> s_showsOverflowIndicator{true};
// The user-defaults keys of the class settings; the variables are their defaults.
const QString kAllowsInlineImagesKey = QStringLiteral("PWTextShapeAllowsInlineImages");
const QString kReturnInsertsNewlineKey = QStringLiteral("PWTextShapeReturnInsertsNewline");
const QString kStartEditingOnCreationKey = QStringLiteral("PWTextShapeStartEditingOnObjectCreation");
std::atomic<bool> s_allowsInlineImages{false};
std::atomic<bool> s_returnInsertsNewline{true};
std::atomic<bool> s_startEditingOnCreation{true};

// Adapts a static getter or setter to a class method; the setter reads only the first argument.
pf::Class::ClassMethod boolGetter(bool (*getter)())
{
    return [getter](const pf::Class&, const QVariantList&) { return QVariant(getter()); };
}

pf::Class::ClassMethod boolSetter(void (*setter)(bool))
{
    return [setter](const pf::Class&, const QVariantList& args) {
        setter(pf::variantToBool(args.value(0)));
        return QVariant();
    };
}

} // namespace

// PWTextShape --------------------------------------------------------------------------------

PF_DEFINE_CLASS(PWTextShape, PWDrawableShape)
{
    b.protocol(pf::kCodingProtocol);
    b.property("text", &PWTextShape::text, &PWTextShape::setText);
    b.property("textAttributes", &PWTextShape::textAttributes, &PWTextShape::setTextAttributes);
    b.property("clipsToPath", &PWTextShape::clipsToPath, &PWTextShape::setClipsToPath);
    b.property("layoutMode", &PWTextShape::layoutMode, &PWTextShape::setLayoutMode);
    b.property("growsWithText", &PWTextShape::growsWithText, &PWTextShape::setGrowsWithText);
    b.property("textAdornment", &PWTextShape::textAdornment);
    // textAdornment is derived from the style, so observers of it are notified when the style
    // changes.
    b.keyPathsAffecting("textAdornment", {"style"});
    b.method(
        "commitEditedText:",
        std::function<QVariant(PWTextShape&, const QVariantList&)>([](PWTextShape& object, const QVariantList& args) {
            object.commitEditedText(args.value(0).toString());
            return QVariant();
        }));
    // Runs cross the property interface in archived form. Reading back goes through
    // runsFromArchive and setTextRuns, so malformed entries are dropped and runs are clipped to
    // the text.
    b.property("textRuns", std::function<QVariant(const PWTextShape&)>([](const PWTextShape& object) {
                   return QVariant(pwtext::archivableRuns(object.textRuns()));
               }),
               std::function<void(PWTextShape&, const QVariant&)>([](PWTextShape& object, const QVariant& value) {
                   object.setTextRuns(pwtext::runsFromArchive(value.toList()));
               }));
    b.classMethod("allowsGraphicStyle", boolGetter(&PWTextShape::allowsGraphicStyle));
    b.classMethod("setAllowsGraphicStyle:", boolSetter(&PWTextShape::setAllowsGraphicStyle));
    b.classMethod("showsTextOverflowIndicator", boolGetter(&PWTextShape::showsTextOverflowIndicator));
    b.classMethod("setShowsTextOverflowIndicator:", boolSetter(&PWTextShape::setShowsTextOverflowIndicator));
    b.classMethod("allowsInlineImages", boolGetter(&PWTextShape::allowsInlineImages));
    b.classMethod("setAllowsInlineImages:", boolSetter(&PWTextShape::setAllowsInlineImages));
    b.classMethod("returnInsertsNewline", boolGetter(&PWTextShape::returnInsertsNewline));
    b.classMethod("setReturnInsertsNewline:", boolSetter(&PWTextShape::setReturnInsertsNewline));
    b.classMethod("startEditingOnObjectCreation", boolGetter(&PWTextShape::startEditingOnObjectCreation));
    b.classMethod("setStartEditingOnObjectCreation:", boolSetter(&PWTextShape::setStartEditingOnObjectCreation));
    // A missing argument converts to 0, which acceptsLayoutMode accepts.
    b.classMethod("acceptsLayoutMode:", [](const pf::Class&, const QVariantList& args) {
        return QVariant(PWTextShape::acceptsLayoutMode(args.value(0).toInt()));
    });
    b.classMethod("displayName", [](const pf::Class&, const QVariantList&) {
        return QVariant(QCoreApplication::translate("PWTextShape", "Text"));
    });
}

bool PWTextShape::allowsGraphicStyle()
{
    return s_allowsGraphicStyle;
}
void PWTextShape::setAllowsGraphicStyle(bool allows)
{
    s_allowsGraphicStyle = allows;
}
bool PWTextShape::showsTextOverflowIndicator()
{
    return s_showsOverflowIndicator;
}
void PWTextShape::setShowsTextOverflowIndicator(bool shows)
{
    s_showsOverflowIndicator = shows;
}
bool PWTextShape::allowsInlineImages()
{
    return PWClassSettings::flag(kAllowsInlineImagesKey, s_allowsInlineImages);
}
void PWTextShape::setAllowsInlineImages(bool allows)
{
    PWClassSettings::setFlag(kAllowsInlineImagesKey, allows);
}
bool PWTextShape::returnInsertsNewline()
{
    return PWClassSettings::flag(kReturnInsertsNewlineKey, s_returnInsertsNewline);
}
void PWTextShape::setReturnInsertsNewline(bool inserts)
{
    PWClassSettings::setFlag(kReturnInsertsNewlineKey, inserts);
}
bool PWTextShape::startEditingOnObjectCreation()
{
    return PWClassSettings::flag(kStartEditingOnCreationKey, s_startEditingOnCreation);
}
void PWTextShape::setStartEditingOnObjectCreation(bool starts)
{
    PWClassSettings::setFlag(kStartEditingOnCreationKey, starts);
}

PWTextShape::PWTextShape() = default;

// Copies content and the grows flag; m_plainLayouts is default-constructed, so the copy starts
// with an empty layout cache.
PWTextShape::PWTextShape(const PWTextShape& other)
    : PWDrawableShape(other), m_content(other.m_content), m_growsWithText(other.m_growsWithText)
{
}

// Normalizing makes a rectangle given by opposite corners in any order yield a positive size; the
// shape is placed at its centre.
pf::Ref<PWTextShape> PWTextShape::textShapeWithRect(const QRectF& rect, const QString& text, pf::Ref<PWStyle> style)
{
    auto shape = std::make_shared<PWTextShape>();
    const QRectF r = rect.normalized();
    shape->setLocation(r.center());
    shape->setSize(r.size());
    shape->setText(text);
    if (style)
        shape->setStyle(style);
    return shape;
}

// A locked shape keeps its flag. Undo records the old value before the change, and turning growth
// on refits at once; turning it off leaves the box as it is, because fitBoxToText returns for a
// box that does not grow.
void PWTextShape::setGrowsWithText(bool grows)
{
    if (grows == m_growsWithText || !canEdit())
        return;
    registerUndo("setGrowsWithText:", m_growsWithText);
    setObservedValue(m_growsWithText, grows, "growsWithText");
    fitBoxToText();
}

// Lays the text out with wrapping off. Text measuring 40.2 by 14.5 gives a box of 42 by 15 (41 + 1
// wide, 15 tall).
QSizeF PWTextShape::sizeFittingText() const
{
    PWTextFormat format = textFormat();
    if (m_content.text.isEmpty() || format.layoutMode != PWTextFormat::LayoutInBox)
        return size();
    format.wrapsLines = false;
    PWTextLayout layout(m_content.text, format);
    layout.layOutInBox(size());
    // When the layout holds no lines, the box keeps its own size.
    if (layout.lineCount() == 0)
        return size();
    // A point to spare keeps rounding from wrapping the last word when lines do wrap.
    return QSizeF(std::ceil(layout.textWidth()) + 1.0, std::ceil(layout.textHeight()));
}

// Only a growing, editable box is refitted, and only when its size changes by more than 1e-6.
// Example for right-aligned text shrinking from 100 to 60 wide: the point (100, 0) before and (60,
// 0) after are both mapped to the container, and the location moves by their difference, so the
// top-right corner stays put.
void PWTextShape::fitBoxToText()
{
    if (!m_growsWithText || !canEdit())
        return;
    const QSizeF old = size();
    const QSizeF fitting = sizeFittingText();
    if (std::abs(fitting.width() - old.width()) < 1e-6 && std::abs(fitting.height() - old.height()) < 1e-6)
        return;
    // The point of the top edge the alignment holds to stays where it is.
    double along = 0.0;
    const int alignment = textFormat().alignment;
    if (alignment == PWTextFormat::AlignRight)
        along = 1.0;
    else if (alignment == PWTextFormat::AlignCentre)
        along = 0.5;
    // Both points are taken through the box transform and then out of the container's, into the
    // space the location is measured in.
    const QTransform fromContainer = containerTransform().inverted();
    const QPointF before = (pwtext::boxTransform(*this) * fromContainer).map(QPointF(along * old.width(), 0.0));
    setSize(fitting);
    const QPointF after = (pwtext::boxTransform(*this) * fromContainer).map(QPointF(along * size().width(), 0.0));
    setLocation(location() + (before - after));
}

// Widens the frame only for in-box text that is not clipped and overflows a box of positive size.
// The glyph rectangle, in box coordinates, is rescaled to the unit square centred on the origin.
// Example: a 100 by 50 box with glyphs at (0, 0, 150, 20) gives (-0.5, -0.5, 1.5, 0.4), which is
// united with the frame.
QRectF PWTextShape::handleFrame() const
{
    const QRectF box = PWDrawableShape::handleFrame();
    const QSizeF extent = size();
    const PWTextFormat format = textFormat();
    if (m_content.text.isEmpty() || clipsToPath() || format.layoutMode != PWTextFormat::LayoutInBox
        || !(extent.width() > 0.0) || !(extent.height() > 0.0))
        return box;
    PWTextLayout layout(m_content.text, format);
    layout.layOutInBox(extent);
    if (!layout.overflowsBox())
        return box;
    const QRectF glyphs = layout.glyphs().boundingRect();
    if (glyphs.isEmpty())
        return box;
    // From the box's coordinates ((0, 0) its top-left) to the unit square's.
    const QRectF inUnit(glyphs.x() / extent.width() - 0.5, glyphs.y() / extent.height() - 0.5,
                        glyphs.width() / extent.width(), glyphs.height() / extent.height());
    return box.united(inUnit);
}

void PWTextShape::mouseDraggedAtPoint(const QPointF& point, int part, bool controlFlag)
{
    // Parts from kTopLeftHandle to kLeftHandle are resize handles. Growth stops, with its own undo
    // entry, before the base class applies the drag.
    if (part >= kTopLeftHandle && part <= kLeftHandle)
        setGrowsWithText(false);
    PWDrawableShape::mouseDraggedAtPoint(point, part, controlFlag);
}

void PWTextShape::styleDidChange(PWStyle& style, const QString& keyPath)
{
    PWDrawableShape::styleDidChange(style, keyPath);
    // The style may change the font or alignment, so a growing box refits.
    fitBoxToText();
}

// A locked shape changes nothing and records no undo. The refit comes after the change because
// sizeFittingText reads the new content.
void PWTextShape::changeText(const QString& key, const QString& setter, const QVariant& oldValue,
                             const std::function<void()>& change)
{
    if (!canEdit())
        return;
    registerUndo(setter, oldValue);
    // The text's area is part of the bounds: the old and the new area are redrawn, and the
    // container learns of the new bounds.
    performGeometryChange(key, change);
    fitBoxToText();
}

// The plain text's area is added only when there is no adornment; the computed result is cached.
QRectF PWTextShape::bounds() const
{
    if (hasCachedBounds())
        return cachedBounds();
    QRectF result = PWDrawableShape::bounds();
    if (!textAdornment() && !m_content.text.isEmpty())
        result = pwtext::withPlainTextBounds(result, plainLayout(), *this, clipsTextToPath());
    setCachedBounds(result);
    return result;
}

void PWTextShape::setText(const QString& text)
{
    // An unchanged value returns early here, and in the setters below, so it leaves no undo step.
    if (text == m_content.text)
        return;
    changeText("text", "setText:", m_content.text, [&] { m_content.text = text; });
}

void PWTextShape::setTextAttributes(const QVariantMap& attributes)
{
    if (attributes == m_content.attributes)
        return;
    changeText("textAttributes", "setTextAttributes:", m_content.attributes,
               [&] { m_content.attributes = attributes; });
}

void PWTextShape::setClipsToPath(bool clips)
{
    if (clips == m_content.clipsToPath)
        return;
    changeText("clipsToPath", "setClipsToPath:", m_content.clipsToPath, [&] { m_content.clipsToPath = clips; });
}

void PWTextShape::setLayoutMode(int mode)
{
    // Refused (negative) or unchanged modes are ignored.
    if (!acceptsLayoutMode(mode) || mode == m_content.layoutMode)
        return;
    changeText("layoutMode", "setLayoutMode:", m_content.layoutMode, [&] { m_content.layoutMode = mode; });
}

pf::Ref<PWTextAdornment> PWTextShape::textAdornment() const
{
    return pwtext::textAdornmentInStyle(style().get());
}

bool PWTextShape::validateStyle(QVariant* value, pf::Error* error)
{
    if (!PWDrawableObject::validateStyle(value, error))
        return false;
    // Rejects, with an error, only a style that has graphics while graphic styles are disallowed.
    if (!allowsGraphicStyle() && value && pwtext::styleHasGraphics(pf::objectCast<PWStyle>(*value).get()))
        return pf::fail(
            error,
            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                            QCoreApplication::translate("PWTextShape", "Text cannot take a graphic style.")));
    return true;
}

void PWTextShape::setStyle(pf::Ref<PWStyle> style)
{
    // Unlike validateStyle, this drops a refused graphic style silently and reports nothing.
    if (!allowsGraphicStyle() && pwtext::styleHasGraphics(style.get()))
        return;
    PWDrawableShape::setStyle(std::move(style));
    fitBoxToText();
}

namespace {

// The plain drawing's format: the attributes' look, laid out as the shape says (modes beyond
// the known ones go in the box).
PWTextFormat plainFormat(const QVariantMap& attributes, int mode, const PWTextRuns& runs)
{
    // Modes outside LayoutInBox through LayoutCentredOnPath fall back to LayoutInBox. A mode above
    // LayoutCentredOnPath is accepted by acceptsLayoutMode, so it is stored, yet it is drawn in
    // the box.
    PWTextFormat format = PWTextFormat::fromAttributes(attributes);
    format.runs = runs;
    format.layoutMode = mode >= PWTextFormat::LayoutInBox && mode <= PWTextFormat::LayoutCentredOnPath
        ? mode
        : PWTextFormat::LayoutInBox;
    return format;
}

} // namespace

PWTextFormat PWTextShape::textFormat() const
{
    // The adornment supplies the look and the layout mode for this shape; the runs are always the
    // shape's own.
    if (const pf::Ref<PWTextAdornment> adornment = textAdornment()) {
        PWTextFormat format = adornment->format();
        format.layoutMode = adornment->layoutModeForObject(*this);
        format.runs = m_content.runs;
        return format;
    }
    return plainFormat(m_content.attributes, m_content.layoutMode, m_content.runs);
}

bool PWTextShape::textOverflows() const
{
    if (const pf::Ref<PWTextAdornment> adornment = textAdornment())
        return adornment->textOverflowsForObject(*this);
    return plainLayout().overflowsBox();
}

QRectF PWTextShape::editingFrame() const
{
    return QRectF(QPointF(), size());
}

QTransform PWTextShape::editingTransform() const
{
    return pwtext::boxTransform(*this);
}

std::unique_ptr<QTextDocument> PWTextShape::editingDocument() const
{
    const PWTextFormat format = textFormat();
    // Lines wrap at the box width only when the format wraps and the box does not grow; otherwise
    // a width of zero is passed.
    const bool wraps = format.wrapsLines && !m_growsWithText;
    return pwtext::editingDocument(m_content.text, format, wraps ? size().width() : 0.0);
}

void PWTextShape::commitEditedText(const QString& text)
{
    // Keeps the stored runs at their positions, clipped to the new text's length.
    commitEditedText(text, pwtext::runsFittingLength(m_content.runs, int(text.size())));
}

void PWTextShape::commitEditedText(const QString& text, const PWTextRuns& runs)
{
    const PWTextRuns fitting = pwtext::runsFittingLength(runs, int(text.size()));
    // Clipping first lets the comparison with the stored runs match: unchanged text and runs, or a
    // locked shape, do nothing.
    if ((text == m_content.text && fitting == m_content.runs) || !canEdit())
        return;
    // Groups setText and setTextRuns into one undo step named Typing; without an undo manager both
    // still apply.
    RVUndoManager* manager = undoManager();
    if (manager)
        manager->beginUndoGrouping();
    setText(text);
    // Must follow setText, because setTextRuns clips against the text already stored.
    setTextRuns(fitting);
    if (manager) {
        manager->setActionName(QCoreApplication::translate("PWTextShape", "Typing"));
        manager->endUndoGrouping();
    }
}

void PWTextShape::setTextRuns(const PWTextRuns& runs)
{
    const PWTextRuns fitting = pwtext::runsFittingLength(runs, int(m_content.text.size()));
    if (fitting == m_content.runs)
        return;
    // The old runs go to undo in the archived variant form that the textRuns property reads back.
    changeText("textRuns", "setTextRuns:", QVariant(pwtext::archivableRuns(m_content.runs)),
               [&] { m_content.runs = fitting; });
}

void PWTextShape::convertRunFonts(const std::function<QFont(const QFont&)>& convert)
{
    if (!m_content.runs.isEmpty())
        setTextRuns(pwtext::convertedRuns(m_content.runs, convert));
}

void PWTextShape::drawContentWithStyle(PWStyle* style)
{
    // An invisible shape draws nothing. A ghosted shape, or one with no current context, draws its
    // style but neither text nor indicator.
    if (!visible())
        return;
    PWDrawableShape::drawContentWithStyle(style);
    if (ghosted() || !pf::GraphicsContext::current())
        return;
    // An adornment in the style drew the text with the style; without one the plain drawing
    // shows it.
    const pf::Ref<PWTextAdornment> adornment = pwtext::textAdornmentInStyle(style);
    if (!adornment)
        drawPlainText();
    drawOverflowIndicator(adornment.get());
}

void PWTextShape::drawPlainText()
{
    if (m_content.text.isEmpty())
        return;
    pwtext::drawPlainLayout(plainLayout(), *this, m_content.clipsToPath);
}

PWTextLayout PWTextShape::plainLayout() const
{
    // The cache answers the layout for this text, format and object.
    return m_plainLayouts.layoutForObject(
        m_content.text, plainFormat(m_content.attributes, m_content.layoutMode, m_content.runs), *this);
}

void PWTextShape::drawOverflowIndicator(const PWTextAdornment* adornment)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    // Drawn only to the screen, only when the class setting is on, and only for non-empty text.
    if (!context || !showsTextOverflowIndicator() || !context->isDrawingToScreen() || m_content.text.isEmpty())
        return;
    const QSizeF box = size();
    if (!(box.width() > 0.0) || !(box.height() > 0.0))
        return;
    const PWTextLayout layout = adornment ? adornment->layoutForObject(*this) : plainLayout();
    // Only an in-box layout that overflows gets the mark.
    if (layout.layoutMode() != PWTextFormat::LayoutInBox || !layout.overflowsBox())
        return;
    // The saver restores the painter state once the transform below is changed.
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    // Prepending the box transform lets the indicator be drawn in box coordinates, with (0, 0) at
    // the top-left.
    painter.setTransform(pwtext::boxTransform(*this) * painter.transform());
    pwtext::drawOverflowIndicator(painter, box);
}

QStringList PWTextShape::searchableStrings() const
{
    QStringList strings = PWDrawableShape::searchableStrings();
    if (!m_content.text.isEmpty())
        strings << m_content.text;
    return strings;
}

QString PWTextShape::displayName() const
{
    return displayNameForClass(objClass());
}

pf::Ref<pf::Object> PWTextShape::copy() const
{
    return std::make_shared<PWTextShape>(*this);
}

void PWTextShape::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWDrawableShape::encodeWithCoder(coder);
    m_content.encode(coder, kArchivePrefix);
    // Written only when true, so a shape with the key absent reads back as not growing.
    if (m_growsWithText)
        coder.encodeBool(true, kGrowsWithTextKey);
}

void PWTextShape::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWDrawableShape::initWithCoder(coder);
    m_content.decode(coder, kArchivePrefix, &PWTextShape::acceptsLayoutMode, 0);
    // The stored box is kept as it is: it fitted the text when it was written.
    m_growsWithText = coder.containsValueForKey(kGrowsWithTextKey) && coder.decodeBool(kGrowsWithTextKey);
}
