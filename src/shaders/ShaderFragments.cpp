// Shader fragment files.
#include "shaders/ShaderFragments.h"

#include "app/Log.h"

namespace Renderer {

int LoadShaderFragmentFiles()
{
    Utility::LogMessage(L"Shader fragment files are not read yet", 0x5D01, Utility::LogLevel::Warn);
    return 0;
}

}  // namespace Renderer
