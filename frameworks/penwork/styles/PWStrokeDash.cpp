/*
 * Holds a dash as a list of non-negative lengths, with a phase and a flag that scales both to the
 * line width. It checks and trims patterns before storing them, and sets them on a BezierPath or
 * draws them into a swatch image. A process-wide registry of named dashes, guarded by a mutex,
 * keeps its own copies in registration order and can be replaced from, or saved to, an XML
 * property-list file. Keyed archiving uses prefixed keys, while the registry file uses plain ones.
 */
#include "frameworks/penwork/styles/PWStrokeDash.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/BezierPath.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <mutex>

// Reflective properties: "pattern" converts each item to a double and throws on the first
// non-number, so a bad list changes nothing. "count", "length" and "isValid" are read only.
PF_DEFINE_CLASS(PWStrokeDash, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property(
        "pattern", std::function<QVariant(const PWStrokeDash&)>([](const PWStrokeDash& dash) {
            QVariantList list;
            for (double length : dash.pattern())
                list.append(length);
            return QVariant(list);
        }),
        std::function<void(PWStrokeDash&, const QVariant&)>([](PWStrokeDash& dash, const QVariant& value) {
            QList<double> lengths;
            for (const QVariant& item : value.toList()) {
                if (!pf::isNumber(item))
                    throw pf::InvalidArgumentException(
                        QStringLiteral("-[PWStrokeDash setPattern:]: %1 is not a length").arg(pf::describe(item)));
                lengths.append(item.toDouble());
            }
            if (!dash.setDashPattern(lengths))
                throw pf::InvalidArgumentException(QStringLiteral("-[PWStrokeDash setPattern:]: invalid pattern"));
        }));
    b.property("count", &PWStrokeDash::count);
    b.property("phase", &PWStrokeDash::phase, &PWStrokeDash::setPhase);
    b.property("scalesToLineWidth", &PWStrokeDash::scalesToLineWidth, &PWStrokeDash::setScalesToLineWidth);
    b.property("length", &PWStrokeDash::length);
    b.property("isValid", &PWStrokeDash::isValid);
}

namespace {

const QString kPatternKey = QStringLiteral("pw_strokedash_pattern");
const QString kPhaseKey = QStringLiteral("pw_strokedash_phase");
const QString kScalesKey = QStringLiteral("pw_strokedash_scalesToLineWidth");

// Keys of an entry of the saved dashes file.
const QString kFilePatternKey = QStringLiteral("pattern");
const QString kFilePhaseKey = QStringLiteral("phase");
const QString kFileScalesKey = QStringLiteral("scalesToLineWidth");
const QString kFileNameKey = QStringLiteral("name");

// Registered dashes are copies the registry owns; an empty name means none.
struct RegisteredDash {
    pf::Ref<PWStrokeDash> dash;
    QString name;
};

struct Registry {
    std::mutex mutex;
    std::vector<RegisteredDash> dashes;
};

// A function-local static is built once on first use, so every caller shares one registry and one
// mutex.
Registry& registry()
{
    static Registry registry;
    return registry;
}

// Sets ok to false and returns an empty list when the value is not a list, holds more than four
// times kMaxCount items, or has any non-number item. Lists below that cap are returned whole;
// callers trim them to kMaxCount.
QList<double> numbersOf(const QVariant& value, bool* ok)
{
    QList<double> numbers;
    *ok = value.typeId() == QMetaType::QVariantList;
    if (!*ok)
        return numbers;
    const QVariantList list = value.toList();
    if (list.size() > PWStrokeDash::kMaxCount * 4) {
        *ok = false;
        return numbers;
    }
    for (const QVariant& item : list) {
        if (!pf::isNumber(item)) {
            *ok = false;
            return {};
        }
        numbers.append(item.toDouble());
    }
    return numbers;
}

} // namespace

// Five on, five off.
PWStrokeDash::PWStrokeDash() : m_pattern{5.0, 5.0}
{
}

