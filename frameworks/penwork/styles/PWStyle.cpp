/*
 * Implements a style: an ordered group of renderers (fills, strokes, text and image adornments)
 * together with a name, opacity, lock, sharing flag, unique key and modification time, all exposed
 * to key-value coding. render draws a renderable in one of three ways: a fast path for plain fills
 * and strokes at full opacity, a black outline when placeholders are substituted, or an offscreen
 * layer composited at the style's opacity. Changes of the style and of its renderers meet in
 * rasterizerWillChange and rasterizerDidChange, which clear the cached plainness answer, tell the
 * live clients, hold the old value as a pending undo and, when the change ends, register that undo
 * and update the timestamp. Clients sit in a vector of slots that gains a hash index once it grows
 * and is compacted when many slots are empty. Class-wide switches live in user defaults through
 * PWClassSettings; the placeholder switch and the name provider are process-wide atomics.
 */
#include "frameworks/penwork/styles/PWStyle.h"

#include "frameworks/penwork/support/PWClassSettings.h"

#include "frameworks/penwork/drawables/PWDrawableObject.h"
#include "frameworks/penwork/registries/PWStyleRegistry.h"
#include "frameworks/penwork/renderers/PWImageAdornment.h"
#include "frameworks/penwork/renderers/PWTextAdornment.h"
#include "frameworks/penwork/styles/PWFill.h"
#include "frameworks/penwork/styles/PWRenderingPathScope.h"
#include "frameworks/penwork/styles/PWStroke.h"
#include "frameworks/penwork/support/PWUniqueID.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/DevicePixels.h"
#include "platform/graphics/GraphicsContext.h"

#include <QBuffer>
#include <QPaintDevice>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

// Registers the style with the reflection system; name, opacity, lock, sharing, description,
// string and image component are writable, while registration, unique key, timestamp, the text
// checks and the swatch image are registered with a getter only.
PF_DEFINE_CLASS(PWStyle, PWRastGroup)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWStyle::kNameKey, &PWStyle::name, &PWStyle::setName);
    b.property(PWStyle::kOpacityKey, &PWStyle::opacity, &PWStyle::setOpacity);
    // Runs before the setter: a value that is not a number, or is NaN, fails with an invalid-value
    // error, and any other value is clamped in place, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
    b.validator(PWStyle::kOpacityKey, [](PWStyle&, QVariant* value, pf::Error* error) {
        const double opacity = value->toDouble();
        if (!pf::isNumber(*value) || std::isnan(opacity))
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("The opacity must be a number from 0 to 1.")));
        *value = std::clamp(opacity, 0.0, 1.0);
        return true;
    });
    b.property(PWStyle::kLockedKey, &PWStyle::locked, &PWStyle::setLocked);
    b.property(PWStyle::kStyleSharableKey, &PWStyle::styleSharable, &PWStyle::setStyleSharable);
    b.property(PWStyle::kIsStyleRegisteredKey, &PWStyle::isStyleRegistered);
    b.property("uniqueKey", &PWStyle::uniqueKey);
    b.property(PWStyle::kUserDescriptionKey, &PWStyle::userDescription, &PWStyle::setUserDescription);
    b.property("lastModificationTimestamp", &PWStyle::lastModificationTimestamp);
    b.property("hasTextAdornment", &PWStyle::hasTextAdornment);
    b.property("isPureTextStyle", &PWStyle::isPureTextStyle);
    b.property("image", &PWStyle::image);
    b.property(PWStyle::kStringKey, &PWStyle::string, &PWStyle::setString);
    b.property(PWStyle::kImageComponentKey, &PWStyle::imageComponent, &PWStyle::setImageComponent);
    b.classMethod("textStyleWithFont:", [](const pf::Class&, const QVariantList& args) {
        // A missing argument or one that is not a font gives a default-constructed QFont through
        // QVariant::value.
        return pf::toVariant(PWStyle::textStyleWithFont(args.value(0).value<QFont>()));
    });
    b.classMethod("textStyleWithAttributes:", [](const pf::Class&, const QVariantList& args) {
        return pf::toVariant(PWStyle::textStyleWithAttributes(args.value(0).toMap()));
    });
    b.classMethod("defaultTextStyle",
                  [](const pf::Class&, const QVariantList&) { return pf::toVariant(PWStyle::defaultTextStyle()); });
    b.classMethod("setDefaultTextStyle:", [](const pf::Class&, const QVariantList& args) {
        PWStyle::setDefaultTextStyle(pf::objectCast<PWStyle>(args.value(0)));
        return QVariant();
    });
    b.method("setFillColour:",
             std::function<QVariant(PWStyle&, const QVariantList&)>([](PWStyle& style, const QVariantList& arguments) {
                 // When the cast yields no colour, a default-constructed pf::Color is passed on to
                 // setFillColour.
                 const pf::Ref<pf::Color> colour = pf::objectCast<pf::Color>(arguments.value(0));
                 style.setFillColour(colour ? *colour : pf::Color());
                 return QVariant();
             }));
}

