/*
 * Shows measuring guides for an object while it is dragged: for each mode asked for, position and
 * size, a horizontal and a vertical guide take two points and a label from the object as data
 * source. beginDimensionGuidesForObject makes them and lists them weakly in a shared list of shown
 * guides, updateDimensionGuides refreshes them, and endDimensionGuides takes them off the list and
 * cuts them off from their source. Each of the three posts kPWDimensionGuidesDidChangeNotification
 * with the area covered at scale 1 and the guides' states, so views can redraw them. Guides can be
 * turned off for all objects in user defaults or for a class and its subclasses, and
 * drawShownGuides paints the listed ones still alive.
 */
#include "frameworks/penwork/tools/PWDimensionGuide.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/MeasurableFont.h"

#include <QFont>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {

const QString kEnabledDefault = QStringLiteral("PWDimensionGuidesEnabled");
constexpr double kLabelPointSize = 10.0;
constexpr double kTickLength = 4.0; // screen units

// Kept in memory for the run of the program only; unlike the global switch it is not stored in
// user defaults.
QSet<QString>& disabledClassNames()
{
    static QSet<QString> names;
    return names;
}

// Weak entries: the GuideSet returned to the caller owns the guides, and shownGuides skips any
// that are gone.
QList<pf::Weak<PWDimensionGuide>>& shownList()
{
    static QList<pf::Weak<PWDimensionGuide>> guides;
    return guides;
}

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// What each guide draws: enough for a view to work out the area at its own scale, since
// the label keeps its size on screen and so covers more of the drawing when zoomed out.
QVariantList statesOf(const PWDimensionGuide::GuideSet& guides)
{
    QVariantList states;
    for (const auto& guide : guides)
        states.append(QVariantMap{{QStringLiteral("start"), guide->startPoint()},
                                  {QStringLiteral("end"), guide->endPoint()},
                                  {QStringLiteral("label"), guide->label()}});
    return states;
}

void postChange(const QVariantList& states)
{
    const QRectF rect = PWDimensionGuide::displayRectOfStates(states, 1.0);
    // Nothing is posted when no state has finite ends, as the united rect then stays null.
    if (rect.isNull())
        return;
    pf::NotificationCenter::defaultCenter().post(kPWDimensionGuidesDidChangeNotification, nullptr,
                                                 {{QStringLiteral("rect"), rect}, {QStringLiteral("guides"), states}});
}

// The label keeps its size on the screen: in the drawing, which the view scales, it is smaller
// the further the view zooms in (and measured and drawn enlarged where it is too small for Qt).
pf::MeasurableFont labelFont(double scale)
{
    QFont font;
    // At scale 2 the font is 5 points in drawing units, which the view shows as 10.
    font.setPointSizeF(kLabelPointSize / scale);
    return pf::MeasurableFont(font);
}

} // namespace

PF_DEFINE_CLASS(PWDimensionGuide, pf::Object)
{
    b.property("mode", &PWDimensionGuide::mode);
    b.property("isVertical", &PWDimensionGuide::isVertical);
    b.property("label", &PWDimensionGuide::label);
    b.property("length", &PWDimensionGuide::length);
}

bool PWDimensionGuide::dimensionGuidesEnabled()
{
    const QVariant stored = pf::UserDefaults::standard().objectForKey(kEnabledDefault);
    // Guides are on until user defaults hold a value for the key.
    return stored.isValid() ? pf::variantToBool(stored) : true;
}

void PWDimensionGuide::setDimensionGuidesEnabled(bool enabled)
{
    pf::UserDefaults::standard().setBool(enabled, kEnabledDefault);
}

void PWDimensionGuide::setDimensionGuidesDisabled(bool disabled, const pf::Class& cls)
{
    if (disabled)
        disabledClassNames().insert(cls.name());
    else
        disabledClassNames().remove(cls.name());
}

bool PWDimensionGuide::dimensionGuidesDisabledForClass(const pf::Class& cls)
{
    // Turning a class off turns its subclasses off too.
    for (const pf::Class* c = &cls; c; c = c->superclass()) {
        if (disabledClassNames().contains(c->name()))
            return true;
    }
    return false;
}

PWDimensionGuide::GuideSet PWDimensionGuide::beginDimensionGuidesForObject(PWDimensionGuideDataSource* object,
                                                                           int modes)
{
    GuideSet guides;
    if (!object || !dimensionGuidesEnabled())
        return guides;
    if (const pf::Class* cls = object->dimensionGuideClass(); cls && dimensionGuidesDisabledForClass(*cls))
        return guides;
    // Up to four guides, in this order: position horizontal, position vertical, size horizontal,
    // size vertical. Each is updated with an empty context before the notification, so the posted
    // area covers their first points.
    for (int mode : {kPositionMode, kSizeMode}) {
        if (!(modes & mode))
            continue;
        for (bool vertical : {false, true}) {
            auto guide = std::make_shared<PWDimensionGuide>(object, mode, vertical);
            guide->update({});
            guides.append(guide);
            shownList().append(guide);
        }
    }
    postChange(statesOf(guides));
    return guides;
}

