/*
 * Keeps image bytes once per content, keyed by the hex SHA-256 of the bytes, with a use count and
 * a lazily decoded image for each key. addImageData, retainKey and releaseKey move the counts.
 * removeUnusedData drops entries whose count is zero, and archiving writes only entries still in
 * use. Each method that touches the entries or the decode tallies holds m_mutex, so they can be
 * shared across threads. sharedImageForData also caps the total bytes it decodes and returns a
 * null image past the cap.
 */
#include "frameworks/penwork/drawables/PWImageDataManager.h"

#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageReader.h"

#include <QBuffer>
#include <QImageReader>

#include <QCryptographicHash>
#include <QMutexLocker>

#include <utility>

namespace {
const QString kDataKey = QStringLiteral("pw_imageDataManager_data");
}

PF_DEFINE_CLASS(PWImageDataManager, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
    b.property("keys", &PWImageDataManager::keys);
    b.property("count", &PWImageDataManager::count);
}

PWImageDataManager::PWImageDataManager(const PWImageDataManager& other) : pf::Object(other)
{
    // Only the source is locked, since the new object is not yet reachable elsewhere; only the
    // entries are copied here, with their cached images.
    QMutexLocker lock(&other.m_mutex);
    m_entries = other.m_entries;
}

QString PWImageDataManager::keyForImageData(const QByteArray& data)
{
    // Empty data yields an empty key, which callers take as a refusal; no entry is made for it.
    if (data.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString PWImageDataManager::addImageData(const QByteArray& data)
{
    const QString key = keyForImageData(data);
    if (key.isEmpty())
        return key;
    QMutexLocker lock(&m_mutex);
    // The first add creates the entry and stores the bytes; adding the same bytes again only
    // counts another use, so two adds of one picture give one entry with two uses.
    Entry& entry = m_entries[key];
    if (entry.data.isEmpty())
        entry.data = data;
    ++entry.uses;
    return key;
}

void PWImageDataManager::retainKey(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // An unknown key is ignored, so retaining cannot create an entry.
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        ++it->uses;
}

void PWImageDataManager::releaseKey(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(key);
    // Counts stop at zero, so a surplus release does no harm; entries at zero stay until
    // removeUnusedData.
    if (it != m_entries.end() && it->uses > 0)
        --it->uses;
}

int PWImageDataManager::useCountForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? 0 : it->uses;
}

bool PWImageDataManager::hasImageDataForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(key);
}

QByteArray PWImageDataManager::imageDataForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? QByteArray() : it->data;
}

QImage PWImageDataManager::imageForKey(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return {};
    // The flag is set even when decoding fails, so broken data is read once rather than on every
    // call.
    if (!it->decoded) {
        it->image = pf::ImageReader::read(it->data);
        it->decoded = true;
        ++m_decodes;
    }
    return it->image;
}

QImage PWImageDataManager::sharedImageForData(const QByteArray& data)
{
    const QString key = keyForImageData(data);
    if (key.isEmpty())
        return {};
    QMutexLocker lock(&m_mutex);
    // An entry made here gets no use from this call, so removeUnusedData may drop it and archiving
    // leaves it out.
    Entry& entry = m_entries[key];
    if (entry.decoded)
        return entry.image;
    if (entry.data.isEmpty())
        entry.data = data;
    // Set before the budget check, so an image refused for the cap stays null for this key on
    // later calls too.
    entry.decoded = true;
    // The size its header gives, before a pixel is decoded.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    // Estimated at four bytes a pixel: a 2000 by 1500 header gives 12,000,000 bytes, counted only
    // if decoding succeeds.
    const qint64 bytes = size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
    if (m_decodedBytes + bytes > kMaxDecodedBytes) {
        // The exchange makes this warning appear once per manager.
        if (!std::exchange(m_warnedDecoded, true))
            pf::logWarning(QStringLiteral("The pictures of one drawing pass %1 MiB; the rest are left undrawn")
                               .arg(kMaxDecodedBytes / (1024 * 1024)));
        return {};
    }
    entry.image = pf::ImageReader::read(data);
    m_decodedBytes += entry.image.isNull() ? 0 : bytes;
    ++m_decodes;
    return entry.image;
}

int PWImageDataManager::decodeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

QStringList PWImageDataManager::keys() const
{
    QMutexLocker lock(&m_mutex);
    QStringList list = m_entries.keys();
    list.sort();
    return list;
}

int PWImageDataManager::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

int PWImageDataManager::removeUnusedData()
{
    QMutexLocker lock(&m_mutex);
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->uses <= 0) {
            it = m_entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

pf::Ref<pf::Object> PWImageDataManager::copy() const
{
    return std::make_shared<PWImageDataManager>(*this);
}

void PWImageDataManager::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    QVariantMap stored;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
            if (it->uses > 0)
                stored.insert(it.key(), it->data);
        }
    }
    coder.encodePropertyListValue(stored, kDataKey);
}

void PWImageDataManager::initWithCoder(pf::KeyedUnarchiver& coder)
{
    const QVariantMap stored = coder.decodePropertyListValue(kDataKey).toMap();
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    // Keys are recomputed from the bytes rather than read back, and values that are not byte
    // arrays are skipped; this loop adds no uses.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (it->typeId() != QMetaType::QByteArray)
            continue;
        const QByteArray data = it->toByteArray();
        const QString key = keyForImageData(data);
        if (!key.isEmpty())
            m_entries[key].data = data;
    }
}
