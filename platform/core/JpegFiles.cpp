#include "platform/core/JpegFiles.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {
// libjpeg reports failures by calling error_exit, which must not return: it jumps back
// to the decoding frame, which holds no object with a destructor.
struct TJpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Escape;
    char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr Info)
{
    auto* Errors = reinterpret_cast<TJpegErrors*>(Info->err);
    Info->err->format_message(Info, Errors->Message);
    std::longjmp(Errors->Escape, 1);
}

// Level -1 is a warning about corrupt data (a file that ends early, a damaged marker):
// such an image is refused too. Trace messages are dropped.
void JpegEmitMessage(j_common_ptr Info, int Level)
{
    if (Level < 0)
        JpegErrorExit(Info);
}

void JpegOutputMessage(j_common_ptr) {}

struct TJpegOutcome {
    bool Failed = false;
    bool TooLarge = false;
    bool EndsEarly = false;
    bool OutOfMemory = false;
    bool TooManyScans = false;
};

// Huffman coding spends at least one bit on every 8 x 8 block of a component in the first
// scan that codes it, and a whole image codes every component: the coded data left after
// the header must have a bit for every block of every component. Arithmetic coding has no
// such floor (a flat image of millions of blocks codes in a few bytes), so its files are
// not measured.
bool DataCanHoldTheBlocks(const jpeg_decompress_struct& Info)
{
    if (Info.arith_code)
        return true;
    uint64_t Blocks = 0;
    for (int C = 0; C < Info.num_components; ++C)
        Blocks += uint64_t(Info.comp_info[C].width_in_blocks) * Info.comp_info[C].height_in_blocks;
    return Blocks <= 8 * uint64_t(Info.src->bytes_in_buffer);
}

// The component ids named by the scan header whose length field starts at Header, or
// nothing when the header does not fit.
void NoteScanComponents(std::span<const uint8_t> Header, std::vector<int>& Named)
{
    if (Header.size() < 3)
        return;
    const size_t Count = Header[2];
    for (size_t I = 0; I < Count && 3 + 2 * I < Header.size(); ++I)
        Named.push_back(Header[3 + 2 * I]);
}

// Markers that stand alone, without a length after them: TEM, the restart markers, SOI and
// EOI.
bool StandsAlone(uint8_t Marker)
{
    return Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD9);
}

// The component ids named by every scan of the file, once for each scan that names one. The
// first scan's header is read already; the rest of the file is walked as the format lays it
// out. A marker is 0xFF and a code, after any number of 0xFF fill bytes; one that stands
// alone has no length, every other one a length that counts itself and its segment. Inside
// coded data a 0xFF is followed by a stuffed 0, which is data, or by a marker. The walk ends
// at EOI, where decoding ends.
std::vector<int> ComponentsOfEveryScan(const jpeg_decompress_struct& Info)
{
    std::vector<int> Named;
    for (int C = 0; C < Info.comps_in_scan; ++C)
        Named.push_back(Info.cur_comp_info[C]->component_id);
    const std::span<const uint8_t> Rest(Info.src->next_input_byte, Info.src->bytes_in_buffer);
    for (size_t At = 0; At + 1 < Rest.size();) {
        const uint8_t Marker = Rest[At + 1];
        if (Rest[At] != 0xFF || Marker == 0xFF) {
            ++At;
            continue;
        }
        if (Marker == 0xD9)
            break;
        if (Marker == 0x00 || StandsAlone(Marker)) {
            At += 2;
            continue;
        }
        if (At + 3 >= Rest.size())
            break;
        const size_t Length = size_t(Rest[At + 2]) << 8 | Rest[At + 3];
        if (Marker == 0xDA)
            NoteScanComponents(Rest.subspan(At + 2, std::min(Length, Rest.size() - At - 2)), Named);
        At += 2 + Length;
    }
    return Named;
}

// How many scans name the least and the most coded components of the frame. A whole image
// names every component in at least one scan; a file that never codes one would leave its
// share of the image (and, progressive or in separate scans, whole-image coefficient
// buffers) to be made from nothing. Every scan walks every block of the components it
// names, data or none: the work of a file is its blocks times the scans that code them.
struct TScanCounts {
    std::ptrdiff_t Least = 0;
    std::ptrdiff_t Most = 0;
};

TScanCounts CountScansPerComponent(const jpeg_decompress_struct& Info)
{
    const std::vector<int> Named = ComponentsOfEveryScan(Info);
    TScanCounts Counts{PTRDIFF_MAX, 0};
    for (int C = 0; C < Info.num_components; ++C) {
        const std::ptrdiff_t Scans = std::count(Named.begin(), Named.end(), Info.comp_info[C].component_id);
        Counts.Least = std::min(Counts.Least, Scans);
        Counts.Most = std::max(Counts.Most, Scans);
    }
    return Counts;
}

