// Start-up check that the Bullet library linked at run time uses the same scalar
// as the headers this layer was compiled with.
#pragma once

#include <string>

namespace newton {

// Empty when the build matches, else a description of the mismatch.
std::string checkBulletBuild();

}  // namespace newton