namespace {

// Whether every renderer is a plain fill or stroke: those leave the painter and the context as
// they found them (saving and restoring themselves when they cast a shadow or clip).
bool rendersWithoutLeavingState(const QList<pf::Ref<PWRasterizer>>& renderers)
{
    // The check compares exact dynamic types, so a subclass of PWFill or PWStroke, or a nested
    // group, makes the answer false; an empty list answers true.
    for (const pf::Ref<PWRasterizer>& renderer : renderers) {
        const PWRasterizer& kind = *renderer;
        const std::type_info& type = typeid(kind);
        if (type != typeid(PWFill) && type != typeid(PWStroke))
            return false;
    }
    return true;
}

// Keys under which the fields are archived; renaming one leaves that field unread in existing
// archives.
const QString kNameArchiveKey = QStringLiteral("pw_style_name");
const QString kOpacityArchiveKey = QStringLiteral("pw_style_opacity");
const QString kLockedArchiveKey = QStringLiteral("pw_style_locked");
const QString kSharableArchiveKey = QStringLiteral("pw_style_styleSharable");
const QString kUniqueKeyArchiveKey = QStringLiteral("pw_style_uniqueKey");
const QString kDescriptionArchiveKey = QStringLiteral("pw_style_userDescription");
const QString kTimestampArchiveKey = QStringLiteral("pw_style_lastModificationTimestamp");
const QString kStringArchiveKey = QStringLiteral("pw_style_string");
const QString kImageComponentArchiveKey = QStringLiteral("pw_style_imageComponent");

// The user-defaults keys of the class settings kept there; the constants are their defaults.
const QString kShouldAntialiasKey = QStringLiteral("PWStyleShouldAntialias");
const QString kWillDrawShadowsKey = QStringLiteral("PWStyleWillDrawShadows");
const QString kIgnoresFilterElementsKey = QStringLiteral("PWStyleIgnoresFilterElements");
const QString kStyleSharingEnabledKey = QStringLiteral("PWStyleStyleSharingEnabled");
const QString kSharableByDefaultKey = QStringLiteral("PWStyleStylesAreSharableByDefault");
// These constants are used only when user defaults hold no value for the matching key.
const bool g_shouldAntialias = true;
const bool g_willDrawShadows = true;
// The placeholder switch is process-wide and not stored in user defaults, so each run starts with
// it off.
std::atomic<bool> g_substitutePlaceholder{false};
const bool g_ignoresFilterElements = false;
const bool g_styleSharingEnabled = true;
// New styles are private to their object unless the user chooses otherwise.
const bool g_sharableByDefault = false;
// A counter rather than a flag, so nested disables need as many enables before names are provided
// again.
std::atomic<int> g_nameProviderDisabled{0};
// The provider pointer is stored as given; the style neither owns nor copies it.
std::atomic<PWStyleNameProvider*> g_nameProvider{nullptr};

// A function-local static, built on first call; it stays null until defaultStyle fills it or
// setDefaultStyle sets it.
pf::Ref<PWStyle>& defaultStyleSlot()
{
    static pf::Ref<PWStyle> style;
    return style;
}

// Same pattern as defaultStyleSlot, for the default text style.
pf::Ref<PWStyle>& defaultTextStyleSlot()
{
    static pf::Ref<PWStyle> style;
    return style;
}

QString textStyleName(const QFont& font)
{
    // Gives at most four significant digits: a 13.333 pt Helvetica is named "Helvetica 13.33 pt";
    // a font sized in pixels has pointSizeF of -1 and is named "... -1 pt".
    return QStringLiteral("%1 %2 pt").arg(font.family(), QString::number(font.pointSizeF(), 'g', 4));
}

double now()
{
    return pf::Date::timeIntervalSinceReferenceDateNow();
}

QString newUniqueKey()
{
    return PWUniqueID::uniqueKey();
}

// The shape swatches show a style on.
class SampleShape : public PWRenderable {
public:
    // A 40-point square with corners of radius 6; angle, transform and checksum are fixed because
    // this geometry never changes after construction.
    explicit SampleShape(const QRectF& rect) : m_path(pf::BezierPath::pathWithRoundedRect(rect, 6.0, 6.0)), m_rect(rect)
    {
    }
    pf::Ref<pf::BezierPath> renderingPath() const override { return m_path; }
    double angle() const override { return 0.0; }
    QSizeF size() const override { return m_rect.size(); }
    QPointF location() const override { return m_rect.center(); }
    QTransform containerTransform() const override { return QTransform(); }
    quint64 geometryChecksum() const override { return 1; }

private:
    pf::Ref<pf::BezierPath> m_path;
    QRectF m_rect;
};

// kSampleSide is the side of the swatch sample shape; kMaxSwatchSide caps each side of a swatch
// image, bounding its allocation.
constexpr double kSampleSide = 40.0;
constexpr double kMaxSwatchSide = 4096.0;

// The old value of a property, kept for its undo: values that are objects (a dash, a shadow)
// are copied, since the renderer may go on editing the one it holds. Renderers keep their
// identity: an undone removal must put back the very renderer.
QVariant undoValue(const QVariant& value)
{
    // Values that are not objects, and renderers, come back untouched; if copying throws
    // pf::Exception, the original value is kept instead.
    const pf::Ref<pf::Object> object = pf::objectFromVariant(value);
    if (!object || std::dynamic_pointer_cast<PWRasterizer>(object))
        return value;
    try {
        return pf::toVariant(object->copy());
    } catch (const pf::Exception&) {
        return value;
    }
}

} // namespace

// Each new style gets a fresh unique key and the current time, and its sharable flag follows the
// class-wide default.
PWStyle::PWStyle()
    : m_styleSharable(stylesAreSharableByDefault()), m_uniqueKey(newUniqueKey()), m_lastModification(now())
{
}

