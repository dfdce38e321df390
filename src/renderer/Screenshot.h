// Screenshots: the back buffer saved as a PNG file with the next free number in the
// player's screenshot folder.
#pragma once

#include "platform/Device.h"

#include <string>
#include <string_view>
#include <vector>

namespace Renderer {

// "screenshot-" + the next number (at least four digits) + ".png": one past the largest
// number among the folder's "screenshot-*.png" files (the digits between the last '-'
// and the last '.'), 0 for none; names whose part is no number are skipped.
std::wstring NextScreenshotName(std::wstring_view folder);
// The game's documents folder + "/Screenshots".
std::wstring ScreenshotFolder();
// The full path of the next screenshot file.
std::wstring NextScreenshotPath();

// Saves the device's back buffer (resolved when multisampled) as an 8-bit RGB PNG file
// at the path. Failed results of the device calls are passed on.
Platform::HRESULT SaveBackBuffer(Platform::Device& device, const std::wstring& path);
// The same picture as the bytes of a PNG file; none when a device call failed.
std::vector<uint8_t> EncodeBackBuffer(Platform::Device& device);

// Saves the device's back buffer (the current device's when none is given) to
// NextScreenshotPath, creating the folders; reports nothing.
void TakeScreenshot();
void TakeScreenshot(Platform::Device& device);

}  // namespace Renderer
