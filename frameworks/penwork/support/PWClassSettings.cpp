/*
 * Reads and writes class-wide settings in the standard user defaults, falling back to the caller's
 * default when nothing usable is stored. Flag and Size cache their last answer tagged with the
 * defaults' values generation and re-read only after that count moves. Flag packs the generation
 * and the answer into one atomic word; Size guards its pair with a mutex.
 */
#include "frameworks/penwork/support/PWClassSettings.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"

#include <QRegularExpression>

#include <cmath>

namespace PWClassSettings {

bool flag(const QString& key, bool fallback)
{
    const QVariant stored = pf::UserDefaults::standard().cachedObjectForKey(key);
    return stored.isValid() ? pf::variantToBool(stored) : fallback;
}

void setFlag(const QString& key, bool value)
{
    pf::UserDefaults::standard().setBool(value, key);
}

bool Flag::value() const
{
    const quint64 generation = pf::UserDefaults::valuesGeneration();
    const quint64 known = m_answer.load(std::memory_order_acquire);
    // At generation 5, a stored true is 5 << 1 | 1 = 11; 11 >> 1 is 5, so the check matches and 11
    // & 1 answers true.
    if (known >> 1 == generation)
        return (known & 1) != 0;
    const bool answer = flag(m_key, m_fallback);
    // An answer read while the defaults changed is not kept.
    if (pf::UserDefaults::valuesGeneration() == generation)
        m_answer.store(generation << 1 | (answer ? 1 : 0), std::memory_order_release);
    return answer;
}

double number(const QString& key, double fallback)
{
    const QVariant stored = pf::UserDefaults::standard().cachedObjectForKey(key);
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // A value that does not convert, or converts to NaN or infinity, gives the fallback.
    return ok && std::isfinite(value) ? value : fallback;
}

void setNumber(const QString& key, double value)
{
    pf::UserDefaults::standard().setDouble(value, key);
}

QSizeF size(const QString& key, const QSizeF& fallback)
{
    static const QRegularExpression pattern(QStringLiteral("^\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}$"));
    const QVariant stored = pf::UserDefaults::standard().cachedObjectForKey(key);
    // Only strings are parsed: "{12, 8.5}" gives 12 x 8.5, while a side of zero or below, or any
    // other text, gives the fallback.
    if (stored.typeId() != QMetaType::QString)
        return fallback;
    const QRegularExpressionMatch match = pattern.match(stored.toString());
    if (!match.hasMatch())
        return fallback;
    bool okWidth = false;
    bool okHeight = false;
    const double width = match.captured(1).toDouble(&okWidth);
    const double height = match.captured(2).toDouble(&okHeight);
    if (!okWidth || !okHeight || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return fallback;
    return QSizeF(width, height);
}

QSizeF Size::value() const
{
    const quint64 generation = pf::UserDefaults::valuesGeneration();
    // An answer and its generation are two separate fields, so the lock keeps readers from seeing
    // one without the other.
    std::lock_guard lock(m_mutex);
    if (m_generation == generation)
        return m_answer;
    const QSizeF answer = size(m_key, m_fallback);
    // An answer read while the defaults changed is not kept.
    if (pf::UserDefaults::valuesGeneration() == generation) {
        m_generation = generation;
        m_answer = answer;
    }
    return answer;
}

void setSize(const QString& key, const QSizeF& value)
{
    // Writes the "{width, height}" form that size() parses back.
    pf::UserDefaults::standard().setObject(QStringLiteral("{%1, %2}").arg(value.width()).arg(value.height()), key);
}

} // namespace PWClassSettings
