// A page's input log: every run on a page is recorded, in memory, and handed
// to the page when the visitor saves it (Save the run) or when the run ends,
// for web/tredici.js to download. The page's side: takeLogWanted(),
// logCame() and text().
#include <emscripten.h>

#include "pc/replay/log_writer.h"

// clang-format off
EM_JS(int, page_log_wanted, (), { return Module.tredici.takeLogWanted() ? 1 : 0; });
// The log's bytes, copied by the page: `whole` at the run's end, else the
// run so far.
EM_JS(void, page_log_came, (const char* bytes, int n, int whole), {
    Module.tredici.logCame(HEAPU8.slice(bytes, bytes + n), !!whole);
});
EM_JS(void, page_log_note, (const char* s), { Module.tredici.text(UTF8ToString(s)); });
// clang-format on

namespace {

// A log this long (some 50 hours of play) is kept up to there: what comes
// after is left out, and a saved copy ends where it stopped.
constexpr std::size_t MOST_BYTES = std::size_t(64) << 20;

class PageLog : public LogSink {
public:
    explicit PageLog(const input_log::Header& h) { input_log::write_header(bytes_, h); }
    void add(const input_log::Record& r) override {
        if (full_) return;
        input_log::write_record(bytes_, r, last_moment_);
        if (bytes_.size() < MOST_BYTES) return;
        full_ = true;
        page_log_note("The run's log has reached 64 MB: Save the run keeps it up to here.\n");
    }
    bool finish(const input_log::Record& end) override {
        hand_over(end, true);
        return true;
    }
    std::string error() const override { return {}; }
    bool wants_snapshot() override { return page_log_wanted() != 0; }
    void snapshot(const input_log::Record& end) override { hand_over(end, false); }

private:
    // The bytes so far and an End: where the log stopped growing, it ends there.
    void hand_over(input_log::Record end, bool whole) {
        std::uint64_t last = last_moment_;
        std::string copy = bytes_;
        if (full_) {
            end = input_log::Record(input_log::Kind::End, last_moment_, input_log::Saved);
            whole = false;
        }
        input_log::write_record(copy, end, last);
        page_log_came(copy.data(), int(copy.size()), whole ? 1 : 0);
    }
    std::string bytes_;
    std::uint64_t last_moment_ = 0;
    bool full_ = false;
};

}  // namespace

std::unique_ptr<LogSink> make_page_log(const input_log::Header& header) { return std::make_unique<PageLog>(header); }
