// The image data of a PNG stream: the header's stored image converted back to PNG rows
// (plain or Adam7), each row filtered with the filter chosen from the image's set,
// deflated and written as IDAT chunks of at most the image's IDAT limit.
#pragma once

class TPngImage;
class TStream;

// Every zlib result is checked: a negative one raises EPNGZLIBError.
void WriteImageData(TPngImage& Image, TStream* Stream);
