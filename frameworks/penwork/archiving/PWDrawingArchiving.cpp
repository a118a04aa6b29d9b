/*
 * Turns drawings and object lists into keyed archives and back, reporting each failure as a
 * kPWErrorDomain error through pf::fail. Writing goes through archive, which turns exceptions and
 * empty output into errors; a drawing archive also carries the element count from countOfElements,
 * which walks layers and group members. Reading a drawing registers the class-name aliases, opens
 * the unarchiver, posts the will-begin notification, attaches the helper as delegate for the
 * decode, then checks cancellation, decoding errors and the root in that order. Object lists skip
 * the helper and filter what they decode by class.
 */
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"

#include "frameworks/penwork/archiving/PWClassObject.h"
#include "frameworks/penwork/archiving/PWErrors.h"
#include "frameworks/penwork/archiving/PWUnarchivingHelper.h"
#include "frameworks/penwork/drawables/PWDrawablePath.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWDrawing.h"
#include "frameworks/penwork/layers/PWObjectOwnerLayer.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RememberedCast.h"

#include <QCoreApplication>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace {

// The failure reason and underlying error enter the user info only when present, so no empty
// reason entry is ever added.
pf::Error makeError(int code, const QString& description, const QString& reason, const pf::Error& underlying = {})
{
    QVariantMap info{{pf::NSLocalizedDescriptionKey, description}};
    if (!reason.isEmpty())
        info.insert(pf::NSLocalizedFailureReasonErrorKey, reason);
    if (!underlying.isNull())
        info.insert(pf::NSUnderlyingErrorKey, QVariant::fromValue(underlying));
    return pf::Error(kPWErrorDomain, code, info);
}

QString readDescription()
{
    return QCoreApplication::translate("PWDrawingArchiving", "The drawing could not be read.");
}

QString writeDescription()
{
    return QCoreApplication::translate("PWDrawingArchiving", "The drawing could not be saved.");
}

pf::Error unreadable(const QString& reason, const pf::Error& underlying = {})
{
    return makeError(kPWErrorDrawingUnreadable, readDescription(), reason, underlying);
}

// Counts an object as one plus, for a group, each member counted the same way: a group holding a
// shape and a subgroup of three shapes counts 1 + 1 + (1 + 3) = 6. A null entry still counts one.
quint64 countOfDrawables(const pf::Ref<PWDrawableObject>& object)
{
    quint64 count = 1;
    // Asked of every object of a drawing, of few types: each type's cast is worked out once.
    if (const auto* group = object ? pf::rememberedCast<PWShapeGroup>(object.get()) : nullptr)
        for (const auto& member : group->members())
            count += countOfDrawables(member);
    return count;
}

// Archives `root` (a drawing or a list of objects) with the element count at the top.
QByteArray archive(const std::function<void(pf::KeyedArchiver&)>& encode, pf::PropertyListFormat format,
                   pf::Error* error)
{
    try {
        pf::KeyedArchiver archiver(format);
        encode(archiver);
        pf::Error underlying;
        QByteArray data = archiver.encodedData(&underlying);
        // An empty result is how the archiver reports failure; its reason becomes this error's
        // reason.
        if (data.isEmpty()) {
            pf::fail(error,
                     makeError(kPWErrorDrawingUnwritable, writeDescription(), underlying.localizedFailureReason(),
                               underlying));
            return {};
        }
        return data;
    } catch (const std::exception& exception) {
        // An object that cannot be archived raises; the caller gets an error, not a crash.
        pf::fail(error, makeError(kPWErrorDrawingUnwritable, writeDescription(), QString::fromUtf8(exception.what())));
        return {};
    }
}

// The objects of `objects` but the null ones, as a list under `key` in one archive. A list of
// objects alone is written without a value made for each.
template <class Objects>
QByteArray archiveObjectList(const Objects& objects, const QString& key, pf::PropertyListFormat format,
                             pf::Error* error)
{
    // Nulls are dropped by copying the others and running again; the copy holds no nulls, so the
    // second pass archives it directly.
    if (std::any_of(objects.cbegin(), objects.cend(), [](const auto& object) { return !object; })) {
        Objects present;
        present.reserve(objects.size());
        for (const auto& object : objects)
            if (object)
                present.append(object);
        return archiveObjectList(present, key, format, error);
    }
    return archive([&](pf::KeyedArchiver& archiver) { archiver.encodeObjectList(objects, key); }, format, error);
}

} // namespace