// Delegates to the name-keeping copy, then takes a name from the provider only when one is set and
// not disabled; otherwise the name of other stays.
PWStyle::PWStyle(const PWStyle& other) : PWStyle(other, KeepingName{})
{
    if (PWStyleNameProvider* provider = nameProvider(); provider && isNameProviderEnabled())
        m_name = provider->nameForCopyOfStyle(other);
}

// Lock state, registration flag, clients and undo manager are not taken from other; the new unique
// key makes the copy unequal to the original under isEqual.
PWStyle::PWStyle(const PWStyle& other, KeepingName)
    : PWRastGroup(other), m_name(other.m_name), m_opacity(other.m_opacity), m_styleSharable(other.m_styleSharable),
      m_uniqueKey(newUniqueKey()), m_userDescription(other.m_userDescription), m_lastModification(now()),
      m_string(other.m_string), m_imageComponent(other.m_imageComponent)
{
}

PWStyle::~PWStyle() = default;

pf::Ref<PWStyle> PWStyle::styleWithFillColour(const pf::Color& fill, const pf::Color& stroke)
{
    // An invalid colour skips its renderer, so two invalid colours give a style with no renderers;
    // the fill is added before the 1-point stroke.
    auto style = std::make_shared<PWStyle>();
    if (fill.isValid())
        style->addRenderer(PWFill::fillWithColour(fill));
    if (stroke.isValid())
        style->addRenderer(PWStroke::strokeWithWidth(1.0, stroke));
    return style;
}

pf::Ref<PWStyle> PWStyle::styleWithRenderers(const QList<pf::Ref<PWRasterizer>>& renderers, double opacity)
{
    auto style = std::make_shared<PWStyle>();
    // Made whole before anyone can see it: no change of it is worth telling.
    style->m_opacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    style->addRenderersToNewGroup(renderers);
    return style;
}

pf::Ref<PWStyle> PWStyle::defaultStyle()
{
    pf::Ref<PWStyle>& slot = defaultStyleSlot();
    // Built on first use as a white fill with a black 1-point stroke; the name is set on the
    // member directly, so no notification or undo is produced, and setting the slot to null makes
    // the next call build it again.
    if (!slot) {
        slot = styleWithFillColour(pf::Color::white(), pf::Color::black());
        slot->m_name = QStringLiteral("Default");
    }
    return slot;
}

void PWStyle::setDefaultStyle(const pf::Ref<PWStyle>& style)
{
    // The same object is handed to every later caller of defaultStyle; nothing is copied here.
    defaultStyleSlot() = style;
}

pf::Ref<PWStyle> PWStyle::textStyleWithFont(const QFont& font)
{
    auto adornment = std::make_shared<PWTextAdornment>();
    adornment->setFont(font);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(adornment);
    // The name is taken from the adornment's font, not from the argument, so it reflects what the
    // adornment kept.
    style->m_name = textStyleName(adornment->font());
    return style;
}

pf::Ref<PWStyle> PWStyle::textStyleWithAttributes(const QVariantMap& attributes)
{
    auto adornment = std::make_shared<PWTextAdornment>();
    adornment->setTextAttributes(attributes);
    auto style = std::make_shared<PWStyle>();
    style->addRenderer(adornment);
    // As with textStyleWithFont, the name comes from the font the adornment derived from the
    // attributes.
    style->m_name = textStyleName(adornment->font());
    return style;
}

pf::Ref<PWStyle> PWStyle::defaultTextStyle()
{
    pf::Ref<PWStyle>& slot = defaultTextStyleSlot();
    // Built lazily with one default text adornment; reset to null to have it rebuilt.
    if (!slot) {
        slot = std::make_shared<PWStyle>();
        slot->addRenderer(std::make_shared<PWTextAdornment>());
        slot->m_name = QStringLiteral("Default Text");
    }
    return slot;
}

void PWStyle::setDefaultTextStyle(const pf::Ref<PWStyle>& style)
{
    defaultTextStyleSlot() = style;
}

pf::Ref<pf::Shadow> PWStyle::defaultShadow()
{
    // A new object on each call, so callers may change it freely; the offset is (3, -3) with a
    // blur radius of 5.
    auto shadow = std::make_shared<pf::Shadow>();
    shadow->setShadowOffset(QSizeF(3.0, -3.0));
    shadow->setShadowBlurRadius(5.0);
    return shadow;
}

bool PWStyle::shouldAntialias()
{
    // Reads through a Flag object built once on the first call, whereas willDrawShadows and the
    // other getters below call PWClassSettings::flag on every call.
    static const PWClassSettings::Flag setting(kShouldAntialiasKey, g_shouldAntialias);
    return setting.value();
}

void PWStyle::setShouldAntialias(bool antialias)
{
    PWClassSettings::setFlag(kShouldAntialiasKey, antialias);
}

bool PWStyle::willDrawShadows()
{
    return PWClassSettings::flag(kWillDrawShadowsKey, g_willDrawShadows);
}

void PWStyle::setWillDrawShadows(bool draw)
{
    PWClassSettings::setFlag(kWillDrawShadowsKey, draw);
}

bool PWStyle::shouldSubstitutePlaceholderStyle()
{
    // Atomic so it may be read while drawing on another thread; it is not persisted.
    return g_substitutePlaceholder.load();
}

