#include "MoviePlayer/MoviePlayer.hpp"

MoviePlayer *MoviePlayer::gPlayer = nullptr;
