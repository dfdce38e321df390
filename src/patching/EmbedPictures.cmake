# cmake -DOUT=FILE -DBACKGROUND=JPG -DBUTTON=JPG -P EmbedPictures.cmake: writes the source
# file that builds the patch window's two pictures into the program.
function(bytes_of path variable)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
         hex "${hex}")
  set(${variable} "${hex}" PARENT_SCOPE)
endfunction()
bytes_of("${BACKGROUND}" background)
bytes_of("${BUTTON}" button)
file(WRITE "${OUT}.part" "// Written by EmbedPictures.cmake from content/program: do not edit.
#include \"patching/PatchPictures.h\"

namespace Patching {

namespace {

const uint8_t kBackground[] = {
${background}};
const uint8_t kButton[] = {
${button}};

}  // namespace

std::span<const uint8_t> PictureResource(int id)
{
    if (id == kBackgroundPicture) return kBackground;
    if (id == kButtonPicture) return kButton;
    return {};
}

}  // namespace Patching
")
file(RENAME "${OUT}.part" "${OUT}")
