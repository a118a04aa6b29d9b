/*
 * Draws an icon over a label. The frame splits into a title strip at the bottom, frame height / (6
 * × lineCount()) high, and a square image area above it that holds the icon, or a dashed
 * placeholder, plus an optional badge. Title attributes are cached separately for the highlighted
 * and plain states. These caches are dropped when the colours, line count, enabled state or frame
 * size change. Editing puts the field editor over the label while drawing shows only a focus ring
 * there; endEditing clears the editing flag.
 */
#include "widgets/RVLabelledIconCell.h"

#include "frameworks/penwork/geometry/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/graphics/Shadow.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/SystemColor.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Window.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

PF_DEFINE_CLASS(RVLabelledIconCell, pf::ActionCell)
{
}

namespace {

bool isInMainWindow(const pf::View* view)
{
    // A view with no window counts as not in the main window, so its highlight is grey.
    if (!view || !view->window())
        return false;
    // A pf::Window reports whether it is the main window; any other window counts when it is
    // active.
    if (auto* window = qobject_cast<pf::Window*>(view->window()))
        return window->isMainWindow();
    return view->window()->isActiveWindow();
}

QRectF squareCentredIn(const QRectF& area)
{
    // Returns the largest square that fits, centred; a negative area size gives an empty square at
    // the centre.
    const double side = std::max(0.0, std::min(area.width(), area.height()));
    QRectF square(0, 0, side, side);
    square.moveCenter(area.center());
    return square;
}

QFont fontOf(const QVariantMap& attributes)
{
    // Uses the attributes' font, or else the 12-point system font.
    if (auto font = pf::fromVariant<pf::Ref<pf::Font>>(attributes.value(pf::kFontAttributeName)))
        return font->qFont();
    return pf::Font::systemFont(12).qFont();
}

} // namespace

RVLabelledIconCell::RVLabelledIconCell() : RVLabelledIconCell(QString())
{
}

RVLabelledIconCell::RVLabelledIconCell(const QString& text)
    : pf::ActionCell(text), mHighlightColour(pf::SystemColor::selectedTextBackground()),
      mTextBackgroundColour(pf::Color::white()), mHTextBackgroundColour(pf::SystemColor::selectedTextBackground())
{
    // Truncates in the middle by default; this mode is used when there is a single line.
    setLineBreakMode(pf::LineBreakByTruncatingMiddle);
    setTruncatesLastVisibleLine(true);
}

// mCachedBoundsSize and mEditingFrame are not copied either.
RVLabelledIconCell::RVLabelledIconCell(const RVLabelledIconCell& other)
    : pf::ActionCell(other), mBadgeImage(other.mBadgeImage), mScaling(other.mScaling), mTextLines(other.mTextLines),
      mHighlightColour(other.mHighlightColour), mTextBackgroundColour(other.mTextBackgroundColour),
      mHTextBackgroundColour(other.mHTextBackgroundColour), mIsEditing(other.mIsEditing)
{
    // The attribute caches start empty: the copy may be drawn at another size.
}

pf::Ref<pf::Cell> RVLabelledIconCell::copyCell() const
{
    auto copy = std::make_shared<RVLabelledIconCell>(*this);
    // The copy is detached from this cell's view.
    copy->setControlView(nullptr);
    return copy;
}

void RVLabelledIconCell::dropTitleAttributeCaches()
{
    mSelectedTextAttributesCache.clear();
    mUnselectedTextAttributesCache.clear();
}

void RVLabelledIconCell::setTextBackgroundColour(const pf::Color& colour)
{
    mTextBackgroundColour = colour;
    dropTitleAttributeCaches();
}

void RVLabelledIconCell::setTextBackgroundHighlightColour(const pf::Color& colour)
{
    mHTextBackgroundColour = colour;
    dropTitleAttributeCaches();
}

void RVLabelledIconCell::setNumberOfTextLines(unsigned lines)
{
    // An unchanged count keeps the caches.
    if (lines == mTextLines)
        return;
    mTextLines = lines;
    dropTitleAttributeCaches();
}

