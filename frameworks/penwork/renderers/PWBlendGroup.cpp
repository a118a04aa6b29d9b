/*
 * Renders its children under one painter composition mode, chosen by blendMode and multiply by
 * default. render saves the context state, sets the mode, then draws the children. The mode is
 * checked three ways: the key-value validator refuses non-integers and values outside
 * 0...kLastCompositingValue, the setter refuses anything isCompositingValue rejects, and decoding
 * replaces a missing or unknown mode with multiply.
 */
#include "frameworks/penwork/renderers/PWBlendGroup.h"

#include "frameworks/penwork/renderers/PWCompositing.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>

namespace {

const QString kBlendModeArchiveKey = QStringLiteral("pw_blendGroup_blendMode");

} // namespace

PF_DEFINE_CLASS(PWBlendGroup, PWRastGroup)
{
    b.protocol(pf::kCodingProtocol);
    b.property(PWBlendGroup::kBlendModeKey, &PWBlendGroup::blendMode, &PWBlendGroup::setBlendMode);
    // Accepts only whole numbers from 0 to kLastCompositingValue; 2.0 passes and 2.5 fails, since
    // floor(2.5) is 2.
    b.validator(PWBlendGroup::kBlendModeKey, [](PWBlendGroup&, QVariant* value, pf::Error* error) {
        const double number = value->toDouble();
        if (!pf::isNumber(*value) || number != std::floor(number) || number < 0
            || number > pw::renderers::kLastCompositingValue)
            return pf::fail(error,
                            pf::Error::make(pf::kPFFoundationErrorDomain, pf::kErrorCoderInvalidValue,
                                            QStringLiteral("Unknown blend mode.")));
        return true;
    });
}

PWBlendGroup::PWBlendGroup() : m_blendMode(pw::renderers::CompositeMultiply)
{
}

void PWBlendGroup::setBlendMode(int mode)
{
    // Unknown modes are logged with the class name and ignored, keeping the current mode.
    if (!pw::renderers::isCompositingValue(mode))
        return PF_LOG("%s: blend mode %d refused", qPrintable(className()), mode);
    changeProperty(m_blendMode, mode, kBlendModeKey);
}

void PWBlendGroup::render(const PWRenderable& object)
{
    pf::GraphicsContext* context = pf::GraphicsContext::current();
    if (!context)
        return;
    // Members that save and restore the painter's state keep the mode for all they draw.
    pf::GraphicsStateSaver saver(context);
    // Maps the stored value to the painter's mode; the value was checked on the way in by the
    // setter or decoding.
    context->painter().setCompositionMode(pw::renderers::compositionModeForValue(m_blendMode));
    renderChildren(object);
}

QString PWBlendGroup::displayName() const
{
    return QStringLiteral("Blend Group");
}

QStringList PWBlendGroup::observableKeyPaths() const
{
    return PWRastGroup::observableKeyPaths() << kBlendModeKey;
}

void PWBlendGroup::registerActionNames() const
{
    PWRastGroup::registerActionNames();
    setActionName(QStringLiteral("Change Blend Mode"), kBlendModeKey);
}

pf::Ref<pf::Object> PWBlendGroup::copy() const
{
    return std::make_shared<PWBlendGroup>(*this);
}

bool PWBlendGroup::isEqual(const pf::Reflective* other) const
{
    // The cast counts on the base comparison having refused other classes.
    return PWRastGroup::isEqual(other) && static_cast<const PWBlendGroup*>(other)->m_blendMode == m_blendMode;
}

void PWBlendGroup::encodeWithCoder(pf::KeyedArchiver& coder) const
{
    PWRastGroup::encodeWithCoder(coder);
    coder.encodeInt32(m_blendMode, kBlendModeArchiveKey);
}

void PWBlendGroup::initWithCoder(pf::KeyedUnarchiver& coder)
{
    PWRastGroup::initWithCoder(coder);
    // A missing key or a mode isCompositingValue rejects both become multiply, the constructor's
    // default.
    const int mode = coder.containsValueForKey(kBlendModeArchiveKey) ? coder.decodeInt32(kBlendModeArchiveKey)
                                                                     : int(pw::renderers::CompositeMultiply);
    m_blendMode = pw::renderers::isCompositingValue(mode) ? mode : int(pw::renderers::CompositeMultiply);
}
