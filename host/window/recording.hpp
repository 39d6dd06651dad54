// A lossless recording of the window's frames, as demo-capture --video writes an .mkv. The
// window program hands the frames to PROGRAM-record (record_main.cpp), started beside it for
// each recording: FFmpeg's libraries, and the encoder's time, stay out of the window's process.
// The stream on the recorder's standard input is a frame tag and a frame record per frame, then
// the end tag; a stream that ends without it leaves no file.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {
namespace recording {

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
    ~Recording();  // a recording not stopped is abandoned: no file is left
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Starts a recording into the first free "PROGRAM-NNNN.mkv" of the current folder, with
    // `first`, the frame on screen. False with what failed.
    bool start(const media::PictureView& first, std::string& error);
    bool add(const media::PictureView& frame, std::string& error);
    // Ends the file and puts it in place. False with what failed (nothing is left then).
    bool stop(std::string& error);
    // Drops a recording, leaving nothing behind.
    void abandon();

    bool active() const { return socket_ >= 0; }
    const std::string& path() const { return path_; }  // absolute
    uint64_t frames() const { return frames_; }

private:
    bool send(const uint8_t* data, std::size_t size, std::string& error);
    // Waits for the recorder; true when it put the file in place.
    bool reap();

    int socket_ = -1;
    pid_t recorder_ = -1;
    std::string claimed_;  // the name taken in the folder, until the file replaces it
    std::string path_;
    uint64_t frames_ = 0;
    std::vector<uint8_t> record_;
};

}  // namespace window
