#include "Render/LightMaterial.hpp"

// A material's upload data is built when its platform record exists.
void elInitPlat() {}