// Fills Dib, using Samples for rows of CMYK samples; everything libjpeg allocates is
// released before the return. The objects with destructors live in the caller's frame,
// so the jump back to this one skips none.
TJpegOutcome DecodeJpegInto(std::span<const uint8_t> File, uint64_t PixelLimit, bmpfile::TDib& Dib,
                            std::vector<uint8_t>& Samples, TJpegErrors& Errors)
{
    jpeg_decompress_struct Info{};
    Info.err = jpeg_std_error(&Errors.Manager);
    Errors.Manager.error_exit = JpegErrorExit;
    Errors.Manager.emit_message = JpegEmitMessage;
    Errors.Manager.output_message = JpegOutputMessage;
    if (setjmp(Errors.Escape)) {
        // Without a backing store, working memory beyond the cap set below is refused so.
        const bool OverTheCap = Errors.Manager.msg_code == JERR_NO_BACKING_STORE;
        jpeg_destroy_decompress(&Info);
        return {true, OverTheCap};
    }
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, File.data(), static_cast<unsigned long>(File.size()));
    jpeg_read_header(&Info, TRUE);
    if (uint64_t(Info.image_width) * Info.image_height > PixelLimit) {
        jpeg_destroy_decompress(&Info);
        return {true, true};
    }
    // Refused before anything is allocated for the image or any scan is decoded.
    const TScanCounts Scans = CountScansPerComponent(Info);
    if (Scans.Least == 0 || !DataCanHoldTheBlocks(Info)) {
        jpeg_destroy_decompress(&Info);
        return {true, false, true};
    }
    if (Scans.Most > jpegfile::MaxScansPerComponent) {
        jpeg_destroy_decompress(&Info);
        return {true, false, false, false, true};
    }
    const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
    Info.out_color_space = Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&Info);
    const uint64_t BitmapBytes = bmpfile::Stride(int32_t(Info.output_width), 24) * uint64_t(Info.output_height);
    if (BitmapBytes >= jpegfile::MaxMemory) {
        jpeg_destroy_decompress(&Info);
        return {true, true};
    }
    // What the bitmap leaves of the cap is libjpeg's; its whole-image buffers are sized
    // before any is allocated, and beyond that it stops.
    Info.mem->max_memory_to_use = long(jpegfile::MaxMemory - BitmapBytes);
    jpeg_start_decompress(&Info);
    Dib.Width = int32_t(Info.output_width);
    Dib.Height = int32_t(Info.output_height);
    Dib.BitCount = 24;
    const size_t RowSize = size_t(Info.output_width) * size_t(Info.output_components);
    try {
        Dib.Bits.assign(Dib.Stride() * size_t(Dib.Height), 0);
        Samples.resize(Cmyk ? RowSize : 0);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&Info);
        return {true, false, false, true};
    }
    while (Info.output_scanline < Info.output_height) {
        uint8_t* Line = Dib.Bits.data() + size_t(Dib.Height - 1 - int(Info.output_scanline)) * Dib.Stride();
        JSAMPROW Row = Cmyk ? Samples.data() : Line;
        jpeg_read_scanlines(&Info, &Row, 1);
        // Stored CMYK is inverted (as the common writers store it): each channel is
        // its sample times K over 255.
        for (size_t X = 0; Cmyk && X < Info.output_width; ++X) {
            const uint8_t* S = Samples.data() + 4 * X;
            Line[3 * X] = uint8_t(S[2] * S[3] / 255);
            Line[3 * X + 1] = uint8_t(S[1] * S[3] / 255);
            Line[3 * X + 2] = uint8_t(S[0] * S[3] / 255);
        }
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    return {};
}
}  // namespace

bmpfile::TDib jpegfile::Decode(std::span<const uint8_t> File, uint64_t PixelLimit)
{
    bmpfile::TDib Dib;
    std::vector<uint8_t> Samples;
    TJpegErrors Errors{};
    const TJpegOutcome Outcome = DecodeJpegInto(File, PixelLimit, Dib, Samples, Errors);
    if (Outcome.TooLarge)
        throw EInvalidGraphic("JPEG image is too large");
    if (Outcome.EndsEarly)
        throw EInvalidGraphic("JPEG error: Corrupt JPEG data: premature end of data segment");
    if (Outcome.OutOfMemory)
        throw EOutOfResources("Out of system resources");
    if (Outcome.TooManyScans)
        throw EInvalidGraphic("JPEG image has too many scans");
    if (Outcome.Failed)
        throw EInvalidGraphic(std::string("JPEG error: ") + Errors.Message);
    return Dib;
}
