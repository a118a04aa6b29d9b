#pragma once

#include <QString>

#include <functional>

namespace pf {

// Where a help button's request goes. The platform shows no help of its own: the program sets
// the handler at start-up, and every part of it asks for a page by its help identifier through
// here, without knowing who shows it.
class HelpManager {
public:
    // Shows the page for an identifier; answers whether a page was shown.
    using Handler = std::function<bool(const QString& identifier)>;

    static void setHandler(Handler handler);
    static bool hasHandler();

    // Hands `identifier` to the handler. Without one nothing opens: a log line and a beep.
    static bool showHelpForIdentifier(const QString& identifier);
    // Asks the application delegate for the page ("showHelpItemNamed:"), as the tabs and sheets
    // do; answers whether the delegate took it.
    static bool showHelpItemNamedByApplicationDelegate(const QString& identifier);

private:
    HelpManager() = delete;
};

} // namespace pf
