/*
 * Runs the whole program on scripted keys inside a temporary folder and reads back what it leaves
 * on the screen and on disk. The constructor points the program's two file names into that folder;
 * a test then writes files, types keys and calls Run, which drives the program until the keys run
 * out or it returns. Row, RowUtf8, Dump and the colour checks read the console's screen
 * afterwards.
 */
#include "support/TestProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Cp437.h"
#include "screens/MainScreen.h"

namespace norvella::testing {

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
  char pattern[] = "/tmp/norvella-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempFolder::~TempFolder() {
  // With an error_code remove_all reports failure there instead of throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string Record(std::initializer_list<std::string_view> lines) {
  std::string record;
  for (std::string_view line : lines) {
    std::string padded(line.substr(0, 48));
    padded.resize(48, ' ');
    record += padded;
  }
  record.resize(768, ' ');
  return record;
}

int Utf8Length(std::string_view text) {
  int count = 0;
  for (char c : text) {
    // Bytes of the form 10xxxxxx continue a character: C3 A9 counts as one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

TestProgram::TestProgram() : console(face, printer), program(console) {
  program.cardFileName = folder.File("vant.m");
  program.freeSlotFileName = folder.File("vant.d");
}

bool TestProgram::Run() {
  try {
    // Other exceptions pass through to the test, such as Terminated after a hang-up.
    RunProgram(program);
    return false;
  } catch (const ScriptEnded&) {
    return true;
  }
}

std::string TestProgram::Row(int row, int column, int length) const {
  std::string text = console.screen().RowText(row).substr(column - 1);
  if (length >= 0) text = text.substr(0, length);
  return text;
}

std::string TestProgram::RowUtf8(int row, int column, int length) const {
  // The cut comes before the conversion, while one byte is still one cell.
  return Cp437TextToUtf8(Row(row, column, length));
}

std::string TestProgram::Dump() const {
  std::string out = "screen:\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", row);
    out += number + RowUtf8(row) + "|\n";
  }
  const Cursor& c = console.screen().cursor();
  out += "cursor " + std::to_string(c.row) + "," + std::to_string(c.column) +
         (c.visible ? " visible" : " hidden") + "\n";
  return out;
}

namespace {

void ExpectColoursIn(const Screen& screen, int row, int first, int last, Colour fore, Colour back,
                     const std::string& dump) {
  for (int column = first; column <= last; ++column) {
    const Cell& cell = screen.At(row, column);
    // ASSERT_TRUE leaves this function at the first wrong cell, so one failure is reported per
    // call.
    ASSERT_TRUE(cell.fore == fore && cell.back == back)
        << "row " << row << " column " << column << ": " << cell.fore << " on " << cell.back << ", expected "
        << fore << " on " << back << "\n"
        << dump;
  }
}

}  // namespace

void ExpectColours(const Screen& screen, int row, int first, int last, Colour fore, Colour back) {
  ExpectColoursIn(screen, row, first, last, fore, back, "");
}

void ExpectColours(const TestProgram& p, int row, int first, int last, Colour fore, Colour back) {
  ExpectColoursIn(p.console.screen(), row, first, last, fore, back, p.Dump());
}

}  // namespace norvella::testing
