// A terminal emulator in the test process: bytes go in, and the screen it shows comes
// out cell by cell (characters, indexed colours, bold), with its cursor position,
// visibility and shape, the bells rung and whether the alternate screen is up. Rows and columns 1-based.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace norvella {

struct TerminalCell {
  char32_t character = U' ';  // an erased cell reads as a space
  int fore = -1;              // palette index; -1 for the terminal's default colour
  int back = -1;
  bool bold = false;
  bool reverse = false;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  TerminalCell At(int row, int column) const;
  // The row as UTF-8, for messages.
  std::string RowText(int row) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool cursorBlock() const { return cursorShape_ == 1; }
  bool cursorUnderline() const { return cursorShape_ == 2; }
  bool cursorBlinking() const { return cursorBlink_; }
  bool altScreen() const { return altScreen_; }
  // The last Linux console cursor request (ESC [ ? n c), -1 when none came.
  int linuxCursor() const { return linuxCursor_; }
  int bells() const { return bells_; }

 private:
  static int OnProperty(int prop, void* value, void* user);
  static int OnUnknownCsi(const char* leader, const long args[], int count, const char* intermediates,
                          char command, void* user);

  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
  int linuxCursor_ = -1;
  int bells_ = 0;
};

}  // namespace norvella
