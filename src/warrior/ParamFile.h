// Battle parameter files (".wrp"): every member with its ID, handle, six statistics and
// comment-target list, little-endian 32-bit integers, no header.
#pragma once

#include "log/Member.h"

#include <string>

namespace veldramor {

// Writes the whole list through SaveFile, so a failed or killed save never destroys the file that
// was there. Returns false on any failure, with its reason in error.
bool SaveParamFile(const std::string& path, const MemberList& members,
                   std::string* error = nullptr);

// Reads a file into a list built aside and derives its parameters. Only when the whole file has
// been read and derived does it replace members; on any failure members is left as it was.
// Members and entries are put into ascending ID order; a repeated member ID, or a repeated target
// ID within one list, makes the file fail.
bool LoadParamFile(const std::string& path, MemberList& members, std::string* error = nullptr);

// The same from bytes in memory (used by the fuzz target).
bool ParseParamFile(std::string_view bytes, MemberList& members, std::string* error = nullptr);

} // namespace veldramor
