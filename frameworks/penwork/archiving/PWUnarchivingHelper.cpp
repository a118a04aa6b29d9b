/*
 * Implements the decoding delegate that counts layers and drawables as a read goes on and relays
 * cancellation to the unarchiver. The flag and counters are atomics that any thread may touch. The
 * attached unarchiver pointer is guarded by a mutex so a cancel from another thread reaches it at
 * once, while didDecodeObject also passes the flag on after each object. makeHelperForRead picks
 * the helper class configured on PWDrawing, falling back to this class.
 */
#include "frameworks/penwork/archiving/PWUnarchivingHelper.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/drawables/PWImageDataManager.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWLayer.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/Log.h"

PF_DEFINE_CLASS(PWUnarchivingHelper, pf::Object)
{
    b.property("totalNumberOfObjects", &PWUnarchivingHelper::totalNumberOfObjects,
               &PWUnarchivingHelper::setTotalNumberOfObjects);
    b.property("numberOfObjectsDecoded", &PWUnarchivingHelper::numberOfObjectsDecoded);
    b.property("cancelled", &PWUnarchivingHelper::isCancelled, &PWUnarchivingHelper::setCancelled);
}

PWUnarchivingHelper::PWUnarchivingHelper() = default;

PWImageDataManager& PWUnarchivingHelper::picturesOfRead()
{
    // call_once makes the picture manager lazily and at most once, even when several threads ask
    // together.
    std::call_once(m_picturesMade, [this] { m_pictures = std::make_shared<PWImageDataManager>(); });
    return *m_pictures;
}

PWUnarchivingHelper::~PWUnarchivingHelper() = default;

void PWUnarchivingHelper::setCancelled(bool cancelled)
{
    m_cancelled.store(cancelled, std::memory_order_relaxed);
    // Only a set flag is forwarded; clearing it leaves the unarchiver's own cancel state as it
    // was.
    if (!cancelled)
        return;
    QMutexLocker lock(&m_attachMutex);
    if (m_unarchiver)
        m_unarchiver->setCancelled(true);
}

pf::Ref<pf::Object> PWUnarchivingHelper::didDecodeObject(pf::KeyedUnarchiver& unarchiver,
                                                         const pf::Ref<pf::Object>& object)
{
    // Asked of every object read; the class chain answers sooner than a failing dynamic_cast.
    if (object && (object->isKindOf(PWDrawableObject::staticClass()) || object->isKindOf(PWLayer::staticClass())))
        m_decoded.fetch_add(1, std::memory_order_relaxed);
    if (isCancelled())
        unarchiver.setCancelled(true);
    return object;
}

void PWUnarchivingHelper::attach(pf::KeyedUnarchiver* unarchiver)
{
    QMutexLocker lock(&m_attachMutex);
    m_unarchiver = unarchiver;
    // A cancel requested before any unarchiver was attached is applied the moment one is.
    if (m_unarchiver && isCancelled())
        m_unarchiver->setCancelled(true);
}

void PWUnarchivingHelper::detach()
{
    QMutexLocker lock(&m_attachMutex);
    m_unarchiver = nullptr;
}

pf::Ref<PWUnarchivingHelper> PWUnarchivingHelper::makeHelperForRead()
{
    const QString name = PWDrawing::dearchivingHelperClass();
    if (!name.isEmpty()) {
        const pf::Class* cls = pf::Class::named(name);
        // The class must derive from this one, and the cast after create also guards against a
        // factory returning an object of another type.
        if (cls && cls->isSubclassOf(staticClass())) {
            if (auto helper = std::dynamic_pointer_cast<PWUnarchivingHelper>(cls->create()))
                return helper;
        }
        PF_LOG("dearchiving helper class '%s' is not a usable helper; using the framework's own", qPrintable(name));
    }
    return std::make_shared<PWUnarchivingHelper>();
}
