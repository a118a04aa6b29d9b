/*
 * Holds the program's single host in a function-local static; shared answers null until setShared
 * stores one, and setShared destroys any previous host.
 */
#include "drawing/VNQLSlicesLayerHost.h"

namespace {

std::unique_ptr<VNQLSlicesLayerHost>& sharedSlot()
{
    static std::unique_ptr<VNQLSlicesLayerHost> host;
    return host;
}

} // namespace

VNQLSlicesLayerHost* VNQLSlicesLayerHost::shared()
{
    return sharedSlot().get();
}

void VNQLSlicesLayerHost::setShared(std::unique_ptr<VNQLSlicesLayerHost> host)
{
    sharedSlot() = std::move(host);
}
