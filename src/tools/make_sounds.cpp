// Writes the game's music and cues: twelve music tracks (six pieces, each in a full and a
// thinned version of the same length, the thinned one at half the rate) and a cue per row of the
// game's cue table, as Ogg Vorbis streams with fixed stream serials, so that a rebuild gives the
// same bytes; and listen.ogg, every cue followed by the first 15 s of every track, for a person
// to review. Build-time tool: the pieces and cues are rendered and encoded in parallel on the
// worker pool.
//
//   tessarine_make_sounds <output folder> [--only name,name...]
//
// writes music_01.ogg ... music_12.ogg, cue_<name>.ogg and listen.ogg there (with --only, just
// the named streams, e.g. "music_01,cue_chime", and no listen.ogg) and prints each stream's
// length, levels and size (for a track its integrated loudness and loudness range, for a cue its
// loudest 400 ms).
#include <malloc.h>
#include <ogg/ogg.h>
#include <tbb/parallel_for.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "make_sounds_pieces.hpp"
#include "make_sounds_synth.hpp"

namespace tessarine::tools::sounds {
namespace {

// Encoder quality (-0.1 to 1): the full tracks keep more detail than the thinned ones, whose
// highs are rolled off; cues are short and keep the most.
constexpr float k_full_quality = 0.2F;
constexpr float k_thin_quality = 0.07F;
constexpr float k_cue_quality = 0.4F;

// Stream serials: fixed, one per stream, so every rebuild writes the same pages.
constexpr int k_music_serial = 0x7E55'0100;   // + track code
constexpr int k_cue_serial = 0x7E55'0200;     // + the cue's row in the cue table
constexpr int k_listen_serial = 0x7E55'0300;  // + place in the listen file

// How much of each track the listen file holds.
constexpr double k_listen_excerpt_s = 15.0;

// One Vorbis packet as the encoder made it, kept to page it again for the listen file.
struct Packet {
  std::vector<unsigned char> data;
  ogg_int64_t granule = 0;
  bool begins = false;
};

// An encoded stream: its file bytes and its packets (three headers, then audio).
struct Encoded {
  std::vector<unsigned char> bytes;
  std::vector<Packet> packets;
  std::size_t first_page_end = 0;  // the packet that ends the first audio page (0: any)
};

void append_page(std::vector<unsigned char>& bytes, const ogg_page& page) {
  bytes.insert(bytes.end(), page.header, page.header + page.header_len);
  bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

Packet keep(const ogg_packet& packet) {
  Packet kept;
  kept.data.assign(packet.packet, packet.packet + packet.bytes);
  kept.granule = packet.granulepos;
  kept.begins = packet.b_o_s != 0;
  return kept;
}

// Whether a stream is played round and round. The encoder then sees the loop's end before its
// start and its start after its end, as a listener hears them, so that its error at the seam is
// no larger than anywhere else; the granule positions cut those frames off again. The decoder
// cuts frames off a stream's start only within the first packet that gives any, so the lead-in is
// no longer than that packet and the first page ends with it.
enum class Looping : std::uint8_t { no, yes };

// Frames of the loop's end the encoder sees before its start: what the first packet gives at
// least (the encoder starts with short blocks), so that the loop is encoded once.
constexpr std::size_t k_loop_lead_in_frames = 128;
// Frames of the loop's start the encoder sees after its end: more than a long block.
constexpr std::size_t k_loop_lead_out_frames = 4096;

// Pages `packets` as a stream with `serial`, ending at `frames` frames (its whole length when
// 0): the last packet is the one that reaches `frames`, and the decoder cuts the rest. The first
// page of audio ends after packet `first_page_end` when that is not 0.
void append_chained(std::vector<unsigned char>& bytes, const std::vector<Packet>& packets,
                    int serial, ogg_int64_t frames, std::size_t first_page_end = 0) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_page page;
  ogg_int64_t number = 0;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const Packet& kept = packets[i];
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(kept.data.data());
    packet.bytes = static_cast<long>(kept.data.size());
    packet.b_o_s = kept.begins ? 1 : 0;
    packet.granulepos = kept.granule;
    packet.packetno = number++;
    const bool last = i + 1 == packets.size() || (frames > 0 && i >= 3 && kept.granule >= frames);
    if (last) {
      packet.e_o_s = 1;
      if (frames > 0 && kept.granule > frames) packet.granulepos = frames;
    }
    ogg_stream_packetin(&stream, &packet);
    if (i == 2 || (first_page_end != 0 && i == first_page_end)) {
      while (ogg_stream_flush(&stream, &page) != 0) append_page(bytes, page);
    }
    while (ogg_stream_pageout(&stream, &page) != 0) append_page(bytes, page);
    if (last) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) append_page(bytes, page);
  ogg_stream_clear(&stream);
}

// The packets of `signal` preceded by its last `lead_in` frames and followed by its first
// `lead_out` frames (granules as the encoder counts them, from the first frame fed).
std::vector<Packet> run_encoder(const Stereo& signal, int rate, float quality,
                                std::string_view title, std::size_t lead_in, std::size_t lead_out) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, rate, quality) != 0) {
    std::fprintf(stderr, "make_sounds: the encoder refused quality %g\n", quality);
    std::exit(1);
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  const std::string title_text(title);
  vorbis_comment_add_tag(&comment, "TITLE", title_text.c_str());
  vorbis_comment_add_tag(&comment, "ARTIST", "Tessarine");
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);

  std::vector<Packet> packets;
  ogg_packet headers[3];
  vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (ogg_packet& header : headers) packets.push_back(keep(header));

  const auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) packets.push_back(keep(packet));
    }
  };
  const std::size_t frames = signal.frames();
  const std::size_t fed = lead_in + frames + lead_out;
  constexpr std::size_t k_chunk = 4096;
  for (std::size_t at = 0; at < fed; at += k_chunk) {
    const std::size_t n = std::min(k_chunk, fed - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t from = (at + i + frames - lead_in % frames) % frames;
      buffer[0][i] = signal.left[from];
      buffer[1][i] = signal.right[from];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return packets;
}

Encoded encode(const Stereo& signal, int rate, float quality, int serial, std::string_view title,
               Looping looping = Looping::no) {
  Encoded out;
  if (looping == Looping::no) {
    out.packets = run_encoder(signal, rate, quality, title, 0, 0);
    append_chained(out.bytes, out.packets, serial, 0);
    return out;
  }
  const auto frames = static_cast<ogg_int64_t>(signal.frames());
  const std::size_t lead_out = std::min<std::size_t>(k_loop_lead_out_frames, signal.frames());
  std::size_t lead_in = std::min<std::size_t>(k_loop_lead_in_frames, signal.frames());
  std::size_t first = 0;  // the first audio packet that gives frames
  while (true) {
    out.packets = run_encoder(signal, rate, quality, title, lead_in, lead_out);
    first = 3;
    while (first < out.packets.size() && out.packets[first].granule <= 0) ++first;
    if (first == out.packets.size()) {
      std::fprintf(stderr, "make_sounds: %.*s encoded to nothing\n", static_cast<int>(title.size()),
                   title.data());
      std::exit(1);
    }
    // The lead-in must lie within that packet's frames; a short first block gives fewer, and
    // the loop is encoded again with a lead-in that fits.
    const auto gives = static_cast<std::size_t>(out.packets[first].granule);
    if (gives >= lead_in) break;
    lead_in = gives;
  }
  // Granules count from the loop's first frame; the packet that completes its last frame ends
  // the stream.
  for (std::size_t i = 3; i < out.packets.size(); ++i) {
    out.packets[i].granule -= static_cast<ogg_int64_t>(lead_in);
    if (out.packets[i].granule >= frames) {
      out.packets[i].granule = frames;
      out.packets.resize(i + 1);
      break;
    }
  }
  out.first_page_end = first;
  append_chained(out.bytes, out.packets, serial, 0, first);
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "make_sounds: cannot write %s\n", temporary.string().c_str());
      std::exit(1);
    }
  }
  std::filesystem::rename(temporary, path);
}

