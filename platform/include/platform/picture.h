// Any picture the user names, made into the square bitmap the program shows.
#pragma once

#include <platform/gdi.h>

ZV_EXPORTS_BEGIN

// The largest centred square of the picture file `path`, composed over white
// and resampled to side x side, as a 24-bit DIB section. Bitmap files go
// through the platform's own reader; PNG, JPEG, GIF (its first frame), WebP,
// TIFF and the desktop's other image formats through its image loaders. Null
// for anything that is not a readable picture, the reason noted for the
// message box; a special file is refused before it is read.
HBITMAP WINAPI LoadPictureSquare(LPCSTR path, int side);
// Why the last LoadPictureSquare failed, in the reader's words ("Is a
// directory", "Unrecognized image file format"); valid until the next call.
LPCSTR WINAPI GetPictureFailure();

ZV_EXPORTS_END
