// The expected printer bytes are put together from the records themselves: a card's
// lines are its 768 bytes cut in 48-character pieces, so nothing is trimmed or padded.
#include "reports/PrintTestSupport.h"

#include "screens/MainScreen.h"

namespace norvella::testing {

namespace {

std::string LineOf(const std::string& record, int n) {
  return record.substr(static_cast<size_t>(n - 1) * 48, 48);
}

}  // namespace

std::vector<std::string> FixtureCards() {
  return {
      Record({"Zebra Works", "12 Oak Road", "Springfield", "IL 62701", "", "", "LINE SEVEN Z", "LINE EIGHT Z",
              "Back one Z", "", "", "", "", "", "", "Phone 555-0199"}),
      Record({"Deleted", "Old Street 9", "Gone", "", "", "", "", "", "Deleted back"}),
      Record({"", "No Name Given", "", "", "", "", "LINE SEVEN B", "", "Back of blank"}),
      Record({" Space First", "1 Elm Street", "", "", "", "Six", "", "", "", "", "", "", "", "", "", "Last"}),
      Record({"apple Farm", "Orchard Lane", "", "", "", "", "LINE SEVEN A", "LINE EIGHT A", "Back apple",
              "Back two"}),
  };
}

// With no separator between them, record k starts at byte (k - 1) * 768.
std::string CardFileOf(const std::vector<std::string>& records) {
  std::string file;
  for (const std::string& record : records) file += record;
  return file;
}

std::string DirectoryHeading(const std::string& date) {
  return "\x1b"
         "G"
         "\x0e"
         "NORVELLA DIRECTORY\r\n" +
         date +
         "\r\n"
         "\x14" +
         std::string(80, '=') + "\r\n";
}

const std::string kDirectoryEnd =
    "\x1b"
    "H"
    "\x0c";

// Row 1 joins bytes 0-47 with bytes 384-431, giving 96 characters before the line end.
std::string DirectoryBlock(const std::string& record) {
  std::string block = "\x0f";
  for (int row = 1; row <= 8; ++row) block += LineOf(record, row) + LineOf(record, row + 8) + "\r\n";
  return block + "\x12" + std::string(80, '-') + "\r\n";
}

std::string LabelHeading(char choice) {
  const std::string head =
      "\x1b"
      "G"
      "\x0e"
      "NORVELLA\r\n";
  // The literal is split after \x14 because the 3 that follows is a hex digit and would be read as
  // part of the escape.
  if (choice == '1')
    return head +
           "\x14"
           "3\xab by 1 labels\r\n"
           "\r\n\r\n\r\n"
           "\x0f\r\n";
  return head +
         "\x14"
         "3\xab by 1\xab labels\r\n"
         "\r\n\r\n\r\n\r\n\r\n\r\n"
         "\x0f\r\n";
}

const std::string kLabelEnd =
    "\x12\x1b"
    "H\r\n";

std::string LabelBlock(char choice, const std::string& record) {
  std::string block;
  const int lines = choice == '1' ? 6 : 7;
  for (int n = 1; n <= lines; ++n) block += LineOf(record, n) + "\r\n";
  if (choice == '2') block += "\r\n\r\n";
  return block;
}

// Nothing is filtered or sorted here: the caller leaves out deleted cards and gives the records in
// printing order.
std::string Directory(const std::string& date, const std::vector<std::string>& records) {
  std::string stream = DirectoryHeading(date);
  for (const std::string& record : records) stream += DirectoryBlock(record);
  return stream + kDirectoryEnd;
}

std::string Labels(char choice, const std::vector<std::string>& records) {
  std::string stream = LabelHeading(choice);
  for (const std::string& record : records) stream += LabelBlock(choice, record);
  return stream + kLabelEnd;
}

// The console is built on the printer, so the printer can only be given its pointer back once both
// exist. It must be set before a run, as BeginRun and EndRun read the screen through it.
PrintRig::PrintRig() : console(face, printer), program(console) {
  printer.console = &console;
  program.cardFileName = folder.File("vant.m");
  program.freeSlotFileName = folder.File("vant.d");
}

void PrintRig::WriteCards(const std::vector<std::string>& records) {
  WriteFile(folder.File("vant.m"), CardFileOf(records));
}

// Only ScriptEnded is caught; another exception, such as a Failure, goes on to the test.
bool PrintRig::Run() {
  try {
    RunProgram(program);
    return false;
  } catch (const ScriptEnded&) {
    return true;
  }
}

}  // namespace norvella::testing
