#pragma once

#include <QLoggingCategory>
#include <QString>

namespace pf {

// The system log of the platform layer. Lines go through Qt's message handling, so tests can
// capture them with a message handler.
Q_DECLARE_LOGGING_CATEGORY(logCategory)

// A diagnostic line (info level): what the program is doing, for whoever traces it. The program
// keeps these quiet unless asked for them (QT_LOGGING_RULES="pf.info=true").
void log(const QString& message);
// Something went wrong that the user or a developer should hear of (warning level): always
// written to the terminal.
void logWarning(const QString& message);
// What a user's terminal expects of the program: warnings and errors, not the diagnostic lines.
// QT_LOGGING_RULES (read after these rules) brings them back: "pf.info=true".
void useTerminalLogLevels();

} // namespace pf

// printf-style logging to the platform log.
#define PF_LOG(...) ::pf::log(QString::asprintf(__VA_ARGS__))
#define PF_WARN(...) ::pf::logWarning(QString::asprintf(__VA_ARGS__))
