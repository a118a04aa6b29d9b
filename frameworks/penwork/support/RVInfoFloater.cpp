/*
 * Shows one shared read-out next to the pointer. infoFloater makes it on demand and keeps it in a
 * guarded pointer, so a new one is made after the old one has been deleted, for instance with a
 * view it was moved into. Values pass through formatValue, which puts the number in place of the
 * format's first digit pattern. updateText then sizes the widget to its label. positionNearPoint
 * moves the floater into the given view and places it beside the point, flipped or clamped so it
 * stays inside that view.
 */
#include "frameworks/penwork/support/RVInfoFloater.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QPointer<RVInfoFloater>& sharedFloater()
{
    // A QPointer turns null once its floater is deleted, which is why infoFloater tests it on
    // every call rather than only the first time.
    static QPointer<RVInfoFloater> shared;
    return shared;
}

} // namespace

RVInfoFloater* RVInfoFloater::infoFloater()
{
    if (!sharedFloater())
        sharedFloater() = new RVInfoFloater();
    return sharedFloater();
}

void RVInfoFloater::hideInfoFloater()
{
    if (RVInfoFloater* floater = sharedFloater())
        floater->hide();
}

RVInfoFloater::RVInfoFloater(QWidget* parent) : QWidget(parent)
{
    // Mouse events go through to the view underneath, so the read-out under the cursor never takes
    // a hover or a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 225, 235));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    QWidget::hide();
}

RVInfoFloater::~RVInfoFloater() = default;

QString RVInfoFloater::formatValue(const QString& format, double value)
{
    // A digit pattern starts with 0 or # and may hold commas and a fraction, or it is a bare
    // fraction. For "Angle 0.0°" the match is "0.0", which gives one decimal, so 12.345 reads
    // "Angle 12.3°". Commas are replaced along with the rest of the match, not used as separators.
    static const QRegularExpression pattern(QStringLiteral("[0#][0#,]*(\\.[0#]+)?|\\.[0#]+"));
    const QRegularExpressionMatch match = pattern.match(format);
    // NaN and the infinities show as 0.
    if (!std::isfinite(value))
        value = 0.0;
    if (!match.hasMatch())
        return format.isEmpty() ? QString::number(value) : format + QString::number(value);
    const QString digits = match.captured(0);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(digits.size() - dot - 1);
    return format.left(match.capturedStart(0)) + QString::number(value, 'f', decimals)
        + format.mid(match.capturedEnd(0));
}

void RVInfoFloater::setFormat(const QString& format)
{
    m_format = format;
    updateText(formatValue(m_format, m_value));
}

void RVInfoFloater::setFloatValue(float value)
{
    // The value is stored so that a later setFormat can show it again in the new format.
    m_value = value;
    updateText(formatValue(m_format, value));
}

void RVInfoFloater::setStringValue(const QString& text)
{
    updateText(text);
}

QString RVInfoFloater::text() const
{
    return m_label->text();
}

void RVInfoFloater::updateText(const QString& text)
{
    m_label->setText(text);
    adjustSize();
}

void RVInfoFloater::positionNearPoint(const QPointF& point, QWidget* view)
{
    // setParent hides a widget, so the floater's visibility before the move is put back
    // afterwards.
    if (view && parentWidget() != view) {
        const bool wasVisible = isVisible();
        setParent(view);
        setVisible(wasVisible);
    }
    adjustSize();
    QPointF origin = point + QPointF(m_offset.width(), m_offset.height());
    if (QWidget* parent = parentWidget()) {
        // Keep the read-out inside the view: flip to the other side of the point when needed.
        if (origin.x() + width() > parent->width())
            origin.setX(point.x() - m_offset.width() - width());
        if (origin.y() + height() > parent->height())
            origin.setY(point.y() - m_offset.height() - height());
        // A floater larger than the view is pinned to the view's top-left corner rather than
        // pushed off it.
        origin.setX(std::max(0.0, origin.x()));
        origin.setY(std::max(0.0, origin.y()));
    }
    move(origin.toPoint());
    raise();
}

void RVInfoFloater::show()
{
    QWidget::show();
    raise();
}

void RVInfoFloater::hide()
{
    QWidget::hide();
}
