// Where the tools write their files. A new or regular file is written to a temporary file in the
// same folder and renamed into place when complete, so a failed write leaves nothing partial; a
// symlink is followed and its target replaced the same way. The temporary file has no name until
// then (O_TMPFILE, linked in at the end), so that not even SIGKILL leaves it behind; where the
// file system cannot make one, it is named ".NAME.XXXXXX" and locked while written, and such
// files of an earlier run that was killed are found and named (stale_note()). Where the rename
// would be refused but a shell's > would write the file (someone else's file in a sticky folder,
// a writable file in a folder the user may not write), the file is written through: the output
// is kept in a temporary file and copied over the file's contents when complete. Anything else that
// can be written (a device, a FIFO, "/dev/stdout") is written straight through. "-" is standard
// output. No output ever replaces a device node, a directory or a symlink itself. A dangling
// symlink is followed too: its target is made, as a shell's redirection would. An existing file
// that the user may not write is refused as a redirection would refuse it, though a rename could
// replace it; the file that replaces it keeps its mode and, where the user may give it, its owner
// and group.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace output_file {

// The name by which "-" is reported.
inline constexpr const char* stdout_name = "standard output";

class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();  // an output not committed is abandoned: its temporary file is removed

    // Opens what `path` names. On failure returns false with a message naming the path.
    bool open(const std::string& path, std::string& error) { return resolve(path), open(error); }

    // The same in two steps: resolve() looks at what `path` names without opening or making
    // anything (so that outputs can be checked against each other first), open() acts on it.
    void resolve(const std::string& path);
    bool open(std::string& error);
    // Writes over (or makes) a regular file, never through a symlink, from its start, in place
    // and seekable: what is written stays there even if the writer is killed, for a writer that
    // keeps its file readable as it goes (the window's recordings).
    bool open_in_place(const std::string& path, std::string& error);
    // After resolve(): the file a made or replaced output ends up as, "DEVICE:INODE" when it
    // exists, otherwise the real folder and name; empty for what is written straight through.
    // Two outputs with one identity would replace each other.
    const std::string& identity() const { return identity_; }

    // Writes all the bytes (retrying short writes). On failure returns false with a message.
    bool write(const void* data, std::size_t size, std::string& error);
    // A temporary file can be seeked in, through fd(), by a writer that patches its header at
    // the end; what is written straight through (a pipe, a device) cannot.
    bool seekable() const { return seekable_; }
    int fd() const { return fd_; }

    // Makes the output complete: flushes it to storage and renames a temporary file into place.
    bool commit(std::string& error);

    // After open(): temporary files of an earlier run for this file that nothing writes any more
    // (left by a run killed where no unnamed temporary file could be made), or empty.
    const std::string& stale_note() const { return stale_note_; }

    // "standard output" for "-", otherwise the path as given, quoted() for a message.
    const std::string& name() const { return name_; }
    // Whether this output is written through standard output: "-", or a name of it such as
    // /dev/stdout or /dev/fd/1.
    bool is_stdout() const { return is_stdout_; }
    // Whether a file is made or replaced (not a device, FIFO or open file written through).
    bool is_file() const { return way_ == Way::file; }

private:
    enum class Way : uint8_t { standard_output, through, file, error };
    std::string fail(const std::string& why) const;
    bool open_file(std::string& error);
    bool open_temporary(const std::string& folder, std::string& error);
    bool open_through_copy(std::string& error);
    bool link_in_place(std::string& error);
    bool copy_over(std::string& error);
    void abandon();

    std::string name_;
    std::string path_;
    Way way_ = Way::error;
    std::string error_;     // why resolve() found the path unusable
    std::string identity_;  // see identity()
    bool magic_ = false;    // names an open file through /proc (/dev/stdout, /dev/fd/N)
    bool exists_ = false;
    struct stat info_ {};   // of what the path names, when it exists
    std::string final_;     // the file a temporary file is renamed to (a symlink's target)
    std::string temp_;      // a named temporary file; empty for none
    bool unnamed_ = false;  // fd_ is an unnamed temporary file, linked in place by commit()
    int target_fd_ = -1;    // the file written through: fd_ is copied over it by commit()
    std::string stale_note_;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool is_stdout_ = false;
    bool seekable_ = false;
};

// The identity (as Output::identity() gives it) of the regular file that standard output
// writes to; empty when it writes elsewhere (a terminal, a pipe, a device) or is closed.
std::string standard_output_identity();

// A path for a message: as it is when every byte of it prints, otherwise in the shell's $'...'
// quoting, so that a newline or an escape sequence in a name shows as \n or \033 and does not
// split the message or reach the terminal as a control.
std::string quoted(const std::string& path);

// Whether `path` ends in `extension` (".png"), ignoring case. "-" matches every extension.
bool has_extension(const std::string& path, const std::string& extension);

// Writes a whole file made in memory to `path`. On failure returns false with a message.
bool write_file(const std::string& path, const uint8_t* data, std::size_t size, std::string& error);

}  // namespace output_file
