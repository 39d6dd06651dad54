// The frame on screen, kept beyond the model's callback for what the host keys do with it (a
// picture, the start of a recording, a redraw while paused), and the recording that each frame
// shown goes into while one is under way.
#pragma once

#include <cstdint>
#include <string>

#include "host/window/recording.hpp"
#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {

class KeptFrame {
public:
    // Keeps the frame, the picture numbered `number` as demo-capture numbers them, in the
    // buffers it already has, and adds it to the recording under way. False with what failed
    // when the recording could not take it (it is abandoned then).
    bool keep(const model::Frame& frame, uint64_t number, std::string& error);

    bool valid() const { return valid_; }
    const media::Picture& picture() const { return picture_; }

    // Saves the kept frame as a picture (saving.hpp). The line to say: where it went, or why not.
    std::string save_picture() const;
    // Starts a recording from the kept frame, or ends the one under way. The line to say.
    std::string toggle_recording();
    bool recording() const { return recording_.active(); }

private:
    media::Picture picture_;
    uint64_t number_ = 0;
    bool valid_ = false;
    Recording recording_;
};

}  // namespace window