// One stream the tool writes.
struct Job {
  std::string name;  // file name without ".ogg"
  Stereo signal;
  int rate = k_rate;
  Encoded encoded;
  // For a track at half the rate: its first seconds at the full rate, for the listen file, whose
  // chained streams must all share one rate to play right everywhere.
  Encoded listen_excerpt;
  double seconds = 0.0;
  double rms_db = 0.0;
  double peak_db = 0.0;
  double lufs = 0.0;
  double range_lu = 0.0;
};

std::string music_name(std::size_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "music_%02zu", code);
  return name;
}

bool wanted(const std::vector<std::string>& only, const std::string& name) {
  return only.empty() || std::ranges::find(only, name) != only.end();
}

int run(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--only")) {
    std::fprintf(stderr, "usage: tessarine_make_sounds <output folder> [--only name,name...]\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  // Every note is rendered into a buffer of its own of a few megabytes; keeping those on the
  // heap, instead of mapping fresh pages for each, halves the rendering time.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<std::string> only;
  if (argc == 4) {
    std::string_view list = argv[3];
    while (!list.empty()) {
      const std::size_t comma = std::min(list.find(','), list.size());
      only.emplace_back(list.substr(0, comma));
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
  }

  std::vector<Job> tracks(2 * k_piece_count);
  std::vector<Job> cues(compute::sound::k_cue_count);
  // Pieces first (the longest work), then cues; each item renders and encodes on one thread,
  // the two tracks of a piece in parallel.
  const std::size_t items = k_piece_count + compute::sound::k_cue_count;
  tbb::parallel_for(std::size_t{0}, items, [&](std::size_t item) {
    if (item < k_piece_count) {
      const std::size_t first = 2 * item;
      Job& full = tracks[first];
      Job& thin = tracks[first + 1];
      full.name = music_name(first + 1);
      thin.name = music_name(first + 2);
      if (!wanted(only, full.name) && !wanted(only, thin.name)) return;
      TrackPair pair = make_piece(item);
      full.signal = std::move(pair.full);
      // The thinned track is softened above a few kilohertz, so half the rate loses nothing.
      thin.signal = half_rate_loop(pair.thin);
      thin.rate = k_rate / 2;
      for (Job* job : {&full, &thin}) {
        job->lufs = loudness_lufs(job->signal, job->rate);
        job->range_lu = loudness_range_lu(job->signal, job->rate);
      }
      tbb::parallel_for(0, 3, [&](int which) {
        if (which == 2) {
          if (!only.empty()) return;
          Stereo excerpt = pair.thin;
          const auto frames = static_cast<std::size_t>(k_listen_excerpt_s * k_rate);
          excerpt.left.resize(frames);
          excerpt.right.resize(frames);
          fade_out(excerpt, 0.3);
          thin.listen_excerpt = encode(excerpt, k_rate, k_thin_quality,
                                       k_listen_serial + 100 + static_cast<int>(item), thin.name);
          return;
        }
        Job& job = which == 0 ? full : thin;
        if (!wanted(only, job.name)) return;
        job.encoded =
            encode(job.signal, job.rate, which == 0 ? k_full_quality : k_thin_quality,
                   k_music_serial + static_cast<int>(first) + 1 + which, job.name, Looping::yes);
      });
      return;
    }
    const std::size_t index = item - k_piece_count;
    const compute::sound::CueRow& row = compute::sound::k_cue_table[index];
    Job& cue = cues[index];
    cue.name = "cue_" + std::string(row.file);
    if (!wanted(only, cue.name)) return;
    cue.signal = make_cue(row.cue);
    cue.lufs = max_momentary_lufs(cue.signal);
    const Looping looping =
        row.repeat == compute::sound::CueRepeat::Forever ? Looping::yes : Looping::no;
    cue.encoded = encode(cue.signal, cue.rate, k_cue_quality,
                         k_cue_serial + static_cast<int>(index), cue.name, looping);
  });

  std::size_t total_bytes = 0;
  std::vector<unsigned char> listen;
  int listen_serial = k_listen_serial;
  const auto report = [&](Job& job) {
    if (job.encoded.bytes.empty()) return;
    job.seconds = static_cast<double>(job.signal.frames()) / job.rate;
    job.rms_db = rms_dbfs(job.signal);
    job.peak_db = peak_dbfs(job.signal);
    write_file(folder / (job.name + ".ogg"), job.encoded.bytes);
    total_bytes += job.encoded.bytes.size();
    std::printf(
        "%-16s %7.2f s  rms %6.1f dBFS  peak %5.1f dBFS  %6.1f LUFS  range %4.1f LU  %9zu bytes\n",
        job.name.c_str(), job.seconds, job.rms_db, job.peak_db, job.lufs, job.range_lu,
        job.encoded.bytes.size());
  };
  for (Job& cue : cues) {
    report(cue);
    if (only.empty()) {
      append_chained(listen, cue.encoded.packets, listen_serial++, 0, cue.encoded.first_page_end);
    }
  }
  for (Job& track : tracks) {
    report(track);
    if (only.empty() && track.rate == k_rate) {
      append_chained(listen, track.encoded.packets, listen_serial++,
                     static_cast<ogg_int64_t>(k_listen_excerpt_s * k_rate),
                     track.encoded.first_page_end);
    } else if (only.empty()) {
      append_chained(listen, track.listen_excerpt.packets, listen_serial++, 0);
    }
  }
  if (only.empty()) write_file(folder / "listen.ogg", listen);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu bytes of sound in %.1f s\n", total_bytes, took);
  return 0;
}

}  // namespace
}  // namespace tessarine::tools::sounds

int main(int argc, char** argv) {
  return tessarine::tools::sounds::run(argc, argv);
}
