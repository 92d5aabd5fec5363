// How Windows' last-error values stand for the causes the error table
// tells apart. The values below 89 are MS-DOS's extended errors, in the
// table the MS-DOS platform uses too; Windows adds its own above them, and
// gives the network's (a share, its server, the connection to it) a
// meaning of their own in both ranges. Plain numbers: no system header is
// needed.
#include "support/windows/platform.h"

#include "support/extended_errors.h"

namespace rostrum {

namespace {

// Every value here is below 65,536: two bytes each keep the table small.
struct ErrorCause {
    std::uint16_t error;
    Cause cause;
};

constexpr std::uint32_t last_extended_error = 88;

// Windows' own, and the network's, looked at before MS-DOS's table.
constexpr ErrorCause windows_error_causes[] = {
    {112, Cause::no_room},             // ERROR_DISK_FULL
    {1295, Cause::no_room},            // ERROR_DISK_QUOTA_EXCEEDED
    {123, Cause::path_not_found},      // ERROR_INVALID_NAME
    {161, Cause::path_not_found},      // ERROR_BAD_PATHNAME
    {206, Cause::path_not_found},      // ERROR_FILENAME_EXCED_RANGE
    {267, Cause::path_not_found},      // ERROR_DIRECTORY: a file where a directory must be
    {1117, Cause::device_error},       // ERROR_IO_DEVICE
    {1112, Cause::not_ready},          // ERROR_NO_MEDIA_IN_DRIVE
    {1785, Cause::unknown_media},      // ERROR_UNRECOGNIZED_MEDIA
    {1224, Cause::sharing_violation},  // ERROR_USER_MAPPED_FILE
    {1450, Cause::no_memory},          // ERROR_NO_SYSTEM_RESOURCES
    {1453, Cause::no_memory},          // ERROR_WORKING_SET_QUOTA
    {1455, Cause::no_memory},          // ERROR_COMMITMENT_LIMIT
    {1816, Cause::no_memory},          // ERROR_NOT_ENOUGH_QUOTA

    // The share, or the server that holds it, is not there: the path's
    // first part is missing.
    {51, Cause::path_not_found},    // ERROR_REM_NOT_LIST: the server does not answer
    {53, Cause::path_not_found},    // ERROR_BAD_NETPATH: no such server
    {67, Cause::path_not_found},    // ERROR_BAD_NET_NAME: no such share
    {1203, Cause::path_not_found},  // ERROR_NO_NET_OR_BAD_PATH
    {1214, Cause::path_not_found},  // ERROR_INVALID_NETNAME: not a share's name
    {1225, Cause::path_not_found},  // ERROR_CONNECTION_REFUSED
    {1231, Cause::path_not_found},  // ERROR_NETWORK_UNREACHABLE
    {1232, Cause::path_not_found},  // ERROR_HOST_UNREACHABLE

    // The share is there, but this user may not have it.
    {65, Cause::access_denied},    // ERROR_NETWORK_ACCESS_DENIED
    {66, Cause::access_denied},    // ERROR_BAD_DEV_TYPE: a printer's share, not a disk's
    {86, Cause::access_denied},    // ERROR_INVALID_PASSWORD
    {1219, Cause::access_denied},  // ERROR_SESSION_CREDENTIAL_CONFLICT
    {1244, Cause::access_denied},  // ERROR_NOT_AUTHENTICATED
    {1245, Cause::access_denied},  // ERROR_NOT_LOGGED_ON
    {1265, Cause::access_denied},  // ERROR_DOWNGRADE_DETECTED: the server's signing refused
    {1272, Cause::access_denied},  // ERROR_SMB_GUEST_LOGON_BLOCKED
    {1311, Cause::access_denied},  // ERROR_NO_LOGON_SERVERS
    {1326, Cause::access_denied},  // ERROR_LOGON_FAILURE
    {1327, Cause::access_denied},  // ERROR_ACCOUNT_RESTRICTION
    {1328, Cause::access_denied},  // ERROR_INVALID_LOGON_HOURS
    {1329, Cause::access_denied},  // ERROR_INVALID_WORKSTATION
    {1330, Cause::access_denied},  // ERROR_PASSWORD_EXPIRED
    {1331, Cause::access_denied},  // ERROR_ACCOUNT_DISABLED
    {1398, Cause::access_denied},  // ERROR_TIME_SKEW: the logon refused
    {1907, Cause::access_denied},  // ERROR_PASSWORD_MUST_CHANGE
    {1909, Cause::access_denied},  // ERROR_ACCOUNT_LOCKED_OUT

    // The network, or the connection to the share, is gone: the drive is
    // not there now.
    {52, Cause::unknown_unit},    // ERROR_DUP_NAME: not connected
    {55, Cause::unknown_unit},    // ERROR_DEV_NOT_EXIST: no longer available
    {64, Cause::unknown_unit},    // ERROR_NETNAME_DELETED: the connection was lost
    {240, Cause::unknown_unit},   // ERROR_VC_DISCONNECTED
    {1201, Cause::unknown_unit},  // ERROR_CONNECTION_UNAVAIL: a remembered drive not connected
    {1222, Cause::unknown_unit},  // ERROR_NO_NETWORK
    {1236, Cause::unknown_unit},  // ERROR_CONNECTION_ABORTED
    {2250, Cause::unknown_unit},  // ERROR_NOT_CONNECTED

    // The server is there but busy, paused or at its limits: not ready now.
    {54, Cause::not_ready},    // ERROR_NETWORK_BUSY
    {56, Cause::not_ready},    // ERROR_TOO_MANY_CMDS
    {68, Cause::not_ready},    // ERROR_TOO_MANY_NAMES
    {69, Cause::not_ready},    // ERROR_TOO_MANY_SESS
    {70, Cause::not_ready},    // ERROR_SHARING_PAUSED
    {71, Cause::not_ready},    // ERROR_REQ_NOT_ACCEP: no more connections
    {72, Cause::not_ready},    // ERROR_REDIR_PAUSED
    {121, Cause::not_ready},   // ERROR_SEM_TIMEOUT: the server did not answer in time
    {1220, Cause::not_ready},  // ERROR_REMOTE_SESSION_LIMIT_EXCEEDED
    {1238, Cause::not_ready},  // ERROR_CONNECTION_COUNT_LIMIT

    // The network itself failed.
    {57, Cause::device_error},  // ERROR_ADAP_HDW_ERR
    {58, Cause::device_error},  // ERROR_BAD_NET_RESP
    {59, Cause::device_error},  // ERROR_UNEXP_NET_ERR
    {60, Cause::device_error},  // ERROR_BAD_REM_ADAP
    {88, Cause::write_fault},   // ERROR_NET_WRITE_FAULT

    {1130, Cause::no_memory},  // ERROR_NOT_ENOUGH_SERVER_MEMORY
    {61, Cause::no_room},      // ERROR_PRINTQ_FULL
    {62, Cause::no_room},      // ERROR_NO_SPOOL_SPACE
};

}  // namespace

Cause cause_of_error(std::uint32_t error)
{
    for (const ErrorCause& entry : windows_error_causes)
        if (entry.error == error)
            return entry.cause;
    if (error <= last_extended_error)
        return cause_of_extended_error(static_cast<std::uint16_t>(error));
    return Cause::other;
}

}  // namespace rostrum
