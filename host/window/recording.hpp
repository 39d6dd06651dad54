// A lossless recording of the window's frames, as demo-capture --video writes an .mkv. The
// window program hands the frames to PROGRAM-record (record_main.cpp), started beside it for
// each recording: FFmpeg's libraries, and the encoder's time, stay out of the window's process.
// The stream on the recorder's standard input is a frame tag and a frame record per frame, then
// the end tag; a stream that ends without it (the window killed) still ends in a file of the
// frames that came.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {
namespace recording {

// The signals the recorder sets up itself (the terminal's ignored, SIGTERM ends the file); the
// window starts it with them blocked, so that none comes before they are set up.
inline constexpr int recorder_signals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

inline constexpr uint8_t frame_tag = 'F';
inline constexpr uint8_t end_tag = 'E';
// A frame record: the 256 DAC entries packed as media::pack_dac packs them, then the 64,000
// indices.
inline constexpr std::size_t frame_bytes = media::dac_bytes + model::frame_pixels;

inline void pack(const media::PictureView& frame, uint8_t* out)
{
    media::pack_dac(frame.dac, out);
    std::copy(frame.pixels, frame.pixels + model::frame_pixels, out + media::dac_bytes);
}

}  // namespace recording

class Recording {
public:
    Recording() = default;
    ~Recording();  // a recording not stopped is abandoned: the recorder ends it as it stands
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Starts a recording into the first free "PROGRAM-NNNN.mkv" of the current folder, with
    // `first`, the frame on screen. False with what failed.
    bool start(const media::PictureView& first, std::string& error);
    bool add(const media::PictureView& frame, std::string& error);
    // Ends the file. False with what failed (and whether the frames written are kept).
    bool stop(std::string& error);
    // Ends the stream without its end mark and waits for the recorder, which ends the file with
    // the frames it has; a file it left empty is removed.
    void abandon();

    bool active() const { return socket_ >= 0; }
    const std::string& path() const { return path_; }  // absolute
    uint64_t frames() const { return frames_; }

private:
    bool send(const uint8_t* data, std::size_t size, std::string& error);
    // Waits for the recorder; empty when it put the file in place, otherwise why not: its own
    // message (on standard error already), or the signal that ended it, which says nothing.
    std::string reap();
    std::string kept_note() const;  // for a failure: whether the file holds frames

    int socket_ = -1;
    pid_t recorder_ = -1;
    std::string claimed_;  // the name taken in the folder, until the file replaces it
    std::string path_;
    uint64_t frames_ = 0;
    bool kept_ = false;  // the last abandoned recording left a file with frames
    std::vector<uint8_t> record_;
};

}  // namespace window
