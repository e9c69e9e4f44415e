// tredici-pictures: makes the sample pictures, tells what is in a PCX file
// and whether the engine shows it as it stands, and converts PCX and PNG.
#include <getopt.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "tools/icon_region.h"
#include "tools/pcx_codec.h"
#include "tools/png_io.h"
#include "tools/sample_pictures.h"

namespace {

// Goes to stderr through usage() and to stdout for --help, so a command added to main needs its
// line here too.
const char USAGE[] =
    "usage: tredici-pictures make fondo|imm5|vista OUT.pcx\n"
    "       tredici-pictures samples FOLDER      (all sample pictures; the folder made when missing)\n"
    "       tredici-pictures info FILE.pcx\n"
    "       tredici-pictures to-png IN.pcx OUT.png\n"
    "       tredici-pictures from-png [--fit] IN.png OUT.pcx\n"
    "                            (more than 256 colours are reduced to 256; --fit: to the\n"
    "                            320 x 200 screen as seen at 4:3, proportions kept)\n"
    "       tredici-pictures icon [--region=X,Y,W] FRAME.png OUT.png\n"
    "                            (a 256 x 256 icon from a 320 x 200 frame: the square, as a 4:3\n"
    "                            screen shows it, W pixels wide from X,Y; the middle by default)\n"
    "An OUT of - is standard output (a pipe or a file it is sent to, never the terminal).\n";

// The result is the exit status for a wrong command line, so main can return it directly. Work
// that fails gives 1, and info keeps 3 for a file with engine problems.
int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

// --help and --version, before the command.
void options(int argc, char** argv) {
    // clang-format off
    static const option longs[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};
    // getopt's own messages are turned off, so that an unknown option gets just the one printed
    // below.
    opterr = 0;
    int c;
    // The leading + stops the scan at the first word that is not an option. Without it getopt
    // would also take the words after the command, and refuse --fit and --region, which main reads
    // itself.
    while ((c = getopt_long(argc, argv, "+hV", longs, nullptr)) != -1) {
        if (c == 'h') {
            std::printf("tredici-pictures: makes the sample pictures of tredici, tells what is in a PCX file and\n"
                        "whether the engine shows it as it stands (info: status 3 when it does not), and\n"
                        "converts between PCX and PNG.\n\n%s",
                        USAGE);
            std::exit(0);
        }
        if (c == 'V') {
            std::printf("tredici-pictures (tredici) %s\n", TREDICI_VERSION);
            std::exit(0);
        }
        std::fprintf(stderr, "tredici-pictures: unknown option '%s'; try 'tredici-pictures --help'\n",
                     files::escaped(argv[optind - 1]).c_str());
        std::exit(2);
    }
    // clang-format on
}

// The text from write_file already names the file, so it is printed as it is; going through
// complain would name the file twice.
bool save_pcx(const std::string& path, const pictures::Picture& p) {
    std::string error;
    if (pictures::write_file(path, pictures::encode_pcx(p), error)) return true;
    std::fprintf(stderr, "tredici-pictures: cannot write %s\n", error.c_str());
    return false;
}

// Every message names the file it is about, quoted.
void complain(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "tredici-pictures: %s: %s\n", files::quoted(file).c_str(), what.c_str());
}

// Used by both make and samples. An unknown name returns false like a failed write, so the exit
// status is 1 and not the 2 of usage().
bool make(const std::string& which, const std::string& out) {
    if (which == "fondo") return save_pcx(out, pictures::make_fondo());
    if (which == "imm5") return save_pcx(out, pictures::make_imm5());
    if (which == "vista") return save_pcx(out, pictures::make_vista());
    std::fprintf(stderr, "tredici-pictures: no sample picture called %s\n", files::quoted(which).c_str());
    return false;
}

