/*
 * Sends platform messages through the "pf" logging category, at info or warning level.
 */
#include "platform/foundation/Log.h"

namespace pf {

Q_LOGGING_CATEGORY(logCategory, "pf")

void log(const QString& message)
{
    qCInfo(logCategory).noquote() << message;
}

void logWarning(const QString& message)
{
    qCWarning(logCategory).noquote() << message;
}

void useTerminalLogLevels()
{
    // Leaves warnings and critical lines on.
    QLoggingCategory::setFilterRules(QStringLiteral("pf.debug=false\npf.info=false"));
}

} // namespace pf