void RVLabelledIconCell::setIsEditing(bool editing)
{
    // Only sets the flag. The caches stay, since attributes are rebuilt uncached while editing.
    mIsEditing = editing;
}

void RVLabelledIconCell::setEnabled(bool enabled)
{
    // Caches are dropped only on a real change, because the text colour depends on the enabled
    // state.
    if (enabled != isEnabled())
        dropTitleAttributeCaches();
    pf::ActionCell::setEnabled(enabled);
}

// --- Geometry

QRectF RVLabelledIconCell::titleRectForFrame(const QRectF& frame) const
{
    // A 120-point frame with one line gives a 20-point strip at its bottom; with two lines the
    // strip is 10.
    const double t = frame.height() / (lineCount() * 6.0);
    return QRectF(frame.x(), frame.y() + frame.height() - t, frame.width(), t);
}

QRectF RVLabelledIconCell::titleTextBoxForFrame(const QRectF& frame) const
{
    const QRectF title = titleRectForFrame(frame);
    const double t = title.height();
    // Insets the strip by 40% of its height at the sides and 7.5% at top and bottom: a 20-point
    // strip gives 8 and 1.5.
    return title.adjusted(0.4 * t, 0.075 * t, -0.4 * t, -0.075 * t);
}

QRectF RVLabelledIconCell::imageRectForFrame(const QRectF& frame) const
{
    const double t = titleRectForFrame(frame).height();
    // The image area is the frame above the strip, inset by 2 points.
    const QRectF area = QRectF(frame.x(), frame.y(), frame.width(), frame.height() - t).adjusted(2, 2, -2, -2);
    return squareCentredIn(area);
}

QRectF RVLabelledIconCell::badgeRectForFrame(const QRectF& frame) const
{
    const QRectF image = imageRectForFrame(frame);
    // A 16-point badge whose bottom-right corner sits 6.5 points inside the image's, so it
    // overlaps the icon's corner.
    return QRectF(image.right() - 22.5, image.bottom() - 22.5, 16, 16);
}

pf::Ref<pf::BezierPath> RVLabelledIconCell::titleHighlightPathForFrame(const QRectF& frame) const
{
    const QRectF title = titleRectForFrame(frame);
    // A radius of half the strip height gives fully rounded ends.
    const double radius = 0.5 * title.height();
    return pf::BezierPath::pathWithRoundedRect(title, radius, radius);
}

pf::Ref<pf::BezierPath> RVLabelledIconCell::imageHighlightPathForFrame(const QRectF& frame) const
{
    return pf::BezierPath::pathWithRoundedRect(imageRectForFrame(frame), 5, 5);
}

QRectF RVLabelledIconCell::titleRectForBounds(const QRectF& bounds) const
{
    // The base-class geometry hooks use the same rects as drawing.
    return titleTextBoxForFrame(bounds);
}

QRectF RVLabelledIconCell::imageRectForBounds(const QRectF& bounds) const
{
    return imageRectForFrame(bounds);
}

// --- Label

double RVLabelledIconCell::titleFontSizeForFrame(const QRectF& frame) const
{
    // 80% of the text box height, shared among the lines and clamped: a 17-point box with one line
    // gives 13.6.
    const double size = titleTextBoxForFrame(frame).height() * 0.8 / lineCount();
    return std::clamp(size, kMinimumFontSize, kMaximumFontSize);
}

bool RVLabelledIconCell::hasCachedTitleAttributes(bool highlighted) const
{
    // An empty map means no cached attributes.
    return !(highlighted ? mSelectedTextAttributesCache : mUnselectedTextAttributesCache).isEmpty();
}