void PWDrawingArchiving::registerClassNameAliases()
{
    static std::once_flag fixed;
    // The fixed aliases are registered once per process, however many threads read at once.
    std::call_once(fixed, [] {
        pf::KeyedUnarchiver::setClassForClassName(&PWDrawableShape::staticClass(), QStringLiteral("PWXLabelShape"));
        pf::KeyedUnarchiver::setClassForClassName(&PWDrawableShape::staticClass(), QStringLiteral("PWXLabelledShape"));
        pf::KeyedUnarchiver::setClassForClassName(&PWDrawablePath::staticClass(), QStringLiteral("PWXTrack"));
    });
    // The gradient fill may be registered later than the first read (it lives in a part of
    // the framework that may not be linked in), so it is looked for until it is found.
    static std::atomic<bool> gradientDone{false};
    // Once the gradient class has been found and registered, later calls skip the lookup.
    if (!gradientDone.load(std::memory_order_acquire)) {
        if (pf::Class* gradient = pf::Class::named(QStringLiteral("PWGradientFill"));
            gradient && pf::Coding::isArchivable(*gradient)) {
            pf::KeyedUnarchiver::setClassForClassName(gradient, QStringLiteral("PWXGradientFill"));
            gradientDone.store(true, std::memory_order_release);
        }
    }
}

quint64 PWDrawingArchiving::countOfElements(const PWDrawing& drawing)
{
    // The drawing counts one, each layer of the flattened list one, and each drawable of an
    // object-owning layer as countOfDrawables gives: a drawing with one layer of two plain shapes
    // counts 1 + 1 + 2 = 4.
    quint64 count = 1;
    for (const auto& layer : drawing.flattenedLayersIncludingGroups(true)) {
        ++count;
        if (auto* objects = dynamic_cast<const PWObjectOwnerLayer*>(layer.get()))
            for (const auto& object : objects->objects())
                count += countOfDrawables(object);
    }
    return count;
}

QByteArray PWDrawingArchiving::dataWithDrawing(const pf::Ref<PWDrawing>& drawing, pf::PropertyListFormat format,
                                               pf::Error* error)
{
    if (!drawing) {
        pf::fail(error,
                 makeError(kPWErrorDrawingUnwritable, writeDescription(),
                           QCoreApplication::translate("PWDrawingArchiving", "There is no drawing.")));
        return {};
    }
    return archive(
        [&](pf::KeyedArchiver& archiver) {
            // Written under its own key beside the root, so a read can set its progress total
            // before any object is decoded.
            archiver.encodeInt64(qint64(countOfElements(*drawing)), kElementCountKey);
            archiver.encodeObject(drawing, pf::KeyedArchiver::kRootKey);
        },
        format, error);
}

pf::Ref<PWDrawing> PWDrawingArchiving::drawingWithData(const QByteArray& data, pf::Error* error)
{
    return drawingWithData(data, PWUnarchivingHelper::makeHelperForRead(), error);
}

