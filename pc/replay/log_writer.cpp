#include "pc/replay/log_writer.h"

bool LogWriter::open(const std::string& path, const input_log::Header& header, std::string& why) {
    if (!file_.open(path)) {
        why = file_.error();
        return false;
    }
    input_log::write_header(pending_, header);
    return true;
}

void LogWriter::write_pending() {
    if (!file_.failed()) file_.write(pending_.data(), pending_.size());
    pending_.clear();
}

bool LogWriter::finish(const input_log::Record& end) {
    add(end);
    write_pending();
    return !file_.failed() && file_.commit();
}
