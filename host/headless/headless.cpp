// The headless host: the model's virtual clock, key presses scripted by the number of frames
// displayed, console output collected.
#include "host/headless/headless.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "machine/model/virtual_clock.hpp"

namespace headless {
namespace {

class ScriptedHost final : public model::VirtualClock {
public:
    explicit ScriptedHost(const Script& script) : script_(script), keys_(script.keys)
    {
        std::stable_sort(keys_.begin(), keys_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Presses every scripted key that is due once `frames` frames have been displayed.
    void press_due(uint64_t frames)
    {
        while (next_key_ < keys_.size() && keys_[next_key_].first <= frames) {
            model::press_key(keys_[next_key_].second);
            ++next_key_;
        }
    }

    void on_frame(const model::Frame& frame) override
    {
        if (script_.on_frame) {
            script_.on_frame(frame);
        }
        press_due(frame.number + 1);
    }

    void on_console(const char* text, std::size_t length) override
    {
        console_.append(text, length);
        if (script_.echo_console) {
            std::fwrite(text, 1, length, stdout);
            std::fflush(stdout);
        }
    }

    std::string take_console() { return std::move(console_); }

private:
    const Script& script_;
    std::vector<std::pair<uint64_t, uint16_t>> keys_;
    std::size_t next_key_ = 0;
    std::string console_;
};

}  // namespace

Result run(const Script& script)
{
    ScriptedHost host(script);
    model::reset(&host);
    host.press_due(0);
    Result result;
    result.status = demo_main();
    result.frames = model::frames_shown();
    result.end_time = host.time;
    result.console = host.take_console();
    // The machine outlives this host: leave it on its own clock, state intact for inspection.
    model::set_host(nullptr);
    return result;
}

Script stop_after(uint64_t frames)
{
    Script script;
    script.keys.emplace_back(frames, bios_keys::stop);
    return script;
}

std::vector<media::Picture> run_keeping(uint64_t frames)
{
    std::vector<media::Picture> kept;
    kept.reserve(frames);
    Script script = stop_after(frames);
    script.on_frame = [&kept](const model::Frame& frame) { kept.push_back(media::keep(frame)); };
    run(script);
    return kept;
}

}  // namespace headless
