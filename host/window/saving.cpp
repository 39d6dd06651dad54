/*
 * Claims a free numbered name by creating an empty file under it, then has the picture written to
 * that name and reports its absolute path. The empty file holds the name between the two steps, so
 * save_picture removes it again when the write fails. The picture numbers are separate from this:
 * they count changes of the start address from frame to frame.
 */
#include "host/window/saving.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/window/options.hpp"
#include "media/output_file.hpp"
#include "media/png_file.hpp"

namespace window {
namespace {

constexpr int max_number = 99'999;

}  // namespace

std::string current_folder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

bool claim_name(const char* extension, std::string& name, std::string& error)
{
    for (int n = 1; n <= max_number; ++n) {
        char candidate[64];
        std::snprintf(candidate, sizeof candidate, "%s-%04d.%s", program, n, extension);
        const int fd = open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            name = candidate;
            return true;
        }
        // Only a taken name moves the search on. Another failure, such as a folder that cannot be
        // written to, ends it at once with the system's reason.
        if (errno != EEXIST) {
            error =
                "cannot write " + current_folder() + "/" + candidate + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "no free name for a ." + std::string(extension) + " file in " +
            output_file::quoted(current_folder());
    return false;
}

uint64_t PictureNumbers::number(const model::Frame& frame)
{
    if (frame.start_address != start) {
        start = frame.start_address;
        ++flips;
    }
    // The first change just leaves the 0 that start begins with, so it is not counted: start
    // addresses 16000, 16000, 0 give the numbers 0, 0, 1.
    return flips == 0 ? 0 : flips - 1;
}

bool save_picture(const media::PictureView& picture, std::string& path, std::string& error)
{
    std::string name;
    if (!claim_name("png", name, error)) {
        return false;
    }
    if (!media::write_png(name, picture, error)) {
        unlink(name.c_str());
        return false;
    }
    path = current_folder() + "/" + name;
    return true;
}

}  // namespace window
