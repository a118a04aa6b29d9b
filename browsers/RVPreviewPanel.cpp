/*
 * Keeps one shared floating window that previews a file's picture. It is made on first request and
 * tracked by a guarded pointer, so a deleted panel is noticed and replaced. Setting a URL clears
 * the old picture, shows the file's name, and reads the picture on the image loader's queue. The
 * result returns to the main thread and is kept only if no newer URL was set since, judged by a
 * request counter. updatePicture draws the kept picture shrunk to fit, and runs again on every
 * resize.
 */
#include "browsers/RVPreviewPanel.h"

#include "browsers/RVAsynchronousImageLoader.h"
#include "platform/graphics/Image.h"

#include <QApplication>
#include <QThreadPool>

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QPointer<RVPreviewPanel>& shared()
{
    // Becomes null if the panel is deleted, so sharedPreviewPanel then builds a new one.
    static QPointer<RVPreviewPanel> panel;
    return panel;
}

// The file's picture no larger than 2048 pixels a side; null when it is none.
QImage pictureOfFile(const QString& path)
{
    pf::Ref<pf::Image> image = pf::Image::fromFile(path);
    if (!image || !image->isValid())
        return {};
    QSizeF size = image->size();
    // The bound is the smaller of 2048 and the image's own size, so pictures only shrink:
    // 4000x1000 becomes 2048x512, while 300x200 stays as it is.
    size.scale(QSizeF(2048, 2048).boundedTo(size.expandedTo(QSizeF(1, 1))), Qt::KeepAspectRatio);
    return image->bitmap(size.toSize().expandedTo(QSize(1, 1)));
}

} // namespace

RVPreviewPanel* RVPreviewPanel::sharedPreviewPanel()
{
    if (!shared())
        shared() = new RVPreviewPanel;
    return shared();
}

bool RVPreviewPanel::sharedPreviewPanelExists()
{
    return shared() != nullptr;
}

RVPreviewPanel::RVPreviewPanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    // Closing only hides the panel, so the shared pointer stays valid and reopening reuses the
    // same window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(520, 440);
    auto* layout = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(64, 64);
    layout->addWidget(m_picture);
}

void RVPreviewPanel::setPreviewItemURL(const QUrl& url, const QString& title)
{
    m_url = url;
    m_image = QImage();
    // Read and drawn on the loaders' queue, within the bounds every picture is read to: the
    // panel shows the name until the picture arrives, and a later file's picture wins.
    const quint64 request = ++m_request;
    if (url.isLocalFile()) {
        QPointer<RVPreviewPanel> panel = this;
        const QString path = url.toLocalFile();
        // The panel is captured as a guarded pointer, so a panel deleted mid-read is skipped when
        // the result returns.
        RVAsynchronousImageLoader::imageLoaderQueue().start([panel, request, path] {
            const QImage picture = pictureOfFile(path);
            // A queued call on the application object runs the update on the main thread, where
            // widgets may be touched.
            QMetaObject::invokeMethod(
                qApp,
                [panel, request, picture] {
                    if (panel && panel->m_request == request) {
                        panel->m_image = picture;
                        panel->updatePicture();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    setWindowTitle(title.isEmpty() ? QFileInfo(url.toLocalFile()).fileName() : title);
    updatePicture();
}

void RVPreviewPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

void RVPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePicture();
}

void RVPreviewPanel::updatePicture()
{
    if (!m_picture)
        return;
    if (m_image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(m_url.isEmpty() ? tr("No Selection") : QFileInfo(m_url.toLocalFile()).fileName());
        return;
    }
    QSize fitted = m_image.size();
    // Only shrinks: a 1000x500 picture in a 400x400 label becomes 400x200, and a 200x100 one stays
    // that size.
    if (fitted.width() > m_picture->width() || fitted.height() > m_picture->height())
        fitted.scale(m_picture->size(), Qt::KeepAspectRatio);
    m_picture->setPixmap(QPixmap::fromImage(m_image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