void PWStyle::setShouldSubstitutePlaceholderStyle(bool substitute)
{
    g_substitutePlaceholder.store(substitute);
}

bool PWStyle::ignoresFilterElements()
{
    return PWClassSettings::flag(kIgnoresFilterElementsKey, g_ignoresFilterElements);
}

void PWStyle::setIgnoresFilterElements(bool ignore)
{
    PWClassSettings::setFlag(kIgnoresFilterElementsKey, ignore);
}

bool PWStyle::styleSharingEnabled()
{
    return PWClassSettings::flag(kStyleSharingEnabledKey, g_styleSharingEnabled);
}

void PWStyle::setStyleSharingEnabled(bool enabled)
{
    // The earlier value is read first so the notification is posted only on a real change, not on
    // setting the same value again.
    const bool was = styleSharingEnabled();
    PWClassSettings::setFlag(kStyleSharingEnabledKey, enabled);
    if (was != enabled)
        pf::NotificationCenter::defaultCenter().post(kPWStyleSharingEnabledChangeNotification);
}

bool PWStyle::stylesAreSharableByDefault()
{
    static const PWClassSettings::Flag setting(kSharableByDefaultKey, g_sharableByDefault);
    return setting.value();
}

void PWStyle::setStylesAreSharableByDefault(bool sharable)
{
    PWClassSettings::setFlag(kSharableByDefaultKey, sharable);
}

void PWStyle::disableNameProvider()
{
    // Each call must be matched by one enableNameProvider before the provider is consulted again.
    ++g_nameProviderDisabled;
}

void PWStyle::enableNameProvider()
{
    // An enable without its disable must not leave the provider switched off for the next
    // disable/enable pair.
    int disabled = g_nameProviderDisabled.load();
    // Decrements only while the counter is positive; on failure compare_exchange_weak reloads
    // disabled and the loop retries. At 0 an extra enable leaves it at 0.
    while (disabled > 0 && !g_nameProviderDisabled.compare_exchange_weak(disabled, disabled - 1)) { }
}

bool PWStyle::isNameProviderEnabled()
{
    // Two disables and one enable leave the counter at 1, so the provider stays off.
    return g_nameProviderDisabled.load() == 0;
}

void PWStyle::setNameProvider(PWStyleNameProvider* provider)
{
    g_nameProvider.store(provider);
}

PWStyleNameProvider* PWStyle::nameProvider()
{
    return g_nameProvider.load();
}

void PWStyle::setName(const QString& name)
{
    // The notification is posted only when changeProperty answers true, so setting the same name
    // posts nothing.
    if (changeProperty(m_name, name, kNameKey))
        pf::NotificationCenter::defaultCenter().post(kPWStyleNameChangedNotification, this);
}

void PWStyle::setOpacity(double opacity)
{
    // NaN is logged and ignored; other values are clamped, so 1.5 is stored as 1.0.
    if (std::isnan(opacity)) {
        PF_LOG("PWStyle: opacity NaN refused");
        return;
    }
    changeProperty(m_opacity, std::clamp(opacity, 0.0, 1.0), kOpacityKey);
}

void PWStyle::setLocked(bool locked)
{
    // Setting the current value again sends nothing and posts nothing.
    if (locked == m_locked)
        return;
    // The one change a locked style accepts, so it goes round the lock check.
    willChangeValueForKey(kLockedKey);
    // Sent after the key-value notice and before the value changes, so rasterizerWillChange can
    // read the old lock state for undo.
    sendWillChange(kLockedKey);
    m_locked = locked;
    didChangeValueForKey(kLockedKey);
    sendDidChange(kLockedKey);
    pf::NotificationCenter::defaultCenter().post(kPWStyleLockStateChangedNotification, this);
}

void PWStyle::setStyleSharable(bool sharable)
{
    changeProperty(m_styleSharable, sharable, kStyleSharableKey);
}

void PWStyle::setStyleRegistered(bool registered)
{
    // The registry's bookkeeping: observable, but no edit of the style to undo.
    if (registered != m_registered)
        setObservedValue(m_registered, registered, kIsStyleRegisteredKey);
}

void PWStyle::setUserDescription(const QString& description)
{
    changeProperty(m_userDescription, description, kUserDescriptionKey);
}

bool PWStyle::isStyleRegistered() const
{
    // True when the flag is set or when the registry reports the style even though the flag is not
    // set.
    return m_registered || PWStyleRegistry::isStyleRegistered(*this);
}

bool PWStyle::hasTextAdornment() const
{
    return !renderersOfClass(PWTextAdornment::staticClass()).isEmpty();
}

bool PWStyle::isPureTextStyle() const
{
    // Groups are passed over, a text adornment counts, any other renderer makes the answer false;
    // with no text adornment the answer is false, so an empty style is not a text style. For
    // example [group, text] answers true and [text, fill] false.
    bool any = false;
    for (const pf::Ref<PWRasterizer>& renderer : renderersOfClass(PWRasterizer::staticClass())) {
        if (renderer->isKindOf<PWTextAdornment>())
            any = true;
        else if (!renderer->isKindOf<PWRastGroup>())
            return false;
    }
    return any;
}

QImage PWStyle::image() const
{
    // A 64 by 64 swatch that may be scaled up to fill it.
    return imageToFitSize(QSizeF(64.0, 64.0), true);
}

