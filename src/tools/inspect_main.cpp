// ostrel-inspect [dir]: pictures of the cached images and fonts of a cache folder.
#include "tools/cache_inspector.h"

int main(int argc, char** argv) {
  return ostrelws::inspect_dir(argc > 1 ? argv[1] : "cache") ? 0 : 1;
}
