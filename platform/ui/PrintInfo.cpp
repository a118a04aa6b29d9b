/*
 * Holds one document's print settings and turns them into Qt page layouts and printer settings.
 * Setters ignore values out of range, the stored paper size stays portrait, and orientation is
 * applied only when the size is read. A process-wide shared instance is made lazily for operations
 * to copy. Unarchiving takes each value only when it is present and usable, and otherwise keeps
 * the current one.
 */
#include "platform/ui/PrintInfo.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

// Registers the coding protocol and two reflective properties that go through the public
// accessors, so a property write of scalingFactor gets the same range check as a direct call.
PF_DEFINE_CLASS_NAMED(pf::PrintInfo, pf::Object, "pf::PrintInfo")
{
    b.protocol(pf::kCodingProtocol);
    b.property("paperName", &pf::PrintInfo::paperName, &pf::PrintInfo::setPaperName);
    b.property("scalingFactor", &pf::PrintInfo::scalingFactor, &pf::PrintInfo::setScalingFactor);
}

namespace pf {

namespace {

const QString kPaperNameKey = QStringLiteral("NSPaperName");
const QString kPaperSizeKey = QStringLiteral("NSPaperSize");
const QString kOrientationKey = QStringLiteral("NSOrientation");
const QString kLeftMarginKey = QStringLiteral("NSLeftMargin");
const QString kRightMarginKey = QStringLiteral("NSRightMargin");
const QString kTopMarginKey = QStringLiteral("NSTopMargin");
const QString kBottomMarginKey = QStringLiteral("NSBottomMargin");
const QString kHorizontalPaginationKey = QStringLiteral("NSHorizontalPagination");
const QString kVerticalPaginationKey = QStringLiteral("NSVerticalPagination");
const QString kHorizontallyCenteredKey = QStringLiteral("NSHorizontallyCentered");
const QString kVerticallyCenteredKey = QStringLiteral("NSVerticallyCentered");
const QString kScalingFactorKey = QStringLiteral("NSScalingFactor");

// The largest paper anyone prints on is well under this many points a side.
constexpr double kLargestPaper = 20000;

// True only for finite sides above zero and below kLargestPaper; NaN fails every comparison, so it
// is rejected, as are 0 x 842 and 1e9 x 842.
bool isUsablePaper(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0
        && size.width() < kLargestPaper && size.height() < kLargestPaper;
}

// Zero is allowed; the margin is not checked against the paper here, so margins can still leave no
// room on the page.
bool isUsableMargin(double margin)
{
    return std::isfinite(margin) && margin >= 0 && margin < kLargestPaper;
}

Ref<PrintInfo>& sharedInstance()
{
    static Ref<PrintInfo> shared;
    return shared;
}

// Letter when the default locale's territory is the United States, Canada or Mexico, A4 everywhere
// else.
QPageSize defaultPageSize()
{
    const QLocale::Territory territory = QLocale().territory();
    const bool letter =
        territory == QLocale::UnitedStates || territory == QLocale::Canada || territory == QLocale::Mexico;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

// Unknown numbers from an archive, such as 0 or 7, become Automatic rather than failing.
PrintingPagination paginationFrom(qint32 value)
{
    switch (value) {
    case 1: return PrintingPagination::Fit;
    case 2: return PrintingPagination::Clip;
    default: return PrintingPagination::Automatic;
    }
}

} // namespace

PrintInfo::PrintInfo()
{
    const QPageSize page = defaultPageSize();
    m_paperName = page.key();
    m_paperSize = page.size(QPageSize::Point);
}

Ref<PrintInfo> PrintInfo::sharedPrintInfo()
{
    Ref<PrintInfo>& shared = sharedInstance();
    // Only a null slot is filled, so after setSharedPrintInfo(nullptr) the next call makes a fresh
    // default instance.
    if (!shared)
        shared = std::make_shared<PrintInfo>();
    return shared;
}

void PrintInfo::setSharedPrintInfo(const Ref<PrintInfo>& info)
{
    sharedInstance() = info;
}

Ref<Object> PrintInfo::copy() const
{
    return std::make_shared<PrintInfo>(*this);
}

void PrintInfo::setPaperName(const QString& name)
{
    // Searches every Qt page size id in order, matching the name case-insensitively against its
    // key or its display name; the first match wins. Example: "a4" matches the key "A4", so the
    // name is stored as "A4" and the size as A4's portrait size in points.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const QPageSize page(static_cast<QPageSize::PageSizeId>(id));
        if (page.isValid()
            && (page.key().compare(name, Qt::CaseInsensitive) == 0
                || page.name().compare(name, Qt::CaseInsensitive) == 0)) {
            m_paperName = page.key();
            m_paperSize = page.size(QPageSize::Point);
            return;
        }
    }
    m_paperName = name; // a paper of the printer's own; the size stays as it is
}

QSizeF PrintInfo::paperSize() const
{
    // The stored size is portrait, so landscape swaps the sides: 595 x 842 reads as 842 x 595.
    return m_orientation == PrintingOrientation::Landscape ? m_paperSize.transposed() : m_paperSize;
}

void PrintInfo::setPaperSize(const QSizeF& size)
{
    if (!isUsablePaper(size))
        return;
    // The size arrives as laid out, so in landscape it is swapped back: 842 x 595 given in
    // landscape stores 595 x 842.
    QSizeF portrait = size;
    if (m_orientation == PrintingOrientation::Landscape)
        portrait.transpose();
    m_paperSize = portrait;
    // FuzzyMatch lets a size near a standard paper take that paper's key; with no match the name
    // becomes "Custom".
    const QPageSize page(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    m_paperName = page.id() == QPageSize::Custom ? QStringLiteral("Custom") : page.key();
}

void PrintInfo::setOrientation(PrintingOrientation orientation)
{
    m_orientation = orientation;
}

void PrintInfo::setLeftMargin(double margin)
{
    // Each margin setter keeps the old margin when isUsableMargin rejects the new one.
    if (isUsableMargin(margin))
        m_margins.setLeft(margin);
}

void PrintInfo::setRightMargin(double margin)
{
    if (isUsableMargin(margin))
        m_margins.setRight(margin);
}

void PrintInfo::setTopMargin(double margin)
{
    if (isUsableMargin(margin))
        m_margins.setTop(margin);
}

void PrintInfo::setBottomMargin(double margin)
{
    if (isUsableMargin(margin))
        m_margins.setBottom(margin);
}

void PrintInfo::setScalingFactor(double factor)
{
    // A factor that is not finite, or is not strictly between 0 and 1000, is ignored.
    if (std::isfinite(factor) && factor > 0 && factor < 1000)
        m_scaling = factor;
}

QRectF PrintInfo::imageableRect() const
{
    // Uses the oriented size. Example: Letter, 612 x 792, with the default margins 72, 90, 72, 90
    // gives a rect at (72, 90) of 468 x 612; margins wider than the paper give zero size, not
    // negative.
    const QSizeF paper = paperSize();
    const double width = qMax(0.0, paper.width() - m_margins.left() - m_margins.right());
    const double height = qMax(0.0, paper.height() - m_margins.top() - m_margins.bottom());
    return QRectF(m_margins.left(), m_margins.top(), width, height);
}

QRectF PrintInfo::imageablePageBounds() const
{
    const QSizeF paper = paperSize();
    const QMarginsF m = paperMargins();
    return QRectF(m.left(), m.top(), qMax(0.0, paper.width() - m.left() - m.right()),
                  qMax(0.0, paper.height() - m.top() - m.bottom()));
}

QMarginsF PrintInfo::paperMargins() const
{
    // Without a default printer the margins are empty, so imageablePageBounds is the whole paper.
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull())
        return {};
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    // Applied first so the printer reports its minimums for this paper and orientation.
    applyTo(printer);
    // The printer's least margins: the part of the paper it cannot mark.
    return printer.pageLayout().minimumMargins();
}

QPageLayout PrintInfo::pageLayout() const
{
    const QPageSize page(m_paperSize, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    QPageLayout layout(page,
                       m_orientation == PrintingOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       m_margins, QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode); // margins are ours, not clipped to the printer's
    layout.setMargins(m_margins);
    return layout;
}

void PrintInfo::setPageLayout(const QPageLayout& layout)
{
    if (!layout.isValid())
        return;
    const QPageSize page = layout.pageSize();
    const QSizeF size = page.size(QPageSize::Point);
    // An unusable paper keeps the current one; orientation and margins are still taken.
    if (isUsablePaper(size)) {
        m_paperSize = size;
        m_paperName = page.id() == QPageSize::Custom ? QStringLiteral("Custom") : page.key();
    }
    m_orientation =
        layout.orientation() == QPageLayout::Landscape ? PrintingOrientation::Landscape : PrintingOrientation::Portrait;
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    // Through the setters, so each margin out of range keeps its own current value.
    setLeftMargin(margins.left());
    setRightMargin(margins.right());
    setTopMargin(margins.top());
    setBottomMargin(margins.bottom());
}

void PrintInfo::applyTo(QPrinter& printer) const
{
    // Full-page mode puts the printer's origin at the paper's top-left, which PrintOperation's
    // drawing in points relies on.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
}

void PrintInfo::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(m_paperName, kPaperNameKey);
    coder.encodeSize(m_paperSize, kPaperSizeKey);
    coder.encodeInt32(qint32(m_orientation), kOrientationKey);
    coder.encodeDouble(m_margins.left(), kLeftMarginKey);
    coder.encodeDouble(m_margins.right(), kRightMarginKey);
    coder.encodeDouble(m_margins.top(), kTopMarginKey);
    coder.encodeDouble(m_margins.bottom(), kBottomMarginKey);
    coder.encodeInt32(qint32(m_horizontalPagination), kHorizontalPaginationKey);
    coder.encodeInt32(qint32(m_verticalPagination), kVerticalPaginationKey);
    coder.encodeBool(m_horizontallyCentered, kHorizontallyCenteredKey);
    coder.encodeBool(m_verticallyCentered, kVerticallyCenteredKey);
    coder.encodeDouble(m_scaling, kScalingFactorKey);
}

void PrintInfo::initWithCoder(KeyedUnarchiver& coder)
{
    // The name is read only with a usable size, so the two change together; an empty name becomes
    // "Custom" and a long one is cut to 64 characters.
    const QSizeF size = coder.decodeSize(kPaperSizeKey);
    if (isUsablePaper(size)) {
        m_paperSize = size;
        const QString name = coder.decodeString(kPaperNameKey);
        m_paperName = name.isEmpty() ? QStringLiteral("Custom") : name.left(64);
    }
    // Any number but 1, or a missing key, gives portrait. It is read before the margins because
    // their room check uses the oriented paper.
    m_orientation =
        coder.decodeInt32(kOrientationKey) == 1 ? PrintingOrientation::Landscape : PrintingOrientation::Portrait;
    QMarginsF margins = m_margins;
    // Ordered left, top, right, bottom to match QMarginsF's arguments; a missing or unusable
    // margin keeps the current one.
    const QString keys[] = {kLeftMarginKey, kTopMarginKey, kRightMarginKey, kBottomMarginKey};
    double values[4] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
    for (int i = 0; i < 4; ++i) {
        if (coder.containsValueForKey(keys[i])) {
            const double v = coder.decodeDouble(keys[i]);
            if (isUsableMargin(v))
                values[i] = v;
        }
    }
    margins = QMarginsF(values[0], values[1], values[2], values[3]);
    // The four margins are taken only together and only when they leave room both ways. Example:
    // on paper 595 wide, left 300 plus right 300 is 600, so none of the four is taken.
    const QSizeF paper = paperSize();
    if (margins.left() + margins.right() < paper.width() && margins.top() + margins.bottom() < paper.height())
        m_margins = margins;
    if (coder.containsValueForKey(kHorizontalPaginationKey))
        m_horizontalPagination = paginationFrom(coder.decodeInt32(kHorizontalPaginationKey));
    if (coder.containsValueForKey(kVerticalPaginationKey))
        m_verticalPagination = paginationFrom(coder.decodeInt32(kVerticalPaginationKey));
    if (coder.containsValueForKey(kHorizontallyCenteredKey))
        m_horizontallyCentered = coder.decodeBool(kHorizontallyCenteredKey);
    if (coder.containsValueForKey(kVerticallyCenteredKey))
        m_verticallyCentered = coder.decodeBool(kVerticallyCenteredKey);
    // setScalingFactor's range check keeps the current scale when the archived one is out of
    // range.
    if (coder.containsValueForKey(kScalingFactorKey))
        setScalingFactor(coder.decodeDouble(kScalingFactorKey));
}

bool PrintInfo::isEqual(const Reflective* other) const
{
    const auto* info = dynamic_cast<const PrintInfo*>(other);
    return info && info->m_paperName == m_paperName && info->m_paperSize == m_paperSize
        && info->m_orientation == m_orientation && info->m_margins == m_margins
        && info->m_horizontalPagination == m_horizontalPagination && info->m_verticalPagination == m_verticalPagination
        && info->m_horizontallyCentered == m_horizontallyCentered && info->m_verticallyCentered == m_verticallyCentered
        && info->m_scaling == m_scaling;
}

} // namespace pf