QImage PWStyle::imageToFitSize(const QSizeF& size, bool allowScaleUp) const
{
    // Either side below 1 or above 4096, or NaN (every comparison false), gives a null image;
    // otherwise sides are rounded up, so a width of 10.2 makes 11 pixels.
    if (!(size.width() >= 1.0 && size.height() >= 1.0 && size.width() <= kMaxSwatchSide
          && size.height() <= kMaxSwatchSide))
        return QImage();
    QImage image(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);

    const SampleShape sample(QRectF(0.0, 0.0, kSampleSide, kSampleSide));
    // The bounds the renderers need around the sample, which may extend beyond its 40-point
    // square; an empty answer falls back to the square itself.
    QRectF needed = boundsNeededForObject(sample);
    if (needed.isNull() || needed.width() <= 0.0 || needed.height() <= 0.0)
        needed = QRectF(0.0, 0.0, kSampleSide, kSampleSide);
    // The smaller ratio fits both sides: a 64 by 64 image with needed bounds of 50 by 50 gives
    // 1.28, capped at 1.0 when scaling up is not allowed.
    double scale = std::min(size.width() / needed.width(), size.height() / needed.height());
    if (!allowScaleUp)
        scale = std::min(scale, 1.0);

    QPainter painter(&image);
    // Moves to the image centre, scales, then moves the centre of the needed bounds there, so the
    // drawing is centred.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-needed.center());
    pf::GraphicsContextScope scope(painter, true);
    // Drawing a swatch changes nothing, whatever the renderers do with the context.
    const_cast<PWStyle*>(this)->render(sample);
    return image;
}

void PWStyle::addClient(PWStyleClient* client)
{
    // A null client is ignored.
    if (!client)
        return;
    // An entry that is still live means the client is already known, so nothing is added; a dead
    // entry is emptied and the client is added again at the end.
    if (const size_t known = clientSlot(client); known != kNoClientSlot) {
        if (m_clients[known].isLive())
            return;
        // A client gone without removing itself may have left its address to this one.
        emptyClientSlot(known);
    }
    // A drawable takes itself off its style's list when it goes, so it needs no liveness
    // token (a token costs every object a side table); other clients are watched for.
    const auto* reflective =
        dynamic_cast<const PWDrawableObject*>(client) ? nullptr : dynamic_cast<const pf::Reflective*>(client);
    // Until the index exists, lookups scan the vector; passing kClientsFoundInOrder entries builds
    // the index, and afterwards each addition is inserted into it.
    m_clients.push_back(
        {client, reflective ? reflective->livenessToken() : std::weak_ptr<void>(), reflective != nullptr});
    if (m_clientsIndexed)
        m_clientSlots.emplace(client, m_clients.size() - 1);
    else if (m_clients.size() > kClientsFoundInOrder)
        indexClients();
    // The client index grows on every addition, including re-additions of a client whose entry had
    // died.
    client->setClientIndex(m_nextClientIndex++);
}

void PWStyle::removeClient(PWStyleClient* client)
{
    const size_t slot = clientSlot(client);
    if (slot == kNoClientSlot)
        return;
    emptyClientSlot(slot);
    // Compacts only when more than 32 slots are empty and those exceed half the vector: 60 slots
    // with 33 empty compact, 100 slots with 40 empty do not.
    if (m_emptyClientSlots > 32 && m_emptyClientSlots > m_clients.size() / 2)
        compactClients();
}

size_t PWStyle::clientSlot(const PWStyleClient* client) const
{
    if (!client)
        return kNoClientSlot;
    if (m_clientsIndexed) {
        const auto slot = m_clientSlots.constFind(client);
        // Before indexing, the first slot holding the client is found by a linear scan.
        return slot == m_clientSlots.cend() ? kNoClientSlot : slot.value();
    }
    for (size_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].client == client)
            return i;
    return kNoClientSlot;
}

void PWStyle::emptyClientSlot(size_t slot)
{
    if (m_clientsIndexed)
        m_clientSlots.remove(m_clients[slot].client);
    // The slot is blanked rather than erased so the positions stored in the index for other
    // clients stay right.
    m_clients[slot] = Client{nullptr, {}, false};
    ++m_emptyClientSlots;
}

void PWStyle::indexClients()
{
    // Rebuilt from scratch, skipping blank slots.
    m_clientsIndexed = true;
    m_clientSlots.clear();
    m_clientSlots.reserve(qsizetype(m_clients.size()));
    for (size_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].client)
            m_clientSlots[m_clients[i].client] = i;
}

void PWStyle::compactClients()
{
    // Erasing shifts positions, so an existing index must be rebuilt.
    std::erase_if(m_clients, [](const Client& entry) { return !entry.client; });
    m_emptyClientSlots = 0;
    if (m_clientsIndexed)
        indexClients();
}

int PWStyle::countOfClients() const
{
    // Counts only live entries; blank and dead ones are left out.
    return int(liveClients().size());
}

bool PWStyle::hasClient(const PWStyleClient* client) const
{
    const size_t slot = clientSlot(client);
    return slot != kNoClientSlot && m_clients[slot].isLive();
}

std::vector<PWStyleClient*> PWStyle::liveClients() const
{
    std::vector<PWStyleClient*> clients;
    for (const Client& entry : m_clients) {
        if (entry.isLive())
            clients.push_back(entry.client);
    }
    return clients;
}