// Null when the pattern is refused or stored but invalid; for example {0, 0} passes the length
// checks yet totals 0, so it gives null.
pf::Ref<PWStrokeDash> PWStrokeDash::dashWithPattern(const QList<double>& pattern, int count)
{
    auto dash = std::make_shared<PWStrokeDash>();
    if (!dash->setDashPattern(pattern, count) || !dash->isValid())
        return nullptr;
    return dash;
}

pf::Ref<PWStrokeDash> PWStrokeDash::dashWithPattern(const double* pattern, int count)
{
    // Count is capped at kMaxCount before copying, so at most that many doubles are read from the
    // pointer. A count of 0 gives an empty, invalid pattern and therefore null.
    if (!pattern || count < 0)
        return nullptr;
    return dashWithPattern(QList<double>(pattern, pattern + std::min(count, kMaxCount)), std::min(count, kMaxCount));
}

pf::Ref<PWStrokeDash> PWStrokeDash::defaultDash()
{
    return std::make_shared<PWStrokeDash>();
}

// Writes every stored length, so a non-null buffer must have room for all of them; a null buffer
// only asks for the count.
int PWStrokeDash::getDashPattern(double* buffer) const
{
    if (buffer) {
        for (int i = 0; i < m_pattern.size(); ++i)
            buffer[i] = m_pattern.at(i);
    }
    return count();
}

// Zero lengths and an empty list pass; NaN, infinities and negatives do not.
bool PWStrokeDash::acceptablePattern(const QList<double>& pattern)
{
    for (double length : pattern) {
        if (!std::isfinite(length) || length < 0.0)
            return false;
    }
    return true;
}

bool PWStrokeDash::setDashPattern(const double* pattern, int count)
{
    // A null pointer is allowed with a count of 0, which stores an empty pattern (drawn solid).
    if (count < 0 || (count > 0 && !pattern))
        return false;
    const int kept = std::min(count, kMaxCount);
    return setDashPattern(QList<double>(pattern, pattern + kept));
}

bool PWStrokeDash::setDashPattern(const QList<double>& pattern)
{
    return setDashPattern(pattern, int(pattern.size()));
}

bool PWStrokeDash::setDashPattern(const QList<double>& pattern, int count)
{
    // A count larger than the list is refused rather than padded; a count above kMaxCount is
    // trimmed.
    if (count < 0 || count > pattern.size())
        return false;
    QList<double> kept = pattern.first(std::min(count, kMaxCount));
    // A length of -0 (a file may say so) is kept as 0, so equal patterns are stored alike.
    for (double& length : kept)
        length += 0.0;
    if (!acceptablePattern(kept))
        return false;
    // Observers and undo are only reached when the stored pattern actually changes.
    if (kept != m_pattern)
        setObservedValue(m_pattern, kept, QStringLiteral("pattern"));
    return true;
}

// Any index outside the pattern reads as 0.
double PWStrokeDash::lengthAtIndex(int index) const
{
    return index >= 0 && index < m_pattern.size() ? m_pattern.at(index) : 0.0;
}

double PWStrokeDash::length() const
{
    double total = 0.0;
    for (double length : m_pattern)
        total += length;
    return total;
}

void PWStrokeDash::setPhase(double phase)
{
    // NaN and infinite phases are ignored, leaving the old phase.
    if (std::isfinite(phase) && phase != m_phase)
        setObservedValue(m_phase, phase, QStringLiteral("phase"));
}

void PWStrokeDash::setScalesToLineWidth(bool scales)
{
    if (scales != m_scalesToLineWidth)
        setObservedValue(m_scalesToLineWidth, scales, QStringLiteral("scalesToLineWidth"));
}

bool PWStrokeDash::isValid() const
{
    // A pattern such as {0, 3} is valid; {0, 0} and {} are not.
    return !m_pattern.isEmpty() && length() > 0.0;
}

bool PWStrokeDash::isEqualToDash(const PWStrokeDash* other) const
{
    // A null other compares unequal; lengths and phase must match exactly.
    return other && other->m_pattern == m_pattern && other->m_phase == m_phase
        && other->m_scalesToLineWidth == m_scalesToLineWidth;
}

