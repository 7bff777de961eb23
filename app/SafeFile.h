/////////////////////////////////////////////////////////////////////////////
// Name:        app/SafeFile.h
// Purpose:     Replacing a file without ever leaving a truncated one
/////////////////////////////////////////////////////////////////////////////
#pragma once

#include <string>

/// Writes bytes to a temporary file in the target's directory, flushes it to disk and
/// renames it over the target. On any failure the old file stays as it was, the
/// temporary file is removed and false is returned.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
