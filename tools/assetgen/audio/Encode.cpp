/*
 * Turns mono float samples into Ogg Vorbis or MP3 bytes held in memory. Both encoders feed the
 * library in chunks, clamp samples to -1 .. 1 and append whatever output is ready, then signal the
 * end to drain what the library still holds. A failed set-up frees what was made so far and throws
 * std::runtime_error. Nothing random goes into the stream: the Ogg serial comes from the caller,
 * and serialFor derives one from a path.
 */
#include "tools/assetgen/audio/Encode.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace assetgen::audio {

int serialFor(std::string_view path) {
    uint32_t h = 2166136261u;  // FNV-1a
    // The cast to uint8_t keeps bytes above 127 from being sign-extended, so the hash does not
    // depend on whether char is signed.
    for (char c : path) h = (h ^ uint8_t(c)) * 16777619u;
    // Dropping the top bit keeps the result from being negative: an empty path gives 2166136261 -
    // 2147483648 = 18652613.
    return int(h & 0x7FFFFFFF);
}

std::vector<uint8_t> encodeOgg(const Samples& samples, int serial, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, quality) != 0) {
        // Only vi has been set up at this point, so it is all there is to clear.
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbis: cannot set up the encoder");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h, hc, hcode;
    // A Vorbis stream must begin with these three packets in this order, as a decoder cannot read
    // audio without them.
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);  // audio starts on a fresh page

    const size_t chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // With 10000 samples the passes take 4096, 4096 and 1808, and then n is 0. Empty input
        // gets there on the first pass.
        size_t n = std::min(chunk, samples.size() - pos);
        if (n == 0) {
            // Writing 0 samples marks the end of the input. The encoder then releases its last
            // blocks and flags the final packet, and the page carrying that flag ends the outer
            // loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) buf[0][i] = std::clamp(samples[pos + i], -1.0f, 1.0f);
            vorbis_analysis_wrote(&vd, int(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // The packet argument is null because packets are collected from the bitrate manager
            // below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    put(pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    // Cleared in the reverse order of set-up, since the block refers to the dsp state and that to
    // vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> encodeMp3(const Samples& samples, int kbps) {
    lame_global_flags* gf = lame_init();
    if (!gf) throw std::runtime_error("lame: cannot set up the encoder");
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    // Makes LAME reserve the first frame, which is overwritten at the end.
    lame_set_bWriteVbrTag(gf, 1);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("lame: bad parameters");
    }
    std::vector<uint8_t> out;
    // LAME's worst case for 8192 samples: 10240 + 7200 = 17440 bytes.
    std::vector<unsigned char> buf(size_t(1.25 * 8192) + 7200);
    std::vector<float> pcm(8192);
    for (size_t pos = 0; pos < samples.size(); pos += pcm.size()) {
        size_t n = std::min(pcm.size(), samples.size() - pos);
        for (size_t i = 0; i < n; ++i) pcm[i] = std::clamp(samples[pos + i], -1.0f, 1.0f);
        // The same buffer serves as left and right channel. A result of 0 is normal, as LAME holds
        // samples back until a frame is full.
        int w = lame_encode_buffer_ieee_float(gf, pcm.data(), pcm.data(), int(n), buf.data(),
                                              int(buf.size()));
        if (w < 0) {
            lame_close(gf);
            throw std::runtime_error("lame: encoding failed");
        }
        out.insert(out.end(), buf.begin(), buf.begin() + w);
    }
    int w = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (w > 0) out.insert(out.end(), buf.begin(), buf.begin() + w);
    // The first frame was kept free for the tag; fill it in now that the lengths are known.
    std::vector<unsigned char> tag(4096);
    // Must come after the flush, when the totals are final, and before lame_close frees the
    // encoder.
    size_t tagLen = lame_get_lametag_frame(gf, tag.data(), tag.size());
    if (tagLen > 0 && tagLen <= out.size()) std::memcpy(out.data(), tag.data(), tagLen);
    lame_close(gf);
    return out;
}

}  // namespace assetgen::audio
