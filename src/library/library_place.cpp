#include "library/library_place.h"

#include <algorithm>
#include <cstdlib>

namespace ordano {

std::string LibraryPathFor(const std::optional<std::string>& given) {
  if (given) return *given;
  if (const char* e = std::getenv("ORDANO_LIBRARY"); e != nullptr && *e != '\0') return e;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x == '/') {
    return std::string(x) + "/ordano/library.sqlite";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/ordano/library.sqlite";
}

bool IsServerLocation(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string ShownLocation(std::string_view location) {
  if (!IsServerLocation(location)) return std::string(location);
  // postgresql://user:password@host/…: the user info ends at the last "@"
  // before the path.
  const std::size_t start = location.find("//") + 2;
  const std::size_t end = std::min(location.find_first_of("/?", start), location.size());
  const std::size_t at = location.rfind('@', end);
  std::string shown(location);
  const std::size_t colon = location.find(':', start);
  if (at != std::string_view::npos && at >= start && colon != std::string_view::npos &&
      colon < at) {
    shown = std::string(location.substr(0, colon + 1)) + "***" + std::string(location.substr(at));
  }
  // …?password=…&…
  for (std::size_t p = shown.find('?'); p != std::string::npos; p = shown.find('&', p)) {
    ++p;
    if (shown.compare(p, 9, "password=") != 0) continue;
    const std::size_t end = std::min(shown.find('&', p), shown.size());
    shown.replace(p + 9, end - p - 9, "***");
  }
  return shown;
}

}  // namespace ordano
