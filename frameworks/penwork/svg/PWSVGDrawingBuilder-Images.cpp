// Images: bitmaps become image shapes; SVG pictures are imported in turn and become the
// objects they draw. Pictures come from data: URIs or, for a document read from a file, from
// the files on this machine it links to (relative paths, absolute paths and file URLs).
#include "frameworks/penwork/svg/PWSVGDrawingBuilder.h"

#include "frameworks/penwork/drawables/PWClippingGroup.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWImageShape.h"
#include "frameworks/penwork/renderers/PWObjectPatternFill.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "frameworks/penwork/svg/PWSVGElement.h"
#include "frameworks/penwork/svg/PWSVGErrors.h"
#include "frameworks/penwork/svg/PWSVGStyle.h"
#include "frameworks/penwork/svg/PWSVGValueParsing.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/ImageReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

namespace {

constexpr int kX = int(pwsvg::LengthAxis::Horizontal);
constexpr int kY = int(pwsvg::LengthAxis::Vertical);

// The bytes of a data: URI, or nothing when it is damaged.
std::optional<QByteArray> dataOfURI(const QString& href)
{
    const qsizetype comma = href.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString header = href.mid(5, comma - 5);
    if (header.endsWith(u";base64", Qt::CaseInsensitive)) {
        QByteArray encoded = href.mid(comma + 1).toLatin1();
        encoded.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
        auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(href.mid(comma + 1).toUtf8());
}

} // namespace

void PWSVGDrawingBuilder::setBaseFolder(const QString& folder)
{
    m_baseFolder = QFileInfo(folder).canonicalFilePath();
}

QString PWSVGDrawingBuilder::linkedImagePath(const QString& href) const
{
    if (m_baseFolder.isEmpty() || href.isEmpty() || href.startsWith(u'#'))
        return {};
    // Resolved as a link in the file is: relative to its folder, which drawing programs leave
    // wherever the pictures lie ("../images/photo.jpg").
    QUrl url(href, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(m_baseFolder + u'/').resolved(url);
    // Pictures on this machine only: nothing is fetched from the network, and a file URL
    // naming another host names a share on it.
    if (url.scheme().compare(u"file", Qt::CaseInsensitive) != 0)
        return {};
    if (!url.host().isEmpty() && url.host().compare(u"localhost", Qt::CaseInsensitive) != 0)
        return {};
    url.setHost(QString());
    QString path = url.toLocalFile();
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    // "file:photo.jpg" is relative to the folder too.
    path = QDir(m_baseFolder).absoluteFilePath(path);
    // Regular files only: no folders, devices or pipes, and nothing of the kernel's own
    // (/proc/self/pagemap says it is an empty regular file and never ends), wherever a link
    // leads; such a picture is missing, as a file that is not there is.
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString canonical = info.canonicalFilePath();
    if (PWSVGLinkedPictures::isSystemPath(canonical))
        return {};
    return canonical;
}

QByteArray PWSVGDrawingBuilder::imageDataForHref(const QString& href, QString* file)
{
    file->clear();
    if (href.startsWith(u"data:", Qt::CaseInsensitive))
        return m_pictures->inlineData(href, [&href] { return dataOfURI(href).value_or(QByteArray()); });
    *file = linkedImagePath(href);
    if (file->isEmpty() || m_openPictures.contains(*file))
        return {};
    return m_pictures->fileData(*file);
}

bool PWSVGDrawingBuilder::appendFramed(Objects& objects, const QRectF& frame, const QTransform& ctm, Objects& out)
{
    if (objects.size() == 0)
        return true;
    auto framePath = pf::BezierPath::pathWithRect(frame)->transformed(ctm);
    QRectF drawn;
    for (qsizetype i = 0; i < objects.size(); ++i)
        drawn = drawn.isNull() ? objects.objects[i]->bounds() : drawn.united(objects.objects[i]->bounds());
    const bool rectilinear = std::abs(ctm.m12()) < 1e-12 && std::abs(ctm.m21()) < 1e-12;
    if (rectilinear && framePath->bounds().adjusted(-0.01, -0.01, 0.01, 0.01).contains(drawn)) {
        appendGrouped(objects, out);
        return true;
    }
    auto frameStyle = std::make_shared<PWStyle>();
    frameStyle->addRenderer(PWFill::fillWithColour(pf::Color(QColor(Qt::black))));
    return addObject(PWClippingGroup::clippingGroupWithObjects(
                         objects.objects, PWDrawableShape::drawableShapeWithPath(*framePath, frameStyle),
                         PWClippingGroup::ClipCoverage),
                     out);
}

bool PWSVGDrawingBuilder::buildImage(const PWSVGElement& element, const QTransform& ctm, double opacity, bool smooth,
                                     Objects& out)
{
    const QString href = element.href().trimmed();
    QString file;
    const QByteArray data = imageDataForHref(href, &file);
    if (data.isEmpty())
        return true;
    const QByteArray format = pf::ImageReader::formatOf(data);
    if (format.isEmpty())
        return true;
    const double fs = 16.0;
    const double x = length(element, QStringLiteral("x"), kX, fs);
    const double y = length(element, QStringLiteral("y"), kY, fs);
    auto side = [&](const char* key) {
        const QString text = element.attribute(QLatin1String(key)).trimmed();
        return text.isEmpty() || text == u"auto"
            ? -1.0
            : length(element, QString::fromLatin1(key), qstrcmp(key, "width") == 0 ? kX : kY, fs, -1.0);
    };
    double w = side("width");
    double h = side("height");
    const QString aspect = element.attribute(QStringLiteral("preserveAspectRatio"));
    if (format == "svg")
        return buildNestedDocument(data, file, element, QRectF(x, y, w, h), ctm, opacity, out);

    // However many uses (and SVG pictures shown many times) show it, it is decoded once and
    // its shapes share the pixels.
    const pf::Ref<PWImageShape> shape = m_pictures->imageShape(file.isEmpty() ? href : file, data);
    if (!shape)
        return true;
    const QSize size = shape->image().size();
    if (size.isEmpty())
        return true;
    // A missing size is the picture's own; a given one of zero hides it.
    if (w < 0.0 && h < 0.0) {
        w = size.width();
        h = size.height();
    } else if (w < 0.0) {
        w = h * size.width() / size.height();
    } else if (h < 0.0) {
        h = w * size.height() / size.width();
    }
    if (!(w > 0.0) || !(h > 0.0))
        return true;
    const QRectF viewport(x, y, w, h);
    const QRectF placed = pwsvg::placedRect(QSizeF(size), viewport, aspect);
    shape->setImageSmoothing(smooth);
    // The clip property cuts the viewport down further.
    const std::optional<QRectF> clip =
        pwsvg::clipRect(declaredProperties(element).value(PWSVGProperty::Clip), viewport);
    // An image shape is a turned and scaled box: a picture skewed or mirrored on its way to the
    // drawing is painted as the one tile of a pattern filling the part of it that shows.
    const QPointF xAxis(ctm.m11(), ctm.m12());
    const QPointF yAxis(ctm.m21(), ctm.m22());
    const double skew = xAxis.x() * yAxis.x() + xAxis.y() * yAxis.y();
    if (std::abs(skew) > 1e-9 * std::hypot(xAxis.x(), xAxis.y()) * std::hypot(yAxis.x(), yAxis.y())
        || ctm.determinant() < 0.0) {
        pwsvg::placeBox(*shape, placed, QTransform());
        const QRectF shown = placed.intersected(clip ? clip->intersected(viewport) : viewport);
        if (shown.isEmpty())
            return true;
        auto outline = pf::BezierPath::pathWithRect(shown)->transformed(ctm);
        const QRectF area = outline->bounds();
        auto fill = std::make_shared<PWObjectPatternFill>();
        fill->setTile({shape}, placed, ctm * QTransform::fromTranslate(-area.left(), -area.top()));
        fill->setOpacity(opacity);
        auto style = std::make_shared<PWStyle>();
        style->addRenderer(fill);
        return addObject(PWDrawableShape::drawableShapeWithPath(*outline, style), out);
    }
    pwsvg::placeBox(*shape, placed, ctm);
    shape->setImageOpacity(opacity);
    if (!clip && viewport.contains(placed.adjusted(0.001, 0.001, -0.001, -0.001)))
        return addObject(shape, out);
    // Sliced: the picture is cut off at its viewport.
    Objects picture;
    picture.append(shape);
    return appendFramed(picture, clip ? clip->intersected(viewport) : viewport, ctm, out);
}

bool PWSVGDrawingBuilder::buildNestedDocument(const QByteArray& data, const QString& file, const PWSVGElement& image,
                                              const QRectF& viewport, const QTransform& ctm, double opacity,
                                              Objects& out)
{
    if (m_imageDepth >= kMaxImageNesting || m_pictures->documentsMade >= kMaxPictureDocuments)
        return true;
    ++m_pictures->documentsMade;
    // Parsed once however often it is shown (a 60 KB .svgz may hold 60 MB of text).
    std::shared_ptr<PWSVGElement> root =
        m_pictures->document(file.isEmpty() ? PWSVGLinkedPictures::dataKey(data) : file, data);
    if (!root)
        return true;
    PWSVGDrawingBuilder nested(std::move(root));
    // Its links are relative to its own file; a picture inside a data: URI reads no files.
    if (!file.isEmpty())
        nested.m_baseFolder = QFileInfo(file).absolutePath();
    nested.m_imageDepth = m_imageDepth + 1;
    nested.m_pictures = m_pictures;
    nested.m_openPictures = m_openPictures;
    if (!file.isEmpty())
        nested.m_openPictures.append(file);
    const qint64 allowed =
        std::min<qint64>(kMaxVisits - m_visits, kFreeSteps + qint64(kMaxStepsPerElement) * elementCount(nested.m_root));
    if (allowed <= 0 || nested.stepsToDraw() > allowed)
        return true;
    nested.m_piecesAllowed = std::min(m_piecesAllowed - m_piecesMade,
                                      kFreePieces + kPiecesPerWrittenCharacter * writtenGeometry(nested.m_root));
    QSizeF size;
    QTransform rootTransform;
    bool sizeFromContent = false;
    bool drawsNothing = false;
    if (!nested.rootGeometry(&size, &rootTransform, &sizeFromContent, &drawsNothing) || drawsNothing)
        return true;
    // A missing side is the picture's own, or keeps its proportions.
    QRectF frame = viewport;
    if (frame.width() < 0.0 && frame.height() < 0.0)
        frame.setSize(size);
    else if (frame.width() < 0.0)
        frame.setWidth(frame.height() * size.width() / size.height());
    else if (frame.height() < 0.0)
        frame.setHeight(frame.width() * size.height() / size.width());
    if (!(frame.width() > 0.0) || !(frame.height() > 0.0))
        return true;
    const QTransform placement =
        pwsvg::viewBoxTransform(QRectF(QPointF(), size), frame, image.attribute(QStringLiteral("preserveAspectRatio")));
    const QTransform transform = rootTransform * placement * ctm;
    if (!pwsvg::isFinite(transform) || !(std::abs(transform.determinant()) > 1e-18))
        return true;
    Objects objects;
    nested.buildRootChildren(transform, opacity, objects);
    m_visits += nested.m_visits;
    m_objectCount += nested.m_objectCount;
    if (!spendPieces(nested.m_piecesMade))
        return false;
    if (m_visits > kMaxVisits || m_objectCount > kMaxObjects)
        return fail(kPWSVGErrorTooComplex,
                    QCoreApplication::translate("PWSVGImporter",
                                                "The document makes more than "
                                                "%1 objects.")
                        .arg(kMaxObjects));
    if (nested.m_failed)
        return true;
    return appendFramed(objects, frame, ctm, out);
}
