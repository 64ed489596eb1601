// libvterm behind the small interface the terminal tests use. Its screen layer keeps the
// cells; property changes (cursor, alternate screen) arrive through callbacks, and the
// Linux console's cursor request, which it does not know, through its fallback.
#include "VirtualTerminal.h"

#include <vterm.h>

#include <stdexcept>

namespace norvella {

namespace {

// The default test comes first because libvterm marks a default colour with a flag beside its
// type, so it could otherwise come out as -2 or a palette number. A colour that is neither default
// nor indexed, such as direct RGB, gives -2.
int ColourIndex(const VTermColor& colour, bool fore) {
  if (fore ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  return colour.indexed.idx;
}

// Encodes one code point in one to four bytes: U+00E9 has 0xE9 >> 6 = 3 and low bits 0x29, giving
// C3 A9.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  if (!vterm_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Without this libvterm has no second buffer and refuses the switch, so altScreen_ would stay
  // false.
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer rather than a copy, so the table must outlive every terminal. It
  // holds no instance state: the object arrives as the user pointer.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return OnProperty(prop, value, user);
    };
    c.bell = [](void* user) {
      ++static_cast<VirtualTerminal*>(user)->bells_;
      return 1;
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static const VTermParserCallbacks fallbacks = [] {
    VTermParserCallbacks c{};
    c.csi = OnUnknownCsi;
    return c;
  }();
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
  // Reset follows the registrations so that the cursor properties it sets reach OnProperty.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  // This also frees screen_, which belongs to vterm_.
  vterm_free(vterm_);
}

int VirtualTerminal::OnProperty(int prop, void* value, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursorVisible_ = v->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursorShape_ = v->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursorBlink_ = v->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->altScreen_ = v->boolean;
      break;
    default:
      break;
  }
  return 1;
}

// ESC [ ? 6 c arrives with leader "?" and args[0] 6, which is stored; an omitted number counts as
// 0. Returning 0 tells libvterm the sequence was not handled.
int VirtualTerminal::OnUnknownCsi(const char* leader, const long args[], int count, const char*, char command,
                                  void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (command == 'c' && leader && leader[0] == '?' && count >= 1) {
    self->linuxCursor_ = static_cast<int>(CSI_ARG_OR(args[0], 0));
    return 1;
  }
  return 0;
}

// The parser keeps its state between calls, so an escape sequence may be split across two of them.
void VirtualTerminal::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void VirtualTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  // RowText takes its bound from this, so it must match libvterm's width.
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

TerminalCell VirtualTerminal::At(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  TerminalCell out;
  // Only the cell's first code point is kept; combining marks after it are dropped.
  out.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.fore = ColourIndex(cell.fg, true);
  out.back = ColourIndex(cell.bg, false);
  out.bold = cell.attrs.bold;
  out.reverse = cell.attrs.reverse;
  return out;
}

// Blanks at the end of the row stay in the text.
std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += Utf8(At(row, column).character);
  return text;
}

int VirtualTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  // libvterm counts from 0, so its column 0 becomes 1, matching At.
  return pos.col + 1;
}

}  // namespace norvella