QVariantMap RVLabelledIconCell::titleAttributesForFrame(const QRectF& frame)
{
    const bool highlighted = isHighlighted();
    QVariantMap& cache = highlighted ? mSelectedTextAttributesCache : mUnselectedTextAttributesCache;
    // While editing, the cache is neither read nor written, because editing uses black text.
    if (!mIsEditing && !cache.isEmpty())
        return cache;
    const double size = titleFontSizeForFrame(frame);
    const pf::Font font = highlighted ? pf::Font::boldSystemFont(size) : pf::Font::systemFont(size);
    auto paragraph = std::make_shared<pf::ParagraphStyle>();
    paragraph->setAlignment(pf::CenterTextAlignment);
    // A single line keeps the cell's line-break mode; more lines wrap at words.
    paragraph->setLineBreakMode(lineCount() == 1 ? lineBreakMode() : pf::LineBreakByWordWrapping);
    pf::Color colour;
    if (mIsEditing)
        colour = pf::Color::black();
    else if (isEnabled())
        colour = (highlighted ? mHTextBackgroundColour : mTextBackgroundColour).contrastingColor();
    else
        colour = pf::SystemColor::disabledControlText();
    const QVariantMap attributes{
        {pf::kFontAttributeName, pf::toVariant(std::make_shared<pf::Font>(font))},
        {pf::kParagraphStyleAttributeName, pf::toVariant(paragraph)},
        {pf::kForegroundColorAttributeName, pf::toVariant(std::make_shared<pf::Color>(colour))},
    };
    if (!mIsEditing)
        cache = attributes;
    return attributes;
}

pf::AttributedString RVLabelledIconCell::attributedTitleForFrame(const QRectF& frame)
{
    return pf::AttributedString(stringValue(), titleAttributesForFrame(frame));
}

unsigned RVLabelledIconCell::titleOptions() const
{
    return truncatesLastVisibleLine() ? kTitleOptionsTruncating : kTitleOptionsPlain;
}

pf::Ref<pf::BezierPath> RVLabelledIconCell::bezierPathForHighlightingLineFragmentRects(const QList<QRectF>& rects,
                                                                                       int count)
{
    auto path = pf::BezierPath::path();
    // Outlines only the first `count` rects, and never more than there are.
    for (int i = 0; i < std::min(count, int(rects.size())); ++i)
        path->appendRect(rects.at(i));
    return path;
}

// --- Drawing

void RVLabelledIconCell::drawTitle(const pf::AttributedString& title, const QRectF& rect, bool highlighted) const
{
    // Lays the title out with QTextLayout, up to lineCount() lines, outlines the used line rects
    // when highlighted, then draws the text upright in `rect`.
    if (title.isEmpty() || rect.isEmpty())
        return;
    const QVariantMap attributes = title.attributesAtIndex(0);
    const QFont font = fontOf(attributes);
    QColor colour = Qt::black;
    // Falls back to black when the attributes give no colour.
    if (auto c = pf::fromVariant<pf::Ref<pf::Color>>(attributes.value(pf::kForegroundColorAttributeName)))
        colour = c->qColor();
    const QString text = title.string();
    const unsigned allowed = lineCount();

    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // A word too long for the width is broken anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QRectF> used;
    struct Line {
        QTextLine line;
        QString elided; // set for a last line cut short
    };
    QList<Line> lines;
    double y = 0;
    const QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        // On the last allowed line, with text still left after it, the rest (whitespace
        // simplified) is elided in the middle to the width. With 2 lines allowed, this check fires
        // while `lines` holds 1 entry.
        if (unsigned(lines.size()) + 1 == allowed && line.textStart() + line.textLength() < text.size()) {
            // The last allowed line takes all that is left, cut in the middle.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append({line, metrics.elidedText(rest, Qt::ElideMiddle, rect.width())});
            // An elided line is outlined at the full width.
            used.append(QRectF(rect.x(), rect.y() + y, rect.width(), line.height()));
            break;
        }
        lines.append({line, {}});
        // Wrapped lines are outlined at their natural width, so the outline hugs the text.
        used.append(
            QRectF(rect.x() + line.naturalTextRect().x(), rect.y() + y, line.naturalTextWidth(), line.height()));
        y += line.height();
        // Stops at the limit even when the text ended exactly there.
        if (unsigned(lines.size()) >= allowed)
            break;
    }
    layout.endLayout();

    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    if (highlighted) {
        // Outlines at most kMaxOutlinedLineFragments lines.
        auto outline = bezierPathForHighlightingLineFragmentRects(used, kMaxOutlinedLineFragments);
        context->setStrokeColour(pf::Color::black());
        context->strokePath(*outline);
    }
    pf::Cell::drawUpright(rect, [&](QPainter& painter, const QRectF&) {
        painter.setPen(colour);
        painter.setFont(font);
        for (const Line& entry : lines) {
            // Wrapped lines draw from their own layout positions; elided ones are drawn as text in
            // a rect at the same y.
            if (entry.elided.isNull()) {
                entry.line.draw(&painter, QPointF(0, 0));
            } else {
                const QRectF lineRect(0, entry.line.position().y(), rect.width(), entry.line.height());
                painter.drawText(lineRect, Qt::AlignHCenter | Qt::AlignTop, entry.elided);
            }
        }
    });
}

