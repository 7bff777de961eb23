/////////////////////////////////////////////////////////////////////////////
// Name:        text/SafeFile.h
// Purpose:     Replacing a file without ever leaving a truncated one
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>
#include <string_view>

/// Writes bytes to a temporary file in the target's directory, flushes it to disk and
/// renames it over the target, keeping the old file's permissions, and its owner and group
/// where the process may set them. A symlink is followed: the file behind it is replaced,
/// the link stays. On any failure (no permission, full disk, a folder in the way) the old
/// file stays as it was, the temporary file is removed and false is returned. When the
/// folder takes no new file for want of permission but the existing file is writable, the
/// file is rewritten in place instead, once the room for the new text has been taken.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

/// Whether a failure to create the temporary file (its errno) allows the rewrite in place.
bool MayRewriteInPlace(int createError);
