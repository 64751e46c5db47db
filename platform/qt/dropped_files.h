// The files of a drop, as the file system names them.
#pragma once
#include <filesystem>
#include <vector>

class QMimeData;

namespace plat {

// The local files of a drop in the order the drop lists them, named by the file system's
// own bytes: the "file:" URLs of its URI list are decoded byte for byte, since a name need
// not be UTF-8 (a URL turned into a QString would put U+FFFD in place of such a byte). A
// URL naming another host is passed over. Without a URI list, the drop's local URLs.
std::vector<std::filesystem::path> dropped_files(const QMimeData& mime);

}  // namespace plat
