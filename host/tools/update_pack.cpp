// Packaging step: writes the update package of an installation staged by tools/package.sh.
// Usage: nerith_update_pack <staged prefix> <package.tar.gz>
//
// It packs with the same layout table the installer reads packages with, so a file the
// packaging puts in the app's folders without a place in that table stops the packaging here
// rather than making every installed copy refuse the update.
#include <fstream>
#include <iostream>

#include "core/update_layout.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: nerith_update_pack <staged prefix> <package.tar.gz>\n";
    return 2;
  }
  auto package = nerith::host::pack_update_layout(argv[1]);
  if (!package) {
    std::cerr << "nerith_update_pack: " << package.error() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(package->data(), static_cast<std::streamsize>(package->size()));
  out.close();
  if (!out) {
    std::cerr << "nerith_update_pack: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
