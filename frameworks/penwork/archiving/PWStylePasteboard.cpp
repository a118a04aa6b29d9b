/*
 * Copies styles to the pasteboard as a binary archive plus their unique key, and on paste prefers
 * a live style with that key over decoding a new copy. A process-wide table of weak references,
 * guarded by a mutex, remembers each copied style. Lookup tries that table, then the default
 * style, then the styles of the open drawing documents, and only then decodes the archive, so a
 * paste can return the very object that was copied while it still exists.
 */
#include "frameworks/penwork/archiving/PWStylePasteboard.h"

#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/document/PWDrawingDocument.h"
#include "frameworks/penwork/styles/PWStyle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Pasteboard.h"

#include <QHash>
#include <QMutex>

namespace {

// Weak entries name styles without keeping them alive; expired ones are pruned whenever a style is
// registered.
struct KnownStyles {
    QMutex mutex;
    QHash<QString, pf::Weak<PWStyle>> byKey;
};

KnownStyles& knownStyles()
{
    static KnownStyles table;
    return table;
}

} // namespace

void PWStylePasteboard::registerKnownStyle(const pf::Ref<PWStyle>& style)
{
    if (!style || style->uniqueKey().isEmpty())
        return;
    KnownStyles& table = knownStyles();
    QMutexLocker lock(&table.mutex);
    // Dropping the entries of styles that are gone keeps the table as small as what lives.
    for (auto it = table.byKey.begin(); it != table.byKey.end();)
        it = it.value().expired() ? table.byKey.erase(it) : std::next(it);
    // QHash::insert replaces an earlier entry with the same key, so the most recently copied style
    // wins.
    table.byKey.insert(style->uniqueKey(), style);
}

pf::Ref<PWStyle> PWStylePasteboard::knownStyleWithUniqueKey(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    {
        KnownStyles& table = knownStyles();
        QMutexLocker lock(&table.mutex);
        // An absent or expired entry locks to null and the search goes on to the other sources.
        if (pf::Ref<PWStyle> style = table.byKey.value(key).lock())
            return style;
    }
    if (pf::Ref<PWStyle> fallback = PWStyle::defaultStyle(); fallback && fallback->uniqueKey() == key)
        return fallback;
    if (pf::DocumentController* controller = pf::DocumentController::sharedIfMade()) {
        for (const auto& document : controller->documents()) {
            auto* drawingDocument = dynamic_cast<PWDrawingDocument*>(document.get());
            if (!drawingDocument || !drawingDocument->drawing())
                continue;
            for (const auto& style : drawingDocument->drawing()->allStyles())
                if (style->uniqueKey() == key)
                    return style;
        }
    }
    return nullptr;
}

bool PWStylePasteboard::copyToPasteboard(const pf::Ref<PWStyle>& style, pf::Pasteboard& pasteboard)
{
    if (!style)
        return false;
    registerKnownStyle(style);
    pf::Error error;
    const QByteArray data = PWDrawingArchiving::dataWithObjects({style}, pf::PropertyListFormat::Binary, &error);
    if (data.isEmpty()) {
        PF_WARN("style '%s' could not be archived for the pasteboard: %s", qPrintable(style->name()),
                qPrintable(error.description()));
        // Even when archiving fails, the key alone goes on the pasteboard, so a paste can still
        // find the live style; the call still reports failure.
        pasteboard.declareTypes({kPWStyleKeyPasteboardType});
        pasteboard.setString(style->uniqueKey(), kPWStyleKeyPasteboardType);
        return false;
    }
    pasteboard.declareTypes({kPWStylePasteboardType, kPWStyleKeyPasteboardType});
    return pasteboard.setData(data, kPWStylePasteboardType)
        && pasteboard.setString(style->uniqueKey(), kPWStyleKeyPasteboardType);
}

pf::Ref<PWStyle> PWStylePasteboard::styleFromPasteboard(const pf::Pasteboard& pasteboard)
{
    // An empty or missing key string makes the lookup return null at once, so the archive is
    // decoded instead.
    if (pf::Ref<PWStyle> known = knownStyleWithUniqueKey(pasteboard.stringForType(kPWStyleKeyPasteboardType)))
        return known;
    const QByteArray data = pasteboard.dataForType(kPWStylePasteboardType);
    if (data.isEmpty())
        return nullptr;
    const auto objects = PWDrawingArchiving::objectsWithData(data, PWStyle::staticClass());
    return objects.size() == 1 ? std::static_pointer_cast<PWStyle>(objects.first()) : nullptr;
}
