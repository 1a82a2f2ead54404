// Bitmaps on the library's streams: the platform's own BMP image of a bitmap, or a DIB
// file image of a chosen depth, each as a length-prefixed or packed record.
//
// Depth of a DIB: 0 the bitmap's own bits per pixel, 2 one bit, 16 four bits, 256 eight
// bits, any other value 24 bits; 16 and 32 bits per pixel are written as 24.
#pragma once

#include <windows.h>

class TStream;
class TMemoryStream;
class TBitmap;

// Depth -1 writes the platform's BMP image of the bitmap.
void SaveBitmapToStream(TStream* Stream, TBitmap* Bitmap, bool Packed, int Depth);
// Reads either form into the bitmap.
void LoadBitmapFromStream(TStream* Stream, TBitmap* Bitmap, bool Packed);
// The DIB file image of the bitmap (monochrome bitmaps at one bit), the stream rewound.
void SaveBitmapAsDIB(TMemoryStream* Stream, TBitmap* Bitmap, int Depth);
// The DIB file image of a bitmap handle at Stream's position, after its 32-bit length when
// WithLength. The bits are read on the screen context with Palette (when given) realised.
// A nil handle, or one that is no bitmap, raises Exception "Bitmap image is not valid".
void WriteDIBFile(TStream* Stream, HBITMAP Bitmap, HPALETTE Palette, bool WithLength, int Depth);