void RVLabelledIconCell::drawImage(const pf::Image& image, const QRectF& rect, bool flipped,
                                   pf::ImageInterpolation quality, double fraction) const
{
    Q_UNUSED(flipped) // drawing respects the context's flipping and keeps the image upright
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    pf::GraphicsStateSaver saved(context);
    context->setImageInterpolation(quality);
    // Template images get a crisp white offset shadow with no blur behind them.
    if (image.isTemplate()) {
        pf::Shadow shadow;
        shadow.setShadowColor(pf::Color::white());
        shadow.setShadowOffset(QSizeF(1.5, -1.5));
        shadow.setShadowBlurRadius(0);
        context->setShadow(shadow);
    }
    // Drawn at half the given fraction while disabled.
    image.draw(*context, rect, {}, pf::CompositingOperation::SourceOver, isEnabled() ? fraction : fraction * 0.5, true);
}

QRectF RVLabelledIconCell::iconDrawingRectForFrame(const QRectF& frame) const
{
    const pf::Ref<pf::Image> icon = image();
    if (!icon)
        return {};
    const QRectF r = imageRectForFrame(frame).adjusted(2, 2, -2, -2);
    const QSizeF size = icon->size();
    // ProportionallyDown never enlarges: an icon smaller than the area in both directions is
    // centred at its own size. Otherwise the size, area and mode go to pw::ScaledRectForSize.
    if (mScaling == pf::ImageScaling::ProportionallyDown && r.width() > size.width() && r.height() > size.height())
        return pw::CentreRectInRect(QRectF(QPointF(0, 0), size), r);
    return pw::ScaledRectForSize(size, r, int(mScaling));
}

QRectF RVLabelledIconCell::labelRectForFrame(const QRectF& frame, double height) const
{
    const QRectF box = titleTextBoxForFrame(frame);
    QRectF rect(0, 0, box.width(), height);
    rect.moveCenter(box.center());
    // Up by one: towards the top in these flipped coordinates.
    rect.translate(0, -1);
    return rect;
}

