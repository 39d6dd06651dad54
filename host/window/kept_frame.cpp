/*
 * Copies each shown frame with its number, feeds it to the recording under way, and answers the
 * picture and recording keys with one line of text. Both keys work from the copy, so neither can
 * save or start anything before a first frame.
 */
#include "host/window/kept_frame.hpp"

#include "host/window/saving.hpp"
#include "media/output_file.hpp"

namespace window {

bool KeptFrame::keep(const model::Frame& frame, uint64_t number, std::string& error)
{
    picture_.assign(frame);
    number_ = number;
    valid_ = true;
    // The copy is already valid here, so a failed recording costs only itself: the picture can
    // still be saved.
    if (recording_.active() && !recording_.add(picture_, error)) {
        recording_.abandon();
        return false;
    }
    return true;
}

std::string KeptFrame::save_picture() const
{
    if (!valid_) {
        return "no frame is on screen yet";
    }
    std::string path;
    std::string error;
    if (!window::save_picture(picture_, path, error)) {
        return error;
    }
    return "frame " + std::to_string(number_) + " saved as " + output_file::quoted(path);
}

std::string KeptFrame::toggle_recording()
{
    std::string error;
    if (recording_.active()) {
        const uint64_t frames = recording_.frames();
        if (!recording_.stop(error)) {
            return error;
        }
        // stop() clears the claimed name but leaves the path, which can still be told.
        return std::to_string(frames) + " frames recorded in " +
               output_file::quoted(recording_.path());
    }
    if (!valid_) {
        return "no frame is on screen yet";
    }
    if (!recording_.start(picture_, error)) {
        return error;
    }
    return "recording from frame " + std::to_string(number_) + " into " +
           output_file::quoted(recording_.path()) + " (Ctrl+F6 ends it)";
}

}  // namespace window
