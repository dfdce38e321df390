// Paths written the way a person names a file from the folder they stand in.
#pragma once

#include <filesystem>

namespace TestSupport {

// The path as written from `base`, with ".." steps where it lies outside it.
inline std::filesystem::path RelativePath(const std::filesystem::path& path, const std::filesystem::path& base)
{
    return std::filesystem::absolute(path).lexically_normal().lexically_relative(
        std::filesystem::absolute(base).lexically_normal());
}

}  // namespace TestSupport
