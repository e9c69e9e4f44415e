#include "pc/display/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The parameters of the answer CSI ? ... `final` in `reply`, or false.
bool private_answer(const std::string& reply, char final, std::string& params) {
    for (std::size_t at = reply.find("\x1b[?"); at != std::string::npos; at = reply.find("\x1b[?", at + 1)) {
        std::size_t end = at + 3;
        while (end < reply.size() && ((reply[end] >= '0' && reply[end] <= '9') || reply[end] == ';')) ++end;
        if (end < reply.size() && reply[end] == final) {
            params = reply.substr(at + 3, end - at - 3);
            return true;
        }
    }
    return false;
}

}  // namespace

TerminalAbilities query_terminal(int in_fd, int out_fd, int timeout_ms) {
    TerminalAbilities a;
    // kitty graphics (and whether an image's pixels can be edited: a pixel
    // stored, edited and deleted), the cell size, the keyboard protocol, the
    // sixels' colour registers (XTSMGRAPHICS), then
    // the device attributes, which every terminal answers, last.
    static const char ask[] =
        "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
        "\x1b_Gi=32,s=1,v=1,a=t,t=d,f=24,q=1;AAAA\x1b\\\x1b_Ga=f,r=1,i=32,x=0,y=0,s=1,v=1,f=24;AAAA\x1b\\"
        "\x1b_Ga=d,d=I,i=32,q=2\x1b\\"
        "\x1b[16t\x1b[?u\x1b[?1;1;0S"
        // A direct colour set, then asked back (DECRQSS): a terminal that
        // has 24-bit colour gives it back as it was.
        "\x1b[0;48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"
        "\x1b[c";
    if (::write(out_fd, ask, sizeof ask - 1) != ssize_t(sizeof ask - 1)) return a;
    // One deadline for the whole answer, however the terminal sends (or
    // keeps sending): the start never waits longer than that.
    std::string reply, params;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!private_answer(reply, 'c', params) && reply.size() < 65536) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{in_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(in_fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, std::size_t(n));
    }
    a.answered = private_answer(reply, 'c', params);
    if (reply.find("\x1b_Gi=31;OK") != std::string::npos) a.protocol = PixelProtocol::Kitty;
    a.kitty_edits = reply.find("\x1b_Gi=32,r=1;OK") != std::string::npos;
    if (a.protocol == PixelProtocol::None && private_answer(reply, 'c', params) &&
        (";" + params + ";").find(";4;") != std::string::npos)
        a.protocol = PixelProtocol::Sixels;
    a.kitty_keys = private_answer(reply, 'u', params);
    // DCS 1 $ r ... 48:2::1:2:3 m (or with semicolons) ST: the colour kept.
    if (std::size_t at = reply.find("\x1bP1$r"); at != std::string::npos) {
        const std::size_t end = reply.find("\x1b\\", at);
        const std::string sgr = reply.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
        a.direct_colour = sgr.find(":1:2:3") != std::string::npos || sgr.find(";2;1;2;3") != std::string::npos;
    }
    // CSI ? 1 ; 0 ; registers S: how many colour registers sixels have.
    int item = 0, status = 0, registers = 0;
    if (private_answer(reply, 'S', params) &&
        std::sscanf(params.c_str(), "%d;%d;%d", &item, &status, &registers) == 3 && item == 1 && status == 0 &&
        registers > 0)
        a.sixel_registers = std::min(registers, 1 << 16);
    // CSI 6 ; height ; width t
    std::size_t cell = reply.find("\x1b[6;");
    if (cell != std::string::npos) {
        int h = 0, w = 0;
        if (std::sscanf(reply.c_str() + cell, "\x1b[6;%d;%dt", &h, &w) == 2 && h > 0 && w > 0 && h < MAX_CELL &&
            w < MAX_CELL) {
            a.cell_w = w;
            a.cell_h = h;
        }
    }
    a.read = std::move(reply);
    return a;
}
