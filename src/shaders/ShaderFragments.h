// The shader fragment files from which shader programs are composed.
#pragma once

namespace Renderer {

// Not built yet: fragment files are neither read nor parsed, and there is no shader
// cache; the call keeps its place in start-up and reports that nothing was read.
// Returns the number of fragment files read.
int LoadShaderFragmentFiles();

}  // namespace Renderer
