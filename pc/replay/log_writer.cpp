/*
 * Encodes records into a string in memory and hands it to the output file a block at a time. The
 * header is encoded when the file opens, records follow through add, and finish adds the End,
 * writes the remainder and commits. A failed write surfaces only when finish returns false.
 */
#include "pc/replay/log_writer.h"

#include "files/output_file.h"

namespace {

class LogFile : public LogSink {
public:
    bool open(const std::string& path, const input_log::Header& header, std::string& why) {
        if (!file_.open(path)) {
            why = file_.error();
            return false;
        }
        input_log::write_header(pending_, header);
        return true;
    }
    void add(const input_log::Record& r) override {
        input_log::write_record(pending_, r, last_moment_);
        // Checked after a whole record is in, so a block may run somewhat past 65,536 bytes.
        if (pending_.size() >= BLOCK) write_pending();
    }
    bool finish(const input_log::Record& end) override {
        add(end);
        write_pending();
        return !file_.failed() && file_.commit();
    }
    std::string error() const override { return file_.error(); }

private:
    static constexpr std::size_t BLOCK = std::size_t(64) << 10;
    void write_pending() {
        // After a failure the bytes are dropped, which keeps the buffer from growing for the rest
        // of the run.
        if (!file_.failed()) file_.write(pending_.data(), pending_.size());
        pending_.clear();
    }
    files::OutputFile file_;
    std::string pending_;
    std::uint64_t last_moment_ = 0;
};

}  // namespace

std::unique_ptr<LogSink> make_log_file(const std::string& path, const input_log::Header& header, std::string& why) {
    auto f = std::make_unique<LogFile>();
    if (!f->open(path, header, why)) return nullptr;
    return f;
}