pf::Ref<PWDrawing> PWDrawingArchiving::drawingWithData(const QByteArray& data,
                                                       const pf::Ref<PWUnarchivingHelper>& givenHelper,
                                                       pf::Error* error)
{
    // Aliases are set up before the unarchiver is made, so old class names resolve in this read.
    registerClassNameAliases();
    const pf::Ref<PWUnarchivingHelper> helper = givenHelper ? givenHelper : PWUnarchivingHelper::makeHelperForRead();

    pf::Error archiveError;
    pf::KeyedUnarchiver unarchiver(data, &archiveError);
    if (!unarchiver.isValid()) {
        pf::fail(error,
                 unreadable(QCoreApplication::translate("PWDrawingArchiving", "The data is not a drawing archive."),
                            archiveError));
        return nullptr;
    }

    const qint64 stated = unarchiver.decodeInt64(kElementCountKey);
    // A zero or negative stated count becomes 0, which the notification passes on as no count
    // given.
    const quint64 expected = stated > 0 ? quint64(stated) : 0;
    helper->setTotalNumberOfObjects(expected);
    // Posted before the helper is attached or any object decoded, so observers see the helper
    // first; a helper that reports itself cancelled by then makes the read decode nothing.
    pf::NotificationCenter::defaultCenter().post(
        kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
        {{QStringLiteral("Data"), QVariant(data)},
         {QStringLiteral("Helper"), pf::toVariant(helper)},
         {QStringLiteral("NumberOfObjects"), QVariant::fromValue<qulonglong>(helper->totalNumberOfObjects())}});

    // Detaches on every way out, exceptions from the hooks included.
    struct Attachment {
        PWUnarchivingHelper& helper;
        Attachment(PWUnarchivingHelper& h, pf::KeyedUnarchiver& u) : helper(h) { helper.attach(&u); }
        ~Attachment() { helper.detach(); }
    } attachment(*helper, unarchiver);
    // The delegate is set only after attaching, so the helper is attached whenever the unarchiver
    // calls on it.
    unarchiver.setDelegate(helper.get());

    pf::Ref<PWDrawing> drawing;
    const bool hasRoot = unarchiver.containsValueForKey(pf::KeyedArchiver::kRootKey);
    // Decoding is skipped for a cancelled helper or a missing root, but finishDecoding runs in
    // every case before the checks below.
    if (!helper->isCancelled() && hasRoot)
        drawing = unarchiver.decodeObjectOfClass<PWDrawing>(pf::KeyedArchiver::kRootKey);
    unarchiver.finishDecoding();

    // Cancellation is checked first, then decoding errors, then the drawing, so a cancelled read
    // is never reported as damaged.
    if (helper->isCancelled() || unarchiver.isCancelled()) {
        pf::fail(error,
                 makeError(kPWErrorDrawingReadCancelled, readDescription(),
                           QCoreApplication::translate("PWDrawingArchiving", "Reading was cancelled.")));
        return nullptr;
    }
    if (!unarchiver.error().isNull()) {
        pf::fail(error,
                 unreadable(unarchiver.error().localizedFailureReason().isEmpty()
                                ? unarchiver.error().localizedDescription()
                                : unarchiver.error().localizedFailureReason(),
                            unarchiver.error()));
        return nullptr;
    }
    if (!drawing) {
        pf::fail(error,
                 unreadable(
                     hasRoot ? QCoreApplication::translate("PWDrawingArchiving", "The archive does not hold a drawing.")
                             : QCoreApplication::translate("PWDrawingArchiving", "The archive is empty.")));
        return nullptr;
    }
    return drawing;
}

QByteArray PWDrawingArchiving::dataWithObjects(const QList<pf::Ref<pf::Object>>& objects, pf::PropertyListFormat format,
                                               pf::Error* error)
{
    return archiveObjectList(objects, kObjectsKey, format, error);
}

QByteArray PWDrawingArchiving::dataWithObjects(const QList<pf::Ref<PWDrawableObject>>& objects,
                                               pf::PropertyListFormat format, pf::Error* error)
{
    return archiveObjectList(objects, kObjectsKey, format, error);
}

QList<pf::Ref<pf::Object>> PWDrawingArchiving::objectsWithData(const QByteArray& data, const pf::Class& cls,
                                                               pf::Error* error)
{
    registerClassNameAliases();
    pf::Error archiveError;
    pf::KeyedUnarchiver unarchiver(data, &archiveError);
    if (!unarchiver.isValid()) {
        pf::fail(
            error,
            unreadable(QCoreApplication::translate("PWDrawingArchiving", "The data is not an archive."), archiveError));
        return {};
    }
    // The list is read as property-list values, each turned into an object below.
    const QVariantList stored = unarchiver.decodePropertyListValue(kObjectsKey).toList();
    unarchiver.finishDecoding();
    // Any decoding error discards the whole list, objects that did decode included.
    if (!unarchiver.error().isNull()) {
        pf::fail(error, unreadable(unarchiver.error().localizedFailureReason(), unarchiver.error()));
        return {};
    }
    QList<pf::Ref<pf::Object>> objects;
    for (const QVariant& value : stored) {
        pf::Ref<pf::Object> object = pf::objectFromVariant(value);
        // Null objects and objects not of `cls` are dropped without an error.
        if (object && object->isKindOf(cls))
            objects.append(object);
    }
    return objects;
}