pf::UndoManager* PWStyle::undoManager() const
{
    // An expired token makes the answer null even though the pointer is still stored.
    return m_undoManagerLiveness.expired() ? nullptr : m_undoManager;
}

void PWStyle::setUndoManager(pf::UndoManager* manager)
{
    m_undoManager = manager;
    // A null manager stores an empty token, which reads as expired.
    m_undoManagerLiveness = manager ? manager->livenessToken() : std::weak_ptr<void>();
}

void PWStyle::setFillColour(const pf::Color& colour)
{
    // Recolours the last fill; with no fill a new one is inserted at index 0, ahead of every other
    // renderer.
    const QList<pf::Ref<PWFill>> fills = renderersOfClass<PWFill>();
    if (!fills.isEmpty()) {
        fills.last()->setColour(colour);
        return;
    }
    insertObjectInRenderListAtIndex(PWFill::fillWithColour(colour), 0);
}

void PWStyle::setString(const QString& string)
{
    // The property is changed first, then passed to the last text adornment; with none, a
    // non-empty string adds one, and an empty string adds nothing.
    changeProperty(m_string, string, kStringKey);
    const QList<pf::Ref<PWTextAdornment>> adornments = renderersOfClass<PWTextAdornment>();
    if (!adornments.isEmpty())
        adornments.last()->setString(string);
    else if (!string.isEmpty())
        addRenderer(PWTextAdornment::textAdornmentWithString(string));
}

void PWStyle::setImageComponent(const QImage& image)
{
    // Same pattern as setString: the last image adornment takes the image, and a non-null image
    // with none adds one.
    changeProperty(m_imageComponent, image, kImageComponentKey);
    const QList<pf::Ref<PWImageAdornment>> adornments = renderersOfClass<PWImageAdornment>();
    if (!adornments.isEmpty())
        adornments.last()->setImage(image);
    else if (!image.isNull())
        addRenderer(std::make_shared<PWImageAdornment>(image));
}

bool PWStyle::isEqualToStyle(const PWStyle* other) const
{
    // Compares opacity and the renderer group only; name, key and lock are not considered, unlike
    // isEqual, which compares only the key.
    if (!other)
        return false;
    if (other == this)
        return true;
    return other->m_opacity == m_opacity && PWRastGroup::isEqual(other);
}

bool PWStyle::isEqual(const pf::Reflective* other) const
{
    // One style, whatever copy of it was read from an archive: the key names it.
    const auto* style = dynamic_cast<const PWStyle*>(other);
    // A copy made in memory gets a new key and so differs; two objects read from the same archive
    // carry the same key and compare equal.
    return style && style->m_uniqueKey == m_uniqueKey;
}

size_t PWStyle::hash() const
{
    // Hashes the same key isEqual compares, so equal styles hash alike.
    return qHash(m_uniqueKey);
}

pf::Ref<pf::Object> PWStyle::copy() const
{
    // Goes through the copy constructor, so the copy may be renamed by the provider.
    return std::make_shared<PWStyle>(*this);
}

pf::Ref<PWStyle> PWStyle::clone() const
{
    // Asking the provider for a name only to drop it would spend one of its names (a library
    // counts them in the user's settings) on every object a large duplicate copies.
    auto copied = std::make_shared<PWStyle>(*this, KeepingName{});
    // Unlike copy, clone keeps the name and carries the lock state over; the unique key is still
    // new.
    copied->m_locked = m_locked;
    return copied;
}

void PWStyle::render(const PWRenderable& object)
{
    // With no current graphics context nothing is drawn.
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // The fast path needs full opacity, no placeholder substitution and only exact fills and
    // strokes in the render list.
    if (m_opacity >= 1.0 && !shouldSubstitutePlaceholderStyle() && rendersWithoutLeavingState(renderList())) {
        // Plain fills and strokes put back whatever they change, so the full save (a large part
        // of the cost of a small shape) is not needed: only the antialiasing hint is set and
        // put back.
        QPainter& painter = context->painter();
        const bool antialias = shouldAntialias();
        const bool had = painter.testRenderHint(QPainter::Antialiasing);
        if (had != antialias)
            painter.setRenderHint(QPainter::Antialiasing, antialias);
        {
            const PWRenderingPathScope sharedPath(object);
            renderChildren(object);
        }
        if (had != antialias)
            painter.setRenderHint(QPainter::Antialiasing, had);
        return;
    }
    pf::GraphicsStateSaver saver(context);
    QPainter& painter = context->painter();
    painter.setRenderHint(QPainter::Antialiasing, shouldAntialias());

    // In placeholder mode only a black outline of the rendering path with line width 0 and no dash
    // is drawn, whatever the renderers and opacity; a renderable without a path draws nothing.
    if (shouldSubstitutePlaceholderStyle()) {
        const pf::Ref<pf::BezierPath> path = object.renderingPath();
        if (path) {
            pf::BezierPath outline(*path);
            outline.setLineWidth(0.0);
            outline.setLineDash({}, 0.0);
            outline.stroke(painter, QBrush(Qt::black));
        }
        return;
    }
    // At zero opacity nothing is drawn, though the context state was already saved.
    if (m_opacity <= 0.0)
        return;
    // The renderers share one rendering path rather than each making its own.
    const PWRenderingPathScope sharedPath(object);
    if (m_opacity >= 1.0) {
        renderChildren(object);
        return;
    }

    // Below full opacity the renderers are drawn together into a layer, so that where they
    // overlap they do not show through each other, and the layer is composited at the opacity.
    QPaintDevice* device = painter.device();
    const QTransform toDevice = painter.deviceTransform();
    const QRectF visible = pf::DevicePixels::paintableRect(painter);
    const QRectF needed = boundsNeededForObject(object);
    if (needed.isNull())
        return;
    // The needed bounds in device pixels, grown by 2 on each side, clipped to the visible area and
    // rounded outward: (10.5, 20, 30, 15) grows to (8.5, 18, 34, 19) and aligns to (8, 18, 35,
    // 19).
    const QRect region = (toDevice.mapRect(needed).adjusted(-2, -2, 2, 2) & visible).toAlignedRect();
    if (region.isEmpty())
        return;
    QImage layer(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    // Dots per inch over 0.0254 gives dots per metre: 96 dpi becomes 3780.
    layer.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
    layer.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The device transform followed by a shift of minus the region origin puts the top-left of
        // the region at (0, 0) in the layer.
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-region.x(), -region.y()));
        pf::GraphicsContextScope scope(layerPainter, context->isFlipped(), context->isDrawingToScreen());
        renderChildren(object);
    }
    // Back in the device pixels the layer was measured in (the state saver puts the
    // transform back).
    if (!pf::DevicePixels::drawInDevicePixels(painter))
        return;
    // Multiplies the painter's current opacity: 0.5 already set and a style opacity of 0.4
    // composite at 0.2.
    painter.setOpacity(painter.opacity() * m_opacity);
    painter.drawImage(region.topLeft(), layer);
}