void PWStrokeDash::applyToPath(pf::BezierPath& path) const
{
    // Setting an empty dash clears any dash the path already had, so it strokes solid.
    if (!isValid()) {
        path.setLineDash({}, 0.0);
        return;
    }
    // A hairline (width 0) draws one pixel wide; the pattern scales as for width 1.
    const double unit = m_scalesToLineWidth && path.lineWidth() > 0.0 ? path.lineWidth() : 1.0;
    QList<double> lengths;
    for (double length : m_pattern)
        lengths.append(length * unit);
    path.setLineDash(lengths, m_phase * unit);
}

QImage PWStrokeDash::dashSwatchImageWithSize(const QSizeF& size, double strokeWidth) const
{
    // Swatches are menu images: a size beyond any screen is refused rather than allocated.
    constexpr double kMaxSide = 4096.0;
    // Written so that NaN sizes also fail the test and give a null image.
    if (!(size.width() >= 1.0 && size.height() >= 1.0 && size.width() <= kMaxSide && size.height() <= kMaxSide))
        return QImage();
    // Sides are rounded up: 10.2 by 5 gives an 11 by 5 image.
    QImage image(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A zero, negative or non-finite stroke width draws as 1.
    const double width = std::isfinite(strokeWidth) && strokeWidth > 0.0 ? strokeWidth : 1.0;
    pf::BezierPath line;
    const double y = size.height() / 2.0;
    line.moveTo(QPointF(0.0, y));
    line.lineTo(QPointF(size.width(), y));
    line.setLineWidth(width);
    applyToPath(line);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    line.stroke(painter, QBrush(Qt::black));
    return image;
}

// The list holds the registry's own dash objects, taken while the lock is held.
QList<pf::Ref<PWStrokeDash>> PWStrokeDash::registeredDashes()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QList<pf::Ref<PWStrokeDash>> dashes;
    for (const RegisteredDash& entry : r.dashes)
        dashes.append(entry.dash);
    return dashes;
}

bool PWStrokeDash::registerDash(const pf::Ref<PWStrokeDash>& dash, const QString& name)
{
    if (!dash || !dash->isValid())
        return false;
    // Storing a copy keeps later edits to the caller's dash out of the registry; duplicates and
    // repeated names are accepted and appended.
    auto copied = std::static_pointer_cast<PWStrokeDash>(dash->copy());
    copied->m_beingEdited = false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dashes.push_back({std::move(copied), name});
    return true;
}

void PWStrokeDash::removeAllRegisteredDashes()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dashes.clear();
}

// A name as the dash file can store it again: control characters (a damaged or hand-made file
// may hold them) would make every later save of the dashes fail.
static QString writableName(QString name)
{
    name.removeIf(
        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r'; });
    return name;
}

bool PWStrokeDash::restoreRegisteredDashesFromFile(const QString& path, pf::Error* error)
{
    // A missing file is not an error and leaves the registry as it was.
    if (!QFileInfo::exists(path))
        return true;
    pf::Error readError;
    const QVariant plist = pf::PropertyList::read(path, nullptr, &readError);
    // On a read error or a non-list top level the registry is left unchanged.
    if (!readError.isNull())
        return pf::fail(error, readError);
    if (plist.typeId() != QMetaType::QVariantList)
        return pf::fail(error,
                        pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorFileReadCorrupt,
                                        QStringLiteral("The saved dashes file \"%1\" is damaged.").arg(path),
                                        QStringLiteral("It does not hold a list of dashes.")));
    std::vector<RegisteredDash> restored;
    // Entries that are not maps, or whose pattern is unreadable, refused or invalid, are skipped
    // without failing the whole file.
    for (const QVariant& item : plist.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = item.toMap();
        bool ok = false;
        const QList<double> pattern = numbersOf(entry.value(kFilePatternKey), &ok);
        if (!ok)
            continue;
        auto dash = std::make_shared<PWStrokeDash>();
        if (!dash->setDashPattern(pattern) || !dash->isValid())
            continue;
        const QVariant phase = entry.value(kFilePhaseKey);
        // Phase is applied only when numeric; scales accepts any present value converted to bool;
        // a non-string name becomes empty.
        if (pf::isNumber(phase))
            dash->setPhase(phase.toDouble());
        const QVariant scales = entry.value(kFileScalesKey);
        if (scales.isValid())
            dash->setScalesToLineWidth(pf::variantToBool(scales));
        const QVariant name = entry.value(kFileNameKey);
        restored.push_back(
            {std::move(dash), name.typeId() == QMetaType::QString ? writableName(name.toString()) : QString()});
    }
    // The registry is replaced in one step, after every entry has been parsed.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dashes = std::move(restored);
    return true;
}