void RVLabelledIconCell::drawInteriorWithFrame(const QRectF& frame, pf::View* view)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // A new frame size drops the cached fonts, which are sized from the frame.
    if (frame.size() != mCachedBoundsSize) {
        dropTitleAttributeCaches();
        mCachedBoundsSize = frame.size();
    }
    if (isHighlighted() && isEnabled()) {
        // The highlight colour is used only in the main window; elsewhere the highlight is light
        // grey.
        const pf::Color fill = isInMainWindow(view) ? mHighlightColour : pf::Color::withWhite(0.8);
        auto path = imageHighlightPathForFrame(frame);
        context->setFillColour(fill);
        context->fillPath(*path);
        path->setLineWidth(0.4);
        context->setStrokeColour(fill.shadowWithLevel(0.5));
        context->strokePath(*path);
    }

    const pf::Ref<pf::Image> icon = image();
    if (icon) {
        // The flipped argument is ignored by drawImage.
        drawImage(*icon, iconDrawingRectForFrame(frame), view && view->isFlipped(), pf::ImageInterpolation::High, 1.0);
        if (mBadgeImage)
            drawImage(*mBadgeImage, badgeRectForFrame(frame), view && view->isFlipped(), pf::ImageInterpolation::High,
                      0.67);
    } else {
        // With no icon, a translucent grey rounded rect with a thick dashed border, inset 5
        // points, marks the empty slot.
        const QRectF r = imageRectForFrame(frame).adjusted(5, 5, -5, -5);
        auto placeholder = pf::BezierPath::pathWithRoundedRect(r, 5, 5);
        context->setFillColour(pf::Color::lightGrey().colorWithAlphaComponent(0.33));
        context->fillPath(*placeholder);
        placeholder->setLineWidth(3);
        placeholder->setLineDash({10, 2}, 0);
        context->setStrokeColour(pf::Color::grey());
        context->strokePath(*placeholder);
    }

    if (isHighlighted()) {
        context->setFillColour(mHTextBackgroundColour);
        context->fillPath(*titleHighlightPathForFrame(frame));
    }
    // While editing, the field editor shows the text, so only a focus ring around the text box is
    // drawn and the label is skipped.
    if (mIsEditing) {
        auto ring = pf::BezierPath::pathWithRect(titleTextBoxForFrame(frame).adjusted(-1, -1, 1, 1));
        ring->setLineWidth(2);
        context->setStrokeColour(pf::SystemColor::keyboardFocusIndicator());
        context->strokePath(*ring);
        return;
    }
    const pf::AttributedString title = attributedTitleForFrame(frame);
    if (title.isEmpty())
        return;
    const QVariantMap attributes = title.attributesAtIndex(0);
    const double lineHeight = QFontMetricsF(fontOf(attributes)).height();
    // The label rect is lineCount() line-heights tall and centred on the text box, so a shorter
    // title still sits in the middle.
    const QRectF rect = labelRectForFrame(frame, lineCount() * lineHeight);
    const unsigned options = titleOptions();
    pf::Cell::drawUpright(
        rect, [&](QPainter& painter, const QRectF& local) { pf::StringDrawing::draw(painter, title, local, options); });
}

void RVLabelledIconCell::editWithFrame(const QRectF& frame, pf::View* view, pf::FieldEditor* editor,
                                       pf::FieldEditorDelegate* delegate, const pf::Event* event)
{
    Q_UNUSED(event)
    mIsEditing = true;
    setHighlighted(true);
    // Kept so that setUpFieldEditorAttributes sizes the editor's font the same way as the label's.
    mEditingFrame = frame;
    const pf::AttributedString title = attributedTitleForFrame(frame);
    // The title's height when wrapped to the text box's width, with no height limit.
    const double height = pf::StringDrawing::size(title, QSizeF(titleTextBoxForFrame(frame).width(), 0)).height();
    // Without a view or an editor, or when the cell is neither editable nor selectable, the cell
    // stays in its editing state but no editor appears.
    if (!view || !editor || !(isEditable() || isSelectable()))
        return;
    // Put over the label itself (the base class would select through this very function and
    // never return), with the whole label selected, ready to be typed over.
    setUpFieldEditorAttributes(*editor);
    const QRectF label = labelRectForFrame(frame, height);
    // Maps the label rect from view bounds to the widget's whole-pixel rect.
    const QRect qtRect = view->boundsToWidgetTransform().mapRect(label).toAlignedRect();
    if (!editor->beginEditing(view, qtRect, stringValue(), delegate))
        return;
    // Reached only when the editor started; the whole label is selected.
    editor->setSelection(0, int(stringValue().size()));
}

void RVLabelledIconCell::setUpFieldEditorAttributes(pf::FieldEditor& editor) const
{
    pf::ActionCell::setUpFieldEditorAttributes(editor);
    // The editor uses the label's plain, non-bold font size.
    editor.setFont(pf::Font::systemFont(titleFontSizeForFrame(mEditingFrame)).qFont());
    editor.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void RVLabelledIconCell::endEditing(pf::FieldEditor& editor)
{
    pf::ActionCell::endEditing(editor);
    // Once the flag is cleared, titleAttributesForFrame reads and fills the caches again.
    mIsEditing = false;
}
