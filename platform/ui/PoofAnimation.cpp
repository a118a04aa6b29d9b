/*
 * Shows a short-lived borderless tool window, centred on a screen point, that plays a puff
 * animation and then closes itself. show() creates and shows the window. The constructor sizes and
 * places it, then starts a timer whose interval spreads kDurationMs over kFrameCount frames. On
 * each tick advance() moves to the next frame and asks for a repaint, and paintEvent draws
 * frameImage for that frame. After the last frame the timer stops and the window closes, and
 * WA_DeleteOnClose then deletes it.
 */
#include "platform/ui/PoofAnimation.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <cmath>

namespace pf {

PoofAnimation* PoofAnimation::show(QPointF screenPoint)
{
    auto* poof = new PoofAnimation(screenPoint);
    // Names QWidget::show explicitly because the static show(QPointF) hides the base overload.
    poof->QWidget::show();
    return poof;
}

PoofAnimation::PoofAnimation(QPointF screenPoint)
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kSide, kSide);
    // Subtracting half the side puts the window's centre on the point, rounded to the nearest
    // pixel.
    move(int(std::lround(screenPoint.x() - kSide / 2.0)), int(std::lround(screenPoint.y() - kSide / 2.0)));
    m_timer = new QTimer(this);
    m_timer->setInterval(kDurationMs / kFrameCount);
    connect(m_timer, &QTimer::timeout, this, &PoofAnimation::advance);
    m_timer->start();
}

void PoofAnimation::advance()
{
    // Frames 0 to kFrameCount - 1 each stay up for one interval; the tick after the last one
    // closes the window.
    if (m_frame + 1 >= kFrameCount) {
        m_timer->stop();
        close();
        return;
    }
    ++m_frame;
    update();
}

QImage PoofAnimation::frameImage(int frame)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int f = std::clamp(frame, 0, kFrameCount - 1);
    const double t = double(f) / (kFrameCount - 1); // 0 at the start, 1 at the end
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(kSide / 2.0, kSide / 2.0);
    // Six puffs drift outwards from the centre, growing and fading as they go.
    const double spread = 6 + 16 * t;
    const double radius = 9 + 7 * t;
    // At t = 0 the puffs sit 6 from the centre with radius 9 and alpha 0.85; at t = 1 they sit 22
    // out with radius 16 and alpha 0.17, and the ring has turned 0.6 radians.
    const double alpha = 0.85 * (1.0 - 0.8 * t);
    for (int i = 0; i < 6; ++i) {
        const double angle = i * M_PI / 3 + t * 0.6;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * spread;
        QRadialGradient puff(at, radius);
        puff.setColorAt(0, QColor::fromRgbF(0.97, 0.97, 0.97, alpha));
        puff.setColorAt(0.7, QColor::fromRgbF(0.85, 0.85, 0.85, alpha * 0.8));
        puff.setColorAt(1, QColor::fromRgbF(0.7, 0.7, 0.7, 0));
        painter.setBrush(puff);
        painter.drawEllipse(at, radius, radius);
    }
    return image;
}

void PoofAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode writes the image's pixels, alpha included, instead of blending them over what is
    // already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, frameImage(m_frame));
}

} // namespace pf
