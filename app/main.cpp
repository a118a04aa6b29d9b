/*
 * Starts the program: calls pf::memory::restartWithHugePageHeaps with argv before any other setup,
 * sets terminal log levels, installs the font-manager factory, and hands control to
 * pf::Application::run with the application class name and the delegate's launch function.
 */
#include "app/VNQLAppDelegate.h"
#include "app/VNQLApplication.h"
#include "inspectors/VNQLFontManagerTrampoline.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/memory/MemoryTuning.h"
#include "platform/ui/Application.h"

int main(int argc, char* argv[])
{
    pf::memory::restartWithHugePageHeaps(argv);
    pf::useTerminalLogLevels();
    pf::FontManager::setFontManagerFactory(VNQLFontManagerTrampoline::staticClass());
    return pf::Application::run(argc, argv, VNQLApplication::staticClass().name(), &VNQLAppDelegate::launch);
}