void PWDimensionGuide::updateDimensionGuides(const GuideSet& guides, const QVariant& context)
{
    const QVariantList before = statesOf(guides);
    for (const auto& guide : guides)
        guide->update(context);
    // Old and new states together, so views redraw both the area left and the area now covered.
    postChange(before + statesOf(guides));
}

void PWDimensionGuide::endDimensionGuides(const GuideSet& guides)
{
    const QVariantList before = statesOf(guides);
    auto& shown = shownList();
    // Entries whose guides are gone are swept out as well.
    shown.removeIf([&](const pf::Weak<PWDimensionGuide>& weak) {
        pf::Ref<PWDimensionGuide> guide = weak.lock();
        return !guide || guides.contains(guide);
    });
    // The data source may go away after the drag: the guides must not reach it any more.
    for (const auto& guide : guides)
        guide->m_source = nullptr;
    // Only the old states are posted, as the guides no longer show.
    postChange(before);
}

PWDimensionGuide::GuideSet PWDimensionGuide::shownGuides()
{
    GuideSet guides;
    for (const auto& weak : shownList()) {
        if (pf::Ref<PWDimensionGuide> guide = weak.lock())
            guides.append(guide);
    }
    return guides;
}

void PWDimensionGuide::drawShownGuides(QPainter& painter, double scale)
{
    for (const auto& guide : shownGuides())
        guide->draw(painter, scale);
}

PWDimensionGuide::PWDimensionGuide(PWDimensionGuideDataSource* source, int mode, bool isVertical)
    : m_source(source), m_mode(mode), m_vertical(isVertical)
{
}

double PWDimensionGuide::length() const
{
    return QLineF(m_start, m_end).length();
}

void PWDimensionGuide::update(const QVariant& context)
{
    // After endDimensionGuides there is no source, and the guide keeps its last points and label;
    // non-finite points from the source are ignored the same way.
    if (!m_source)
        return;
    const auto [start, end] = m_source->dimensionPointsForMode(m_mode, m_vertical, context);
    if (!finite(start) || !finite(end))
        return;
    m_start = start;
    m_end = end;
    m_label = m_source->dimensionStringForLength(length());
}

QRectF PWDimensionGuide::displayRectFor(QPointF start, QPointF end, const QString& labelText, double scale)
{
    // Zero, negative, infinite or NaN scales count as 1.
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    const QRectF line = QRectF(start, end).normalized();
    // As wide as the box draw() fills behind the text.
    const QSizeF labelSize = labelFont(scale).lineSize(labelText) + QSizeF(4.0 / scale, 0.0);
    const QPointF mid = (start + end) / 2.0;
    const QRectF label(mid - QPointF(labelSize.width() / 2.0, labelSize.height() / 2.0), labelSize);
    // Room for the ticks, kTickLength screen units out from the line, plus one drawing unit: at
    // scale 2 the margin is 3.
    const double margin = kTickLength / scale + 1.0;
    return line.united(label).adjusted(-margin, -margin, margin, margin);
}

QRectF PWDimensionGuide::displayRectOfStates(const QVariantList& states, double scale)
{
    QRectF rect;
    for (const QVariant& value : states) {
        const QVariantMap state = value.toMap();
        const QPointF start = state.value(QStringLiteral("start")).toPointF();
        const QPointF end = state.value(QStringLiteral("end")).toPointF();
        if (finite(start) && finite(end))
            rect = rect.united(displayRectFor(start, end, state.value(QStringLiteral("label")).toString(), scale));
    }
    return rect;
}

void PWDimensionGuide::draw(QPainter& painter, double scale) const
{
    if (!(scale > 0.0) || !std::isfinite(scale))
        scale = 1.0;
    painter.save();
    QPen pen(QColor(220, 40, 120));
    // A cosmetic pen stays one pixel wide at any zoom.
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.drawLine(QLineF(m_start, m_end));
    // Ticks across both ends.
    const double tick = kTickLength / scale;
    const QPointF across = m_vertical ? QPointF(tick, 0) : QPointF(0, tick);
    painter.drawLine(QLineF(m_start - across, m_start + across));
    painter.drawLine(QLineF(m_end - across, m_end + across));
    if (!m_label.isEmpty()) {
        const pf::MeasurableFont font = labelFont(scale);
        const QSizeF size = font.lineSize(m_label) + QSizeF(4.0 / scale, 0.0);
        const QPointF mid = (m_start + m_end) / 2.0;
        const QRectF box(mid - QPointF(size.width() / 2.0, size.height() / 2.0), size);
        // A translucent white box, sized as displayRectFor assumes, keeps the label readable over
        // the drawing.
        painter.fillRect(box, QColor(255, 255, 255, 220));
        font.drawText(painter, box, Qt::AlignCenter, m_label);
    }
    painter.restore();
}
