// Reading of the program's resource files (the .rc text format in res/).
// Private to the platform layer; resources.cpp feeds it the bundled files.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "resources.h"

struct ResourceTable {
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, std::string> strings;
  std::map<UINT, std::vector<std::string>> icons;  // XPM texts, largest first
  std::map<std::string, std::string, std::less<>> versions;
};

struct ResourceError {
  int line;  // 1-based line of the offending statement
  std::string message;
};

// Gives the contents of the bundled file `name`, or nullopt if there is none.
using ResourceFileLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Adds the resources of one .rc text to `table`; icon images are fetched
// with `lookup`. An id already in `table` (or given twice in the text) is
// an error. On error returns it and leaves `table` unchanged.
std::optional<ResourceError> ParseResourceText(std::string_view text, const ResourceFileLookup& lookup,
                                               ResourceTable& table);