bool PWStrokeDash::writeRegisteredDashesToFile(const QString& path, bool, pf::Error* error)
{
    QVariantList list;
    {
        // Entries are gathered under the lock; the file is written after it is released, so disk
        // work does not hold the mutex.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (const RegisteredDash& entry : r.dashes) {
            QVariantList pattern;
            for (double length : entry.dash->pattern())
                pattern.append(length);
            QVariantMap item{{kFilePatternKey, pattern},
                             {kFilePhaseKey, entry.dash->phase()},
                             {kFileScalesKey, entry.dash->scalesToLineWidth()}};
            // Empty names are left out, and restoring reads a missing name back as empty.
            if (!entry.name.isEmpty())
                item.insert(kFileNameKey, entry.name);
            list.append(item);
        }
    }
    return pf::PropertyList::write(list, path, pf::PropertyListFormat::XML, error);
}

pf::Ref<pf::Object> PWStrokeDash::copy() const
{
    return std::make_shared<PWStrokeDash>(*this);
}

bool PWStrokeDash::isEqual(const pf::Reflective* other) const
{
    // A non-dash or null other fails the cast and compares unequal.
    return isEqualToDash(dynamic_cast<const PWStrokeDash*>(other));
}

size_t PWStrokeDash::hash() const
{
    // Uses the same three fields that isEqualToDash compares, so equal dashes hash alike.
    size_t seed = qHash(m_phase) ^ (m_scalesToLineWidth ? 0x9e3779b9u : 0u);
    for (double length : m_pattern)
        seed = seed * 31 + qHash(length);
    return seed;
}

QString PWStrokeDash::description() const
{
    QStringList lengths;
    for (double length : m_pattern)
        lengths.append(QString::number(length));
    // Pattern {5, 5}, phase 0, scaled prints as "<PWStrokeDash [5, 5] phase 0 scaled>".
    return QStringLiteral("<PWStrokeDash [%1] phase %2%3>")
        .arg(lengths.join(QLatin1String(", ")))
        .arg(m_phase)
        .arg(m_scalesToLineWidth ? QStringLiteral(" scaled") : QString());
}

void PWStrokeDash::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    QVariantList pattern;
    for (double length : m_pattern)
        pattern.append(length);
    // The pattern is stored as a property-list array of numbers, which numbersOf reads back.
    coder.encodePropertyListValue(pattern, kPatternKey);
    coder.encodeDouble(m_phase, kPhaseKey);
    coder.encodeBool(m_scalesToLineWidth, kScalesKey);
}

void PWStrokeDash::initWithCoder(pf::KeyedUnarchiver& coder)
{
    bool ok = false;
    const QList<double> pattern = numbersOf(coder.decodePropertyListValue(kPatternKey), &ok);
    // A damaged pattern keeps the default rather than making a dash that cannot draw.
    if (ok && acceptablePattern(pattern))
        m_pattern = pattern.first(std::min<qsizetype>(pattern.size(), kMaxCount));
    const double phase = coder.decodeDouble(kPhaseKey);
    // A non-finite phase decodes as 0.
    m_phase = std::isfinite(phase) ? phase : 0.0;
    // Without the key, the flag keeps the value it already has.
    if (coder.containsValueForKey(kScalesKey))
        m_scalesToLineWidth = coder.decodeBool(kScalesKey);
}
