/*
 * Picks the in-process test manager's channel when a test made one, else the socket channel.
 */
#include "advapi/service_channel.h"

namespace simhost::services {

std::unique_ptr<ServiceChannel> connect_service_channel()
{
    if (auto channel = in_process_service_channel()) return channel;
    return socket_service_channel();
}

}  // namespace simhost::services
