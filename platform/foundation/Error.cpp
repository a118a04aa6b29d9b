/*
 * Builds errors from a domain, a code and a user-information map, renders them as text for the
 * user and the log, and supplies fail(), which failing paths return through.
 */
#include "platform/foundation/Error.h"

#include <cstring>

namespace pf {

Error::Error(QString domain, int code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo))
{
}

Error Error::make(const QString& domain, int code, const QString& description, const QString& failureReason)
{
    QVariantMap info;
    // Empty strings are left out of the map, so localizedDescription falls back to its generic
    // text, and an error made with empty strings equals one made without them.
    if (!description.isEmpty())
        info.insert(NSLocalizedDescriptionKey, description);
    if (!failureReason.isEmpty())
        info.insert(NSLocalizedFailureReasonErrorKey, failureReason);
    return Error(domain, code, info);
}

QString Error::localizedDescription() const
{
    const QString text = m_userInfo.value(NSLocalizedDescriptionKey).toString();
    if (!text.isEmpty())
        return text;
    // Shown to the user: the domain and code stay in description(), for the log.
    return QStringLiteral("The operation couldn't be completed.");
}

QString Error::localizedFailureReason() const
{
    // Only positive codes in the POSIX domain are looked up with strerror; code 2, for example,
    // gives the system's message for errno 2.
    const QString reason = m_userInfo.value(NSLocalizedFailureReasonErrorKey).toString();
    // A system error says what it is: an alert showing an underlying error's reason shows it.
    if (reason.isEmpty() && m_domain == kPFPosixErrorDomain && m_code > 0)
        return QString::fromLocal8Bit(std::strerror(m_code));
    return reason;
}

Error Error::underlyingError() const
{
    // A missing key, or a value of another type, converts to a default Error, whose isNull() is
    // true.
    return m_userInfo.value(NSUnderlyingErrorKey).value<Error>();
}

QString Error::description() const
{
    // Example: domain pf.posix, code 2 and no description give Error Domain=pf.posix Code=2 "The
    // operation couldn't be completed." followed by the strerror text in parentheses.
    QString text =
        QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain).arg(m_code).arg(localizedDescription());
    const QString reason = localizedFailureReason();
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    return text;
}

bool Error::operator==(const Error& other) const
{
    // All three parts are compared, so errors with the same domain and code but different user
    // information are unequal.
    return m_domain == other.m_domain && m_code == other.m_code && m_userInfo == other.m_userInfo;
}

bool fail(Error* out, const Error& error)
{
    if (out)
        *out = error;
    return false;
}

} // namespace pf
