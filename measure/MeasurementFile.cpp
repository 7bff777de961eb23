/////////////////////////////////////////////////////////////////////////////
// Name:        measure/MeasurementFile.cpp
// Purpose:     The measurement text file: its text, its reader and a safe writer
/////////////////////////////////////////////////////////////////////////////

#include "measure/MeasurementFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ----------------------------------------------------------------------------
// writing the text
// ----------------------------------------------------------------------------

void AppendMeasurementLine(std::string& out,
                           const std::array<std::string_view, MEASUREMENT_COLUMNS>& cells)
{
    for (const std::string_view cell : cells)
    {
        out.append(cell);
        out.push_back(';');
    }
    out.append("\r\n");
}

std::string BuildMeasurementFileText(int rowCount,
                                     const std::function<std::string_view(int row, int column)>& cellText)
{
    std::string out;
    if (rowCount <= 0)
        return out;
    // A typical full row is about 110 bytes; one reservation avoids regrowing 7 MB.
    out.reserve(static_cast<std::size_t>(rowCount) * 112);
    std::array<std::string_view, MEASUREMENT_COLUMNS> cells;
    for (int row = 0; row < rowCount; ++row)
    {
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
            cells[col] = cellText(row, col);
        AppendMeasurementLine(out, cells);
    }
    return out;
}

// ----------------------------------------------------------------------------
// reading the text
// ----------------------------------------------------------------------------

int MeasurementFieldColumn(std::string_view field)
{
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
        if (field.find(RECORD_KEYS[col]) != std::string_view::npos)
            return col;
    return -1;
}

int ReadMeasurementText(std::string_view text, const MeasurementFieldSink& onField,
                        const MeasurementProgressSink& onProgress)
{
    text = text.substr(0, text.find('\0'));
    const std::size_t total = text.size();
    int row = 0;
    std::size_t pos = 0;
    for (;;)
    {
        const std::size_t semicolon = text.find(';', pos);
        if (semicolon == std::string_view::npos)
            break;
        std::string_view field = text.substr(pos, semicolon - pos);
        pos = semicolon + 1;

        const std::size_t first = field.find_first_not_of(FIELD_BLANKS);
        field = first == std::string_view::npos
                    ? std::string_view()
                    : field.substr(first, field.find_last_not_of(FIELD_BLANKS) - first + 1);

        if (onProgress)
            onProgress(pos, total);

        const int col = MeasurementFieldColumn(field);
        if (col < 0)
            continue;
        onField(row, col, field);
        if (col == LAST_MEASUREMENT_COLUMN)
            ++row;
    }
    return row;
}

// ----------------------------------------------------------------------------
// writing the file
// ----------------------------------------------------------------------------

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

} // namespace

bool WriteMeasurementFile(const std::string& path, std::string_view text)
{
    if (path.empty() || path.back() == '/')
        return false;

    // The temporary file must sit in the target's directory: rename() only replaces
    // atomically within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;

    // mkstemp creates 0600; keep the mode of the file being replaced, or give a new one
    // the mode a plain create would have had.
    struct stat old;
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }

    // Make the rename itself survive a crash; the new text is in place either way.
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
