/*
 * Holds the message texts of 49 Win32 error numbers in one array sorted by number, and finds them
 * by binary search. Texts are returned as stored, with inserts such as %1 left in place.
 */
#include "kernel/system_messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace simhost::kernel {
namespace {

// Sorted by number.
constexpr std::array<std::pair<uint32_t, std::string_view>, 49> kMessages{{
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {87, "The parameter is incorrect."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {1006, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1010, "The configuration registry key is invalid."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1051, "A stop control has been sent to a service that other running services are dependent on."},
    {1052, "The requested control is not valid for this service."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1056, "An instance of the service is already running."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices associated with it."},
    {1059, "Circular service dependency was specified."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1063, "The service process could not connect to the service controller."},
    {1066, "The service has returned a service-specific error code."},
    {1067, "The process terminated unexpectedly."},
    {1068, "The dependency service or group failed to start."},
    {1069, "The service did not start due to a logon failure."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1075, "The dependency service does not exist or has been marked for deletion."},
    {1400, "Invalid window handle."},
    {1722, "The RPC server is unavailable."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
}};

// lower_bound needs this order, so an entry added out of place fails the build. A count above the
// number of initializers fails too, because the extra elements are {0, ""} at the end and break
// the order.
static_assert(std::ranges::is_sorted(kMessages, {}, &std::pair<uint32_t, std::string_view>::first));

}  // namespace

std::optional<std::string_view> system_message(uint32_t error)
{
    // Finds the first entry whose number is not below the one asked for: 4 lands on 5, and 2000 on
    // the end.
    auto found = std::ranges::lower_bound(kMessages, error, {}, &std::pair<uint32_t, std::string_view>::first);
    // Both of those cases mean the number is not in the table, so 4 gives nullopt because 5
    // differs from 4.
    if (found == kMessages.end() || found->first != error) return std::nullopt;
    // A view of a string literal, so it stays valid for the whole run.
    return found->second;
}

}  // namespace simhost::kernel
