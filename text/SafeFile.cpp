/////////////////////////////////////////////////////////////////////////////
// Name:        text/SafeFile.cpp
// Purpose:     Replacing a file without ever leaving a truncated one
/////////////////////////////////////////////////////////////////////////////

#include "text/SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// The file a path names once its symlinks are followed, so that the file behind a
/// link is replaced and the link stays. A dangling link names its missing target.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return path;
        const std::string link(target, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    return path; // a loop: the open below fails on it
}

/// Creates a fresh temporary file beside path. Its mode is that of a plain create
/// (0666 less the umask, applied by the kernel), so the umask is never touched.
int CreateTemporary(const std::string& path, std::string& temp)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temp = path + ".";
        for (int i = 0; i < 6; ++i)
            temp.push_back(LETTERS[pick(random)]);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncDirectory(const std::string& path)
{
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
}

/// The fallback for a folder that takes no new file: the existing file is rewritten
/// where it stands. The room for the new text is taken first, so that a disk with too
/// little of it leaves the old file untouched; only then is it overwritten and cut to size.
bool WriteInPlace(const std::string& path, std::string_view text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const off_t size = static_cast<off_t>(text.size());
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (size == 0 || ::posix_fallocate(fd, 0, size) == 0) &&
              WriteAll(fd, text) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

} // namespace

bool MayRewriteInPlace(int createError)
{
    // The folder refuses a new file but the file itself may be writable. A full disk or
    // quota is no reason: the file would be cut and then not fit.
    return createError == EACCES || createError == EPERM;
}

bool WriteFileReplacing(const std::string& name, std::string_view text)
{
    if (name.empty() || name.back() == '/')
        return false;
    const std::string path = FollowLinks(name);

    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return false;

    // The temporary file must sit in the target's directory: rename() only replaces
    // atomically within one file system.
    std::string temp;
    const int fd = CreateTemporary(path, temp);
    if (fd < 0)
        return exists && MayRewriteInPlace(errno) && WriteInPlace(path, text);

    // A replaced file keeps its owner and group where this process may give them (a save
    // by another user must not make the file theirs), and its mode.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd, old.st_uid, old.st_gid);
    bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }

    // Make the rename itself survive a crash; the new text is in place either way.
    SyncDirectory(path);
    return true;
}
