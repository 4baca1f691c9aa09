#pragma once
// A race day of the player's own, as the profile keeps it. Its fields come
// with the custom race days; the profile only holds one.

namespace Gameplay {

struct GHubRecord {};

} // namespace Gameplay
