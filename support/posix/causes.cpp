// How the errno values of a POSIX system stand for the causes the error
// table tells apart.
#include <cerrno>

#include "support/posix/platform.h"

namespace rostrum {

Cause cause_of_errno(int error)
{
    switch (error) {
    case 0: return Cause::none;
    case ENOENT: return Cause::file_not_found;
    case ENOTDIR: return Cause::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR: return Cause::access_denied;
    // A lock or lease that another process holds, or a file in use.
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY: return Cause::sharing_violation;
    case EROFS: return Cause::write_protected;
    // A file size limit counts as a full disk: the program ignores SIGXFSZ.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Cause::no_room;
    case EMFILE:
    case ENFILE: return Cause::too_many_open;
    case ENOMEM: return Cause::no_memory;
    case EIO: return Cause::device_error;
    case ENXIO:
    case ENODEV: return Cause::unknown_unit;
    case ENOMEDIUM: return Cause::not_ready;
    case EMEDIUMTYPE: return Cause::unknown_media;
    default: return Cause::other;
    }
}

}  // namespace rostrum
