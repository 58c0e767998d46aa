// The files of the executable's resource bundle, generated at build time by
// polvane_add_resource_bundle (cmake/EmbedResources.cmake). Private to the
// platform layer.
#pragma once

#include <cstddef>

struct EmbeddedFile {
  const char* name;           // base name of the source file, e.g. "polvane.rc"
  const unsigned char* data;  // the file's bytes, followed by one NUL not counted in size
  std::size_t size;
};

// Defined by the one bundle linked into the executable; read-only.
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;
