#include "Animation/AnimCarReplay.hpp"

AnimCarReplay TheAnimCarReplay;
