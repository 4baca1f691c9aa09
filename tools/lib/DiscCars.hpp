#pragma once
// The sample disc's cars as the tools and benchmarks that draw them load
// them from a mounted disc: the car types and the part database, the
// attribute database, the shared car packs and each car's own packs, the
// light-flare textures and parameters. Each step runs once a process.

#include "tools/lib/ModelPicture.hpp"

#include <memory>
#include <string>

class CarRenderInfo;
class DiscMount;
class RideInfo;
class View;
struct CarTypeInfo;

namespace DiscCars {

// The car types and part database ("GLOBAL\GLOBALB.LZC", unpacked as the
// game unpacks it), the attribute database's "db" vault (the cars' values,
// the sky and the light flares' parameters), the flare textures of
// "GLOBAL\GLOBALA.BUN", the shared car textures (glass, shadow, headlight
// pool) and the shared parts' packs; a "DEFAULT" light material when no
// track brought one. False with the reason.
bool LoadShared(DiscMount &mount, std::string *error);

// The car type of that name (any case), or null.
const CarTypeInfo *FindCarType(const std::string &name);

// The car's geometry and texture packs. False with the reason.
bool LoadCar(const CarTypeInfo &type, std::string *error);

// The car's stock ride of the generated parts in its stock paint at one
// level of detail (0-3; the dedicated parts' limits open), or null when the
// disc has no parts for it.
std::unique_ptr<RideInfo> StockRide(const CarTypeInfo &type, int level);

// Head and brake lamps on; every window zone cracked to its last stage.
void SwitchLampsOn(CarRenderInfo &info);
void CrackAllGlass(CarRenderInfo &info);

// From the front left, above, looking at the car's middle.
ModelPicture::Camera FrontLeftCamera(const CarRenderInfo &info);

// The car drawn in the view at `place` (its wheels at their offsets), with
// its lamps' glows when asked. False when the car is not in the view.
bool Render(CarRenderInfo &info, View *view, const bMatrix4 &place, bool glows);

} // namespace DiscCars
