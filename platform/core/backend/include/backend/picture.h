// Pictures in the formats the toolkit's image loaders read (PNG, JPEG, GIF,
// WebP, TIFF and whatever else is installed), decoded without toolkit types.
#pragma once

#include <dib/square.h>

#include <string>

namespace zv::backend {

// Decodes the open file `fd` from where it stands. A picture whose shorter
// side is more than twice `shortSide` is reduced while it is decoded where
// the loader can (JPEG decodes at an eighth, a quarter or half the size),
// else after, to about twice `shortSide`: a large photograph never needs
// its full size in memory. GIF gives its first frame; a camera's
// orientation tag is applied. False, with the loader's reason in `why`, for
// anything that is not a whole picture.
bool DecodePicture(int fd, int shortSide, ArgbPicture& out, std::string& why);

} // namespace zv::backend
