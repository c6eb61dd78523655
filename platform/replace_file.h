// Replacing an output file only once its new content is complete, for both
// programs: the content goes to a new temporary file in the output's folder, which
// is then renamed onto the output's name. The platform's calls for exclusive
// creation and for a rename that replaces an existing file stay in this helper.
#pragma once

#include <cstdio>
#include <string>

// Opens a new temporary file, prefix followed by a number and ".tmp", in the folder
// of name for writing and sets temp to its name; when name is a device or another
// non-file, opens name itself and leaves temp empty. Null with errno set when it
// cannot.
std::FILE* open_replacement(const std::string& name, const char* prefix, std::string& temp);
// Renames the complete temporary file onto name, replacing what is there; false
// with errno set when it cannot.
bool replace_file(const std::string& temp, const std::string& name);
