/*
 * Builds exceptions whose what() text is "name: reason". raise() maps known names onto their
 * subclasses, so catch clauses by type work. Failed assertions go through a per-thread handler,
 * which by default throws with the file's base name and the line.
 */
#include "platform/foundation/Exception.h"

#include <QFileInfo>

#include <cstdarg>
#include <cstdio>

namespace pf {

Exception::Exception(QString name, QString reason, QVariantMap userInfo)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_userInfo(std::move(userInfo))
{
    // Kept as UTF-8 bytes in a member, so the pointer what() returns lives as long as the
    // exception.
    m_what = (m_name + QStringLiteral(": ") + m_reason).toUtf8();
}

UndefinedKeyException::UndefinedKeyException(const QString& className, const QString& key)
    : Exception(
        NSUndefinedKeyException,
        QStringLiteral("[<%1> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %2.")
            .arg(className, key),
        {{QStringLiteral("NSUnknownUserInfoKey"), key}}),
      m_key(key)
{
}

void raise(const QString& name, const QString& reason, const QVariantMap& userInfo)
{
    // Only these two names get their own type; any other name, NSRangeException included, throws
    // the base Exception.
    if (name == NSInternalInconsistencyException)
        throw InternalInconsistencyException(reason, userInfo);
    if (name == NSInvalidArgumentException)
        throw InvalidArgumentException(reason, userInfo);
    throw Exception(name, reason, userInfo);
}

namespace {
AssertionHandler& defaultHandler()
{
    // One shared default handler, made on first use.
    static AssertionHandler handler;
    return handler;
}
// thread_local: setCurrent changes only the calling thread; other threads keep their own handler
// or the default.
thread_local AssertionHandler* currentHandler = nullptr;
} // namespace

AssertionHandler& AssertionHandler::current()
{
    return currentHandler ? *currentHandler : defaultHandler();
}

void AssertionHandler::setCurrent(AssertionHandler* handler)
{
    currentHandler = handler;
}

void AssertionHandler::handleFailure(const char* file, int line, const QString& description, bool parameter)
{
    // Only the file's base name is stored, e.g. "Coding.cpp" from
    // "platform/foundation/Coding.cpp".
    const QVariantMap info{{kPFExceptionFileKey, fileBaseName(file)}, {kPFExceptionLineKey, line}};
    if (parameter)
        throw InvalidArgumentException(description, info);
    throw InternalInconsistencyException(description, info);
}

QString assertionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The format is printf-style, and the va_list is ended before the text is returned.
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    return text;
}

QString fileBaseName(const char* path)
{
    return QFileInfo(QString::fromUtf8(path)).fileName();
}

} // namespace pf
