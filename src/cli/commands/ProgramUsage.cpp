#include "cli/commands/ProgramUsage.h"

namespace norvella {

namespace {

const char kAbout[] =
    "NORVELLA is a card index for the terminal. Each card has a FRONT and a BACK of\n"
    "eight 48-character lines. It works on the files vant.m (the cards) and vant.d\n"
    "(the numbers of deleted cards) in the card folder: the current folder, or the\n"
    "one given with -C DIR or NORVELLA_DIR. File names given on the command line are\n"
    "taken from the folder you are in.\n";

const char kClosing[] =
    "Exit status: 0 done, 1 failed (with a message), 2 bad usage, where a command\n"
    "above does not say otherwise.\n"
    "\n"
    "Environment:\n"
    "  NORVELLA_DIR      the card folder when -C DIR is not given.\n"
    "  NORVELLA_PRINTER  where print runs go. Unset, each run is appended to vant.prn\n"
    "                    in the card folder. A file or device (for example\n"
    "                    /dev/usb/lp0) is appended to; a relative name is taken from\n"
    "                    the folder you are in. \"|command\" gives each run to the\n"
    "                    command on its standard input (\"|lp -o raw\"). A name ending\n"
    "                    in .pdf gets each run rendered as a PDF for any printer\n"
    "                    (NORVELLA_PRINTER=cards.pdf norvella). cups:QUEUE sends each\n"
    "                    run so rendered to that print queue as a PDF job, cups: to\n"
    "                    the default printer.\n"
    "  NO_COLOR          set and not empty: the screen in the terminal's own colours,\n"
    "                    reverse video for the bars and the card, bold for hot letters.\n"
    "  NORVELLA_LABELS   a sheet label template (\"Avery 5160\", see norvella labels):\n"
    "                    label runs to a PDF or print queue come out on its sheets,\n"
    "                    one card per label, instead of one label per page.\n"
    "  NORVELLA_LABEL_START  the label of the first sheet to begin on (1 the first),\n"
    "                    for a sheet already partly used.\n"
    "  NORVELLA_LABEL_FONT  the font of labels in a PDF, as fontconfig names it\n"
    "                    (DejaVu Sans; \"DejaVu Sans Mono\" keeps the card's columns).\n"
    "  NORVELLA_LABEL_FONT_SIZE  the largest size of label text, 6 to 72 points (11);\n"
    "                    it falls to fit the label and the longest line, to 6 at least.\n"
    "  NORVELLA_LABEL_ALIGN  left (the default) or centre: label lines across the label.\n";

}  // namespace

UsageTexts ProgramUsage() {
  return {kAbout, kClosing};
}

}  // namespace norvella