QRectF PWStyle::boundsNeededForObject(const PWRenderable& object) const
{
    if (shouldSubstitutePlaceholderStyle()) {
        const pf::Ref<pf::BezierPath> path = object.renderingPath();
        // Placeholder bounds are the path bounds grown by 1 on each side, to cover the outline; a
        // missing or empty path gives a null rect.
        return path && !path->isEmpty() ? path->bounds().adjusted(-1.0, -1.0, 1.0, 1.0) : QRectF();
    }
    return PWRastGroup::boundsNeededForObject(object);
}

QString PWStyle::displayName() const
{
    return QStringLiteral("Style");
}

QStringList PWStyle::observableKeyPaths() const
{
    return PWRastGroup::observableKeyPaths()
        << kNameKey << kOpacityKey << kLockedKey << kStyleSharableKey << kIsStyleRegisteredKey;
}

void PWStyle::registerActionNames() const
{
    PWRastGroup::registerActionNames();
    setActionName(QStringLiteral("Rename #kind#"), kNameKey);
    setActionName(QStringLiteral("#kind# Opacity"), kOpacityKey);
    setActionName(QStringLiteral("Lock/Unlock #kind#"), kLockedKey);
    setActionName(QStringLiteral("#kind# Sharing"), kStyleSharableKey);
    setActionName(QStringLiteral("#kind# Description"), kUserDescriptionKey);
    setActionName(QStringLiteral("#kind# Text"), kStringKey);
    setActionName(QStringLiteral("#kind# Image"), kImageComponentKey);
}

bool PWStyle::drawsOnlyPlainFillsAndStrokes() const
{
    // A cached three-state answer: -1 unknown, 0 no, 1 yes; will-change, did-change and decoding
    // reset it to -1. Unlike rendersWithoutLeavingState, a shadow or opacity below 1 also
    // disqualifies: at full opacity, a shadowless fill plus a stroke with a shadow answers false.
    const signed char known = m_drawsPlainly.load(std::memory_order_relaxed);
    if (known >= 0)
        return known != 0;
    bool plain = m_opacity >= 1.0;
    for (const pf::Ref<PWRasterizer>& renderer : renderList()) {
        if (!plain)
            break;
        const PWRasterizer& kind = *renderer;
        const std::type_info& type = typeid(kind);
        if (type == typeid(PWFill))
            plain = !static_cast<const PWFill&>(kind).shadow();
        else if (type == typeid(PWStroke))
            plain = !static_cast<const PWStroke&>(kind).shadow();
        else
            plain = false;
    }
    m_drawsPlainly.store(plain ? 1 : 0, std::memory_order_relaxed);
    return plain;
}

void PWStyle::sendWillChange(const QString& keyPath)
{
    // The style reports its own changes as if it were a renderer, so the pending undo targets the
    // style itself and its key path.
    rasterizerWillChange(*this, keyPath);
}

void PWStyle::sendDidChange(const QString& keyPath)
{
    rasterizerDidChange(*this, keyPath);
}

void PWStyle::rasterizerWillChange(PWRasterizer& rasterizer, const QString& keyPath)
{
    // Every change of the style and of its renderers, however deep, passes here and below.
    m_drawsPlainly.store(-1, std::memory_order_relaxed);
    for (PWStyleClient* client : liveClients())
        client->styleWillChange(*this, keyPath);
    pf::UndoManager* manager = undoManager();
    // Clients have been told already; without a manager, or with registration off, no pending undo
    // is kept.
    if (!manager || !manager->isUndoRegistrationEnabled())
        return;
    QVariant old;
    try {
        old = undoValue(rasterizer.valueForKeyPath(keyPath));
    } catch (const pf::Exception& exception) {
        // A key path the renderer cannot read back cannot be undone; the change still goes on.
        PF_LOG("PWStyle: no undo for \"%s\" of %s: %s", qPrintable(keyPath), qPrintable(rasterizer.className()),
               qPrintable(exception.reason()));
        return;
    }
    // Holds a raw pointer with its liveness token so recordUndo can skip a renderer destroyed
    // before the change ends.
    m_pendingUndo.push_back({&rasterizer, rasterizer.livenessToken(), keyPath, old});
}

