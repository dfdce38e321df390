// A drawn picture judged against its golden in the test's own process, as
// `dkrrender compare` judges two pictures (its tests keep the tool itself honest):
// starting the sanitized tool for each picture cost more than the comparison.
#pragma once

#include "platform/gfx/Png.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestSupport {

// Success when at least `fraction` of the pixels are within `tolerance` in every
// channel (the tool's defaults); otherwise what differs, or why a file could not be read.
inline ::testing::AssertionResult MatchesGolden(const std::filesystem::path& picture,
                                                const std::filesystem::path& golden, int tolerance = 3,
                                                double fraction = 0.995)
{
    // DKR_FAILED_PICTURES=DIR keeps each picture that differs from its golden, or has none
    // yet, under the golden's name, for a person to look at before it replaces the golden
    // (the test's own folder goes).
    const auto keep = [&] {
        const char* folder = std::getenv("DKR_FAILED_PICTURES");
        if (folder == nullptr || *folder == '\0') return;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::filesystem::copy_file(picture, std::filesystem::path(folder) / golden.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    };
    Platform::PngImage images[2];
    const std::filesystem::path* paths[2] = {&picture, &golden};
    for (int i = 0; i < 2; ++i) {
        std::string error;
        if (!std::filesystem::is_regular_file(*paths[i]) ||
            !Platform::DecodePng(ReadFileBytes(*paths[i]), images[i], error)) {
            if (i == 1) keep();
            return ::testing::AssertionFailure() << "cannot read " << paths[i]->string() << " " << error;
        }
    }
    if (images[0].width != images[1].width || images[0].height != images[1].height)
        return ::testing::AssertionFailure()
               << picture.string() << " is " << images[0].width << "x" << images[0].height << ", "
               << golden.string() << " " << images[1].width << "x" << images[1].height;
    const Platform::PictureDifference difference = Platform::ComparePictures(images[0], images[1], tolerance);
    if (difference.Within(fraction)) return ::testing::AssertionSuccess();
    keep();
    return ::testing::AssertionFailure() << picture.string() << " differs from " << golden.string() << ": "
                                         << difference.outside << " pixels outside " << tolerance << ", largest "
                                         << difference.largest << ", mean " << difference.mean;
}

}  // namespace TestSupport
