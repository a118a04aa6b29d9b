#pragma once

#include "platform/foundation/Variant.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

namespace pf {
class Reflective;
struct Notification;
} // namespace pf

class PWXLibraryItem;

// Tells library items what their objects (styles and symbol masters) post. One observation of
// each name serves every item: a document's library makes an item for each of its styles, and
// an observation of its own for each item cost the notification centre more than the item did.
// Items watching one object are told in the order they began; a post made off the main thread
// reaches them on the main thread, where the libraries live.
class PWXLibraryObjectWatch {
public:
    static PWXLibraryObjectWatch& shared();

    // `item` hears the names among `names` that `object` posts, until it stops.
    void watch(const pf::Reflective* object, const pf::Weak<PWXLibraryItem>& item, const QStringList& names);
    // `item` no longer hears `object`; items gone meanwhile are forgotten on the way.
    void stop(const pf::Reflective* object, const PWXLibraryItem* item);

private:
    struct Watcher {
        pf::Weak<PWXLibraryItem> item;
        const PWXLibraryItem* address = nullptr;
        const QStringList* names = nullptr; // one of the items' lists, kept for the program's life
    };

    void deliver(const pf::Notification& notification);

    QMutex m_mutex;
    QHash<const pf::Reflective*, QList<Watcher>> m_watchers;
    QStringList m_observed;
};
