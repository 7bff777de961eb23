/////////////////////////////////////////////////////////////////////////////
// Name:        app/SafeFile.cpp
// Purpose:     Replacing a file without ever leaving a truncated one
/////////////////////////////////////////////////////////////////////////////

#include "app/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    std::string tmpl = path + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // mkstemp creates 0600; a saved file should get the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // A full disk may only show at fsync or close.
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tmpl.c_str());
    return ok;
}