void PWStyle::rasterizerDidChange(PWRasterizer& rasterizer, const QString& keyPath)
{
    m_drawsPlainly.store(-1, std::memory_order_relaxed);
    // The innermost change of this renderer and key path is the one ending.
    for (auto it = m_pendingUndo.rbegin(); it != m_pendingUndo.rend(); ++it) {
        if (it->target == &rasterizer && it->keyPath == keyPath) {
            const PendingUndo pending = *it;
            // std::next(it).base() turns the reverse iterator into a forward one at the same
            // element.
            m_pendingUndo.erase(std::next(it).base());
            recordUndo(pending, rasterizer.actionNameForKeyPath(keyPath));
            break;
        }
    }
    touch();
    for (PWStyleClient* client : liveClients())
        client->styleDidChange(*this, keyPath);
    pf::NotificationCenter::defaultCenter().post(kPWStyleDidChangeNotification, this);
}

void PWStyle::recordUndo(const PendingUndo& pending, const QString& actionName)
{
    pf::UndoManager* manager = undoManager();
    if (!manager || pending.liveness.expired())
        return;
    const QString& keyPath = pending.keyPath;
    const QString setter = pf::setterSelector(keyPath);
    // A plain key undoes through its setter, so that a drag of many small changes coalesces
    // into one step; a longer key path through key-value coding.
    if (!keyPath.contains(QLatin1Char('.')) && pending.target->respondsTo(setter)) {
        manager->registerUndo(pending.target, setter, pending.oldValue);
    } else {
        pf::Reflective* target = pending.target;
        const std::weak_ptr<void> liveness = pending.liveness;
        const QVariant old = pending.oldValue;
        // The closure checks the token again when run, so undoing after the target is destroyed
        // does nothing.
        manager->registerUndo(target, [target, liveness, old, keyPath] {
            if (!liveness.expired())
                target->setValueForKeyPath(old, keyPath);
        });
    }
    // Undoing or redoing records the opposite step, which keeps the name of the step it
    // reverses ("Redo Add Hatch Fill", not the name of the key it happens to touch).
    if (!manager->isUndoing() && !manager->isRedoing())
        manager->setActionName(actionName);
}

void PWStyle::touch()
{
    // Called for every completed change from rasterizerDidChange.
    m_lastModification = now();
}

void PWStyle::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    // The renderer group is written first; the lock state is archived even though a copy does not
    // take it, and the string and image are written only when present.
    PWRastGroup::encodeWithCoder(coder);
    coder.encodeString(m_name, kNameArchiveKey);
    coder.encodeDouble(m_opacity, kOpacityArchiveKey);
    coder.encodeBool(m_locked, kLockedArchiveKey);
    coder.encodeBool(m_styleSharable, kSharableArchiveKey);
    coder.encodeString(m_uniqueKey, kUniqueKeyArchiveKey);
    coder.encodeString(m_userDescription, kDescriptionArchiveKey);
    coder.encodeDouble(m_lastModification, kTimestampArchiveKey);
    if (!m_string.isEmpty())
        coder.encodeString(m_string, kStringArchiveKey);
    if (!m_imageComponent.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is stored as PNG data; if encoding fails the key is left out of the archive.
        if (m_imageComponent.save(&buffer, "PNG"))
            coder.encodeData(png, kImageComponentArchiveKey);
    }
}

void PWStyle::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWRastGroup::initWithCoder(coder);
    // Reset because the group just read may hold different renderers.
    m_drawsPlainly.store(-1, std::memory_order_relaxed);
    m_name = coder.decodeString(kNameArchiveKey);
    // A missing opacity keeps the value the object was constructed with; NaN becomes 1.0 and
    // others are clamped.
    if (coder.containsValueForKey(kOpacityArchiveKey)) {
        const double opacity = coder.decodeDouble(kOpacityArchiveKey);
        m_opacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    }
    m_locked = coder.decodeBool(kLockedArchiveKey);
    // Styles archived before the flag was written were shared, and stay so.
    m_styleSharable = coder.containsValueForKey(kSharableArchiveKey) ? coder.decodeBool(kSharableArchiveKey) : true;
    // A style archived without its key keeps the new one it was made with.
    const QString key = coder.decodeString(kUniqueKeyArchiveKey);
    if (!key.isEmpty())
        m_uniqueKey = key;
    m_userDescription = coder.decodeString(kDescriptionArchiveKey);
    // The decoded value is used only when the key is present and the number is finite; otherwise
    // the construction time stays.
    const double timestamp = coder.decodeDouble(kTimestampArchiveKey);
    if (std::isfinite(timestamp) && coder.containsValueForKey(kTimestampArchiveKey))
        m_lastModification = timestamp;
    m_string = coder.decodeString(kStringArchiveKey);
    const QByteArray png = coder.decodeData(kImageComponentArchiveKey);
    // Empty or unreadable data gives a null image; the member is assigned directly, so no
    // adornment is created or changed and no change is reported.
    m_imageComponent = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
}