// A PNG of 256 colours or fewer keeps its own palette as it stands; any
// other, or any fitted to the screen, goes through the quantiser (the page's
// too, so both make the same file of one picture).
bool from_png(const std::string& in, const std::string& out, bool fit) {
    pictures::Picture p;
    std::string error;
    // Any failure of load_png leads on to the truecolour road, not just too many colours: a
    // picture over 4096 on a side is tried again under the wider limits of load_png_rgb. The first
    // reason is overwritten, so a file that cannot be read at all is reported with the second one.
    if (!fit && pictures::load_png(in, p, error)) return save_pcx(out, p);
    pictures::RgbPicture rgb;
    if (!pictures::load_png_rgb(in, rgb, error)) {
        complain(in, error);
        return false;
    }
    std::vector<std::uint8_t> pcx = pictures::engine_pcx(rgb, fit);
    if (!pictures::write_file(out, pcx, error)) {
        std::fprintf(stderr, "tredici-pictures: cannot write %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Past the file size limit a write fails and is reported; it does not kill.
    std::signal(SIGXFSZ, SIG_IGN);
    options(argc, argv);
    // Shifts the arguments so that argv[1] is the command whatever came before it. With no options
    // optind is 1 and nothing moves; with a leading -- it is 2 and everything moves down by one.
    argc -= optind - 1;
    argv += optind - 1;
    // The shortest commands, samples and info, take one argument, which makes three words with the
    // program's name.
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    if (cmd == "make" && argc == 4) return make(argv[2], argv[3]) ? 0 : 1;
    if (cmd == "samples" && argc == 3) {
        std::string dir = argv[2];
        // The folder is made when it is missing (its parent must exist).
        if (std::string why = files::check_output_folder(dir, true); !why.empty()) {
            complain(dir, why);
            return 1;
        }
        // Stops at the first picture that fails; those written before it stay in the folder.
        for (const char* n : {"fondo", "imm5", "vista"})
            if (!make(n, dir + "/" + n + ".pcx")) return 1;
        return 0;
    }
    if (cmd == "info" && argc == 3) {
        std::vector<std::uint8_t> f;
        std::string why;
        if (!pictures::read_file(argv[2], f, &why)) {
            complain(argv[2], why);
            return 1;
        }
        // The report is printed whether or not there are problems; scripts can tell the two cases
        // apart by the status alone.
        std::fputs(pictures::describe(f).c_str(), stdout);
        return pictures::engine_problems(f).empty() ? 0 : 3;
    }
    if (cmd == "to-png" && argc == 4) {
        std::vector<std::uint8_t> f;
        pictures::Picture p;
        std::string error;
        // decode_pcx runs only when the reading succeeded, so `error` holds the reason of the step
        // that failed. Both steps concern the input, so they share one message; a failed save is
        // about the output and is reported apart.
        if (!pictures::read_file(argv[2], f, &error) || !pictures::decode_pcx(f, p, error)) {
            complain(argv[2], error);
        } else if (!pictures::save_png(argv[3], p, error)) {
            std::fprintf(stderr, "tredici-pictures: cannot write %s\n", error.c_str());
        } else {
            return 0;
        }
        return 1;
    }
    if (cmd == "from-png") {
        std::vector<std::string> names;
        bool fit = false;
        // --fit may stand before, between or after the names. Any other word counts as a name, so
        // a mistyped option next to two names makes three and ends in usage().
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--fit") == 0) fit = true;
            else names.emplace_back(argv[i]);
        }
        if (names.size() != 2) return usage();
        return from_png(names[0], names[1], fit) ? 0 : 1;
    }
    if (cmd == "icon") {
        pictures::IconRegion region;
        std::vector<std::string> names;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            // Each --region overwrites the one before it, and without any the region keeps its
            // defaults. A bad one ends the command before a file is opened. The 9 is the length of
            // "--region=".
            if (arg.rfind("--region=", 0) == 0) {
                if (!pictures::parse_region(arg.substr(9), region)) {
                    std::fprintf(stderr,
                                 "tredici-pictures: --region wants X,Y,W: a square W (12 or more) pixels wide and "
                                 "W * 5 / 6 high inside the 320 x 200 frame, not %s\n",
                                 files::quoted(arg.substr(9)).c_str());
                    return 2;
                }
            } else {
                names.push_back(arg);
            }
        }
        if (names.size() != 2) return usage();
        pictures::Picture frame;
        std::string error;
        // icon_of takes a Picture, so the frame is loaded with its palette; one of more than 256
        // colours is refused here, with no reduction as in from-png.
        if (!pictures::load_png(names[0], frame, error)) {
            complain(names[0], error);
            return 1;
        }
        // load_png accepts other sizes, but the region is measured on a 320 x 200 frame, so the
        // size is checked before icon_of is called.
        if (frame.width != 320 || frame.height != 200) {
            complain(names[0], "is not a 320 x 200 frame");
            return 1;
        }
        if (!pictures::save_png(names[1], pictures::icon_of(frame, region), error)) {
            std::fprintf(stderr, "tredici-pictures: cannot write %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Reached by an unknown command, and by a known one with the wrong number of arguments, since
    // each test above checks both.
    return usage();
}
