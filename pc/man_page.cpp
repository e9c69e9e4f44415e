/*
 * Joins one program's manual page into a single roff string, section by section in the order man
 * shows them. Below the title line, the program's name and texts and the settings go through
 * roff() as they are joined in, while the fixed text carries its escapes already, so new fixed
 * text has to be escaped by hand. OPTIONS grows with setting_table(); the other sections keep a
 * fixed shape. A request such as .TP or .B must start its own line, hence the newline that ends
 * each piece before one.
 */
#include "pc/man_page.h"

#include <cctype>

#include "pc/config.h"

namespace {

// Text as roff shows it: backslashes doubled, hyphens that are not line
// breaks as \-, and no line beginning with a control character.
std::string roff(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A backslash starts an escape in roff, and \e prints one: a\b becomes a\eb, and the b
        // stays text.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A leading . or ' would make the line a request and its text would be lost. The zero-width \&
    // in front keeps it text: .gif becomes \&.gif.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string sentence(std::string s) {
    // The cast is needed because toupper is undefined for a negative char, which bytes above 7Fh
    // are where char is signed.
    if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string man_page(const pc_program& p, const char* version) {
    const std::string name = p.name;
    std::string t = ".TH " + upper(name) + " 6 \"\" \"tredici " + roff(version) + "\" \"Games\"\n";
    // Name, \- and description on one line is the form whatis and apropos index.
    t += ".SH NAME\n" + roff(name) + " \\- " + roff(p.what) + "\n";
    t += ".SH SYNOPSIS\n.B " + roff(name) + "\n[\\fIOPTION\\fR]...\n";
    t += ".SH DESCRIPTION\n" + roff(name) + ": " + roff(p.what) + ".\n" + roff(p.keys) + "\n.PP\n" +
         "It runs on tredici's stand-in PC, which shows the VGA display in a window, in a terminal, or "
         "records it headless. With no options and no variables it runs as the original did: in a window when "
         "there is a display, else in the terminal, else headless for ten virtual seconds.\n.PP\n"
         "Every setting is an option or an environment variable; an option wins over its variable, and a "
         "variable that an option overrides is not looked at.\n";
    t += ".SH OPTIONS\n";
    for (const SettingDef& d : setting_table()) {
        // .BR sets its words in bold and roman by turns and joins them without spaces, so the
        // space before = ends the bold option and does not show. An argument with a space in it
        // would lose that space. sentence() works inside roff(), on the raw text: after roff() the
        // first character could be the backslash of an escape.
        t += ".TP\n.BR \\-\\-" + roff(d.option) + " =\\fI" + roff(d.argument) + "\\fR\n" + roff(sentence(d.meaning)) +
             ".\n" + ".br\nValues: " + roff(d.accepts) + ". Default: " + roff(d.fallback) + ". Variable: \\fB" +
             roff(d.variable) + "\\fR.\n";
    }
    t += ".TP\n.B \\-\\-help\nThe options, the variables and the keys, then the end.\n";
    t += ".TP\n.B \\-\\-version\nThe version, then the end.\n";
    t += ".SH KEYS\nThe program's own keys are under DESCRIPTION. The PC keeps these for itself; the program "
         "never sees them:\n"
         ".TP\n.B Alt+Enter, F11\nFull screen, and back.\n"
         ".TP\n.B F12\nA screenshot: the indexed 320 x 200 picture and a 1600 x 1200 copy (see \\fB\\-\\-shots\\fR).\n"
         ".TP\n.B Pause\nPause the PC's clock, its retraces and the program, and go on (in a terminal, Ctrl+S "
         "too).\n"
         ".TP\n.B Ctrl+F10\nGrab the mouse pointer in the window, and let it go.\n"
         ".PP\nClosing the window counts as a key; a second close ends the process.\n";
    // The quotes keep the space after the comma, which .BR would otherwise drop between the two
    // bold names.
    t += ".SH ENVIRONMENT\nEach setting's variable, under OPTIONS, and:\n"
         ".TP\n.BR DISPLAY \", \" WAYLAND_DISPLAY\nThe display a window opens on; without one the program runs in "
         "the terminal, or headless.\n"
         ".TP\n.B TERM\nThe terminal's kind, for its keys and colours (terminfo).\n"
         ".TP\n.B XDG_PICTURES_DIR\nThe pictures folder (from \\fI~/.config/user\\-dirs.dirs\\fR): screenshots go "
         "to its \\fItredici\\fR folder.\n";
    // The order of the folders here is the order in which pc_fopen tries them, so the two change
    // together.
    t += ".SH FILES\n"
         ".TP\n.I ./PICTURE.pcx\nThe picture the program reads (named under DESCRIPTION), from the current folder, "
         "or the one \\fB\\-\\-dir\\fR names.\n"
         ".TP\n.I PROGRAM_FOLDER/PICTURE.pcx\nThe picture beside the program itself, read when the current "
         "folder has none and \\fB\\-\\-dir\\fR names no folder.\n"
         ".TP\n.I PREFIX/share/tredici/pictures/\nThe installed sample pictures, read when neither has it.\n"
         ".TP\n.I ~/Pictures/tredici/\nScreenshots (the XDG pictures folder's \\fItredici\\fR folder, made when "
         "needed), unless \\fB\\-\\-shots\\fR names another.\n";
    // These statuses are plain text, tied to no constant. 2 is what pc/pc.h gives for a wrong
    // option or setting, and a change there needs one here.
    t += ".SH EXIT STATUS\n"
         ".TP\n.B 0\nThe program ended (a key, or the window closed).\n"
         ".TP\n.B 1\nIt could not start (its picture missing or unreadable), or a recording could not be "
         "written.\n"
         ".TP\n.B 2\nAn option or a variable has a value it does not take.\n"
         ".PP\nEnded by a signal (SIGTERM, SIGINT, SIGHUP...), the terminal and the recordings are put in order "
         "first, then it ends by that signal.\n";
    t += ".SH EXAMPLES\n"
         ".TP\n.B " +
         roff(name) +
         "\nIn a window, or in the terminal where there is no display.\n"
         ".TP\n.B " +
         roff(name) +
         " \\-\\-host=terminal\nIn the terminal, with pixels where it has them.\n"
         ".TP\n.B " +
         roff(name) +
         " \\-\\-look=crt \\-\\-fullscreen=on\nFull screen, as a monitor of the time "
         "showed it.\n"
         ".TP\n.B " +
         roff(name) + " \\-\\-host=headless \\-\\-keys=700 \\-\\-gif=" + roff(name) +
         ".gif\nTen virtual seconds, recorded as an animated GIF.\n"
         ".TP\n.B TREDICI_HOST=headless TREDICI_PNG=last.png " +
         roff(name) + "\nThe last picture as a PNG, by variables.\n";
    t += ".SH SEE ALSO\n.BR razir (6),\n.BR urti (6),\n.BR davuz (6),\n.BR showcase (6),\n.BR tredici\\-pictures "
         "(1)\n";
    return t;
}
