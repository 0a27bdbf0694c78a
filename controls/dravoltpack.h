#pragma once
// The skinned control set: a tiled wallpaper, a four-picture button and a
// gradient-faced command button, all windowless, each owning its pictures
// and composing its face off screen before one copy to the screen. Each
// lives in a file of its own and registers itself for the form description
// from there.
#include "DravoltButton.h"
#include "DravoltGradientButton.h"
#include "DravoltWallpaper.h"
