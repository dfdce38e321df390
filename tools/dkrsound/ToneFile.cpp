// The tone writer.
#include "ToneFile.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Tools {

namespace {

// Synthesises a sine wave and encodes it into a complete Ogg Vorbis file held in memory. Blocks of
// samples go into the Vorbis analysis, the blocks it finishes become packets, the packets enter
// one Ogg stream, and each page that stream completes is copied to the output. The header packets
// must go in before the audio, and an empty write at the end tells the encoder to finish.
constexpr int kSerial = 0x44524B53;
constexpr int kBlockFrames = 1024;

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    // The page only points into the stream's own buffers, which the next page call may reuse, so
    // both parts are copied at once.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeToneOgg(const ToneSpec& spec)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info is set up at this point, so a refusal has nothing else to release.
    if (vorbis_encode_init_vbr(&info, spec.channels, spec.rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the encoder refuses this rate or channel count");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerial);

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Flushing forces the headers out even though they don't fill a page, because Vorbis audio has
    // to begin on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    const auto total = int64_t(std::llround(spec.seconds * spec.rate));
    int64_t written = 0;
    bool ended = false;
    while (!ended) {
        // Half a second at 44100 is 22050 frames: 21 blocks of 1024, one of 546, then a pass with
        // 0 that ends the stream.
        const int frames = int(std::min<int64_t>(kBlockFrames, total - written));
        if (frames > 0) {
            float** channels = vorbis_analysis_buffer(&dsp, frames);
            for (int i = 0; i < frames; ++i) {
                // Time counts from the start of the tone, not of the block, so the wave runs on
                // without a jump between blocks.
                const double t = double(written + i) / spec.rate;
                const auto value = float(spec.amplitude * std::sin(2 * std::numbers::pi * spec.hz * t));
                for (int c = 0; c < spec.channels; ++c) channels[c][i] = value;
            }
            written += frames;
        }
        // Writing 0 frames marks the end of the input; the encoder then releases what it held back
        // and flags the last packet.
        vorbis_analysis_wrote(&dsp, frames > 0 ? frames : 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // The pass without input is the last one: leftovers are flushed and the loop ends even if
        // no page carried the end mark.
        if (frames <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                Append(out, page);
                if (ogg_page_eos(&page)) ended = true;
            }
            ended = true;
        }
    }
    // Teardown runs from the users to the used: the block needs dsp, and dsp points at info, so
    // info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace Tools
