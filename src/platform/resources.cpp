/*
 * Answers lookups of dialogs, strings and icons from one table, which the first lookup builds out
 * of the embedded files. Every file ending in ".rc" is parsed into that table, and the images its
 * icons name are fetched from the same embedded set.
 */
#include "resources.h"

#include <cstdio>
#include <cstdlib>

#include "embedded_files.h"
#include "resource_parser.h"

namespace {

std::string_view Contents(const EmbeddedFile& file) {
  return {reinterpret_cast<const char*>(file.data), file.size};
}

std::optional<std::string> FindEmbeddedFile(std::string_view name) {
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i)
    if (name == kEmbeddedFiles[i].name) return std::string(Contents(kEmbeddedFiles[i]));
  return std::nullopt;
}

// The resources are compiled in, so a bad file is the program's own fault:
// stop at once, saying where, rather than run with a window missing.
ResourceTable LoadBundle() {
  ResourceTable table;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& file = kEmbeddedFiles[i];
    if (!std::string_view(file.name).ends_with(".rc")) continue;
    // All files share one table, so an id used for the same kind of resource in two files also
    // ends the program here.
    if (const auto error = ParseResourceText(Contents(file), FindEmbeddedFile, table)) {
      std::fprintf(stderr, "%s:%d: bad resource: %s\n", file.name, error->line, error->message.c_str());
      std::abort();
    }
  }
  return table;
}

const ResourceTable& Bundle() {
  // Initialised once, even with several threads calling. The table is never changed afterwards, so
  // pointers handed out stay valid until static destruction at exit.
  static const ResourceTable table = LoadBundle();
  return table;
}

template <typename Map>
const typename Map::mapped_type* Find(const Map& map, UINT id) {
  const auto found = map.find(id);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(UINT id) { return Find(Bundle().dialogs, id); }

const std::string* FindStringResource(UINT id) { return Find(Bundle().strings, id); }

const std::vector<std::string>* FindIconImages(UINT id) { return Find(Bundle().icons, id); }
