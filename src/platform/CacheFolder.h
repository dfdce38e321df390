// The folder the program keeps what it can make again in.
#pragma once

#include <string>

namespace Platform {

// The user's cache folder for this program: $XDG_CACHE_HOME/duskreach when that is an
// absolute path, else $HOME/.cache/duskreach, else <temporary folder>/duskreach-cache.
// Never the current folder, which may be a source checkout or an install others share.
// Read from the environment at every call.
std::wstring CacheFolder();

}  // namespace Platform
